// ventana_posix.cpp -- the game's window on the X server: what was drawn reaches the
// server at once, and the window carries the game's class and icon.
#include <allegro.h>
// The library's own X11 state and lock; it must come after allegro.h.
#include <xalleg.h>

#include <X11/Xatom.h>

#include <vector>

#include "plataforma.h"

#if defined(__clang__)
// The library's lock counts with ++ and -- on a volatile, which C++20 deprecates.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-volatile"
#endif

void envia_pantalla()
{
    // The library only queues its copies to the window; the server would get them
    // at the library's next look at its events, a frame or more later.
    XLOCK();
    if (_xwin.display)
        XFlush(_xwin.display);
    XUNLOCK();
}

// The X11 window never stops for the focus.
void ventana_abierta() {}

// The input thread reads the events under this lock (a recursive one).
void detiene_entrada_x()
{
    XLOCK();
}

void reanuda_entrada_x()
{
    XUNLOCK();
}

void identifica_ventana(const char *instancia, const char *clase, const uint32_t *icono,
                        size_t tam_icono)
{
    if (!system_driver || system_driver->id != SYSTEM_XWINDOWS || !_xwin.display ||
        !_xwin.wm_window)
        return;
    // The library names every window it makes from then on by these...
    xwin_set_window_name(instancia, clase);
    // ...but its first one was made before: named here, ahead of being mapped.
    XClassHint pista{const_cast<char *>(instancia), const_cast<char *>(clase)};
    // Xlib takes 32-bit properties as longs.
    std::vector<unsigned long> largos(icono, icono + tam_icono);
    XLOCK();
    XSetClassHint(_xwin.display, _xwin.wm_window, &pista);
    XChangeProperty(_xwin.display, _xwin.wm_window,
                    XInternAtom(_xwin.display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char *>(largos.data()),
                    static_cast<int>(largos.size()));
    XFlush(_xwin.display);
    XUNLOCK();
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
