// pide_cierre_ventana.cpp -- asks a window to close as a window manager does when its
// close button is clicked: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.
// Usage: pide_cierre_ventana WINDOW_ID (decimal or 0x hex), on the display in DISPLAY.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "uso: %s ventana\n", argv[0]);
        return 2;
    }
    Display *x = XOpenDisplay(nullptr);
    if (!x) {
        fprintf(stderr, "no se pudo abrir la pantalla\n");
        return 1;
    }
    Window ventana = strtoul(argv[1], nullptr, 0);
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = ventana;
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    Status enviado = XSendEvent(x, ventana, False, NoEventMask, &e);
    XSync(x, False);
    XCloseDisplay(x);
    return enviado ? 0 : 1;
}
