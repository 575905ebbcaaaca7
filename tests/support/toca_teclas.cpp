// toca_teclas.cpp -- taps keys with no time held at all: each tap's press and release go
// to the X server in one write, so that the server takes them together and no sender's
// delay between them (a loaded machine schedules xdotool late) becomes a hold.
// Usage: toca_teclas KEYSYM:PAUSE_MS..., on the display in DISPLAY, to the focused window.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

int main(int argc, char **argv)
{
    Display *x = XOpenDisplay(nullptr);
    if (!x) {
        fprintf(stderr, "no se pudo abrir la pantalla\n");
        return 1;
    }
    for (int i = 1; i < argc; i++) {
        std::string toque = argv[i];
        const size_t dos_puntos = toque.find(':');
        const std::string nombre = toque.substr(0, dos_puntos);
        const int pausa =
            dos_puntos == std::string::npos ? 0 : atoi(toque.c_str() + dos_puntos + 1);
        const KeyCode tecla = XKeysymToKeycode(x, XStringToKeysym(nombre.c_str()));
        if (tecla == 0) {
            fprintf(stderr, "tecla desconocida: %s\n", nombre.c_str());
            return 2;
        }
        XTestFakeKeyEvent(x, tecla, True, CurrentTime);
        XTestFakeKeyEvent(x, tecla, False, CurrentTime);
        XFlush(x);
        if (pausa > 0)
            usleep(static_cast<useconds_t>(pausa) * 1000);
    }
    XSync(x, False);
    XCloseDisplay(x);
    return 0;
}
