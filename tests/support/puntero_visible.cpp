// puntero_visible.cpp -- tells whether the pointer shows where it is now: the number of
// pixels of the cursor image the X server draws there that are not fully transparent.
// Usage: puntero_visible, on the display in DISPLAY. Exit status 1 when it cannot tell.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main()
{
    Display *x = XOpenDisplay(nullptr);
    if (!x) {
        fprintf(stderr, "no se pudo abrir la pantalla\n");
        return 1;
    }
    int evento, error;
    XFixesCursorImage *cursor = XFixesQueryExtension(x, &evento, &error)
                                    ? XFixesGetCursorImage(x)
                                    : nullptr;
    if (!cursor) {
        fprintf(stderr, "el servidor no da la imagen del puntero\n");
        XCloseDisplay(x);
        return 1;
    }
    long visibles = 0;
    for (int i = 0; i < cursor->width * cursor->height; i++)
        visibles += (cursor->pixels[i] >> 24) & 0xFF ? 1 : 0;
    printf("%ld\n", visibles);
    XFree(cursor);
    XCloseDisplay(x);
    return 0;
}
