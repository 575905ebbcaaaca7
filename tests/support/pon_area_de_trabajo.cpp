// pon_area_de_trabajo.cpp -- publishes a work area on the root window as a window manager
// with panels does (_NET_WORKAREA: x, y, width and height of the one desktop).
// Usage: pon_area_de_trabajo X Y W H, on the display in DISPLAY.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 5) {
        fprintf(stderr, "uso: %s x y ancho alto\n", argv[0]);
        return 2;
    }
    Display *x = XOpenDisplay(nullptr);
    if (!x) {
        fprintf(stderr, "no se pudo abrir la pantalla\n");
        return 1;
    }
    long area[4];
    for (int i = 0; i < 4; i++)
        area[i] = strtol(argv[i + 1], nullptr, 10);
    XChangeProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_WORKAREA", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<unsigned char *>(area), 4);
    XSync(x, False);
    XCloseDisplay(x);
    return 0;
}
