// ventana.cpp -- the game's own class and icon on its X11 window, by which window
// managers and docks match the window with the game's desktop entry.
#include "pantalla.h"

#include <allegro.h>
#include <xalleg.h>

#include <X11/Xatom.h>

#include <vector>

void identifica_ventana()
{
    if (!system_driver || system_driver->id != SYSTEM_XWINDOWS || !_xwin.display ||
        !_xwin.wm_window)
        return;
    // The library names every window it makes from then on by these...
    xwin_set_window_name(INSTANCIA_VENTANA, CLASE_VENTANA);
    // ...but its first one was made before: named here, ahead of being mapped.
    XClassHint clase{const_cast<char *>(INSTANCIA_VENTANA), const_cast<char *>(CLASE_VENTANA)};
    // Xlib takes 32-bit properties as longs.
    std::vector<unsigned long> icono(icono_ventana, icono_ventana + tam_icono_ventana);
    XLOCK();
    XSetClassHint(_xwin.display, _xwin.wm_window, &clase);
    XChangeProperty(_xwin.display, _xwin.wm_window,
                    XInternAtom(_xwin.display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char *>(icono.data()),
                    static_cast<int>(icono.size()));
    XFlush(_xwin.display);
    XUNLOCK();
}
