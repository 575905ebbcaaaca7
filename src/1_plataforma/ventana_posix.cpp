// ventana_posix.cpp -- the game's window on the X server: what was drawn reaches the
// server at once, and the window carries the game's class and icon.
#include <allegro.h>
// The library's own X11 state and lock; it must come after allegro.h.
#include <xalleg.h>

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <vector>

#include "plataforma.h"

// The library's background manager and its X input pass.
#include <allegro/platform/aintunix.h>

#if defined(__clang__)
// The library's lock counts with ++ and -- on a volatile, which C++20 deprecates.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-volatile"
#endif

namespace {

// The library reads at most 50 X events in each 10 ms pass of its input thread: keys
// tapped faster than 2500 a second wait in Xlib's queue, which never gives back what it
// grew to (5000 taps a second for 10 s: 11 MB). While more than a pass's worth waits,
// this reads on, up to 20 more passes' worth each time: the presses go to the library's
// key buffer, which keeps the first 64 unread and drops the rest.
constexpr int EVENTOS_POR_PASADA = 50;
constexpr int PASADAS_DE_MAS = 20;

void lee_eventos_atrasados(int)
{
    XLOCK();
    for (int i = 0; i < PASADAS_DE_MAS && _xwin.display &&
                    XEventsQueued(_xwin.display, QueuedAlready) > EVENTOS_POR_PASADA;
         i++)
        _xwin_private_handle_input();
    XUNLOCK();
}

} // namespace

void acota_eventos_x()
{
    if (_unix_bg_man)
        _unix_bg_man->register_func(lee_eventos_atrasados);
}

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

namespace {

// A 32-bit property of a window as longs, as Xlib hands them; empty when it has none.
std::vector<long> propiedad_cardinal(Window ventana, const char *nombre)
{
    std::vector<long> valores;
    Atom tipo = None;
    int formato = 0;
    unsigned long cuantos = 0, quedan = 0;
    unsigned char *datos = nullptr;
    const Atom atomo = XInternAtom(_xwin.display, nombre, True);
    if (atomo != None &&
        XGetWindowProperty(_xwin.display, ventana, atomo, 0, 1024, False, XA_CARDINAL, &tipo,
                           &formato, &cuantos, &quedan, &datos) == Success &&
        tipo == XA_CARDINAL && formato == 32 && datos)
        valores.assign(reinterpret_cast<long *>(datos), reinterpret_cast<long *>(datos) + cuantos);
    if (datos)
        XFree(datos);
    return valores;
}

bool hay_display_x()
{
    return system_driver && system_driver->id == SYSTEM_XWINDOWS && _xwin.display;
}

} // namespace

bool area_de_trabajo(int *ancho, int *alto)
{
    if (!hay_display_x() || !ancho || !alto)
        return false;
    XLOCK();
    const Window raiz = DefaultRootWindow(_xwin.display);
    const std::vector<long> area = propiedad_cardinal(raiz, "_NET_WORKAREA");
    const std::vector<long> actual = propiedad_cardinal(raiz, "_NET_CURRENT_DESKTOP");
    XUNLOCK();
    // Four values per desktop: x, y, width and height.
    size_t escritorio = actual.empty() ? 0 : static_cast<size_t>(actual[0]);
    if (4 * escritorio + 4 > area.size())
        escritorio = 0;
    if (area.size() < 4 || area[4 * escritorio + 2] <= 0 || area[4 * escritorio + 3] <= 0)
        return false;
    *ancho = static_cast<int>(area[4 * escritorio + 2]);
    *alto = static_cast<int>(area[4 * escritorio + 3]);
    return true;
}

bool marco_de_ventana(int *ancho, int *alto)
{
    if (!hay_display_x() || !_xwin.wm_window || !ancho || !alto)
        return false;
    XLOCK();
    const std::vector<long> marco = propiedad_cardinal(_xwin.wm_window, "_NET_FRAME_EXTENTS");
    XUNLOCK();
    // Left, right, top and bottom.
    if (marco.size() < 4)
        return false;
    *ancho = static_cast<int>(marco[0] + marco[1]);
    *alto = static_cast<int>(marco[2] + marco[3]);
    return true;
}

bool tecla_de_aceptar_sostenida()
{
    if (!hay_display_x())
        return false;
    char teclas[32] = {};
    bool sostenida = false;
    XLOCK();
    XQueryKeymap(_xwin.display, teclas);
    for (KeySym simbolo : {XK_Return, XK_KP_Enter, XK_space}) {
        const KeyCode codigo = XKeysymToKeycode(_xwin.display, simbolo);
        sostenida |= codigo != 0 && (teclas[codigo / 8] & (1 << (codigo % 8)));
    }
    XUNLOCK();
    return sostenida;
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
