// ventana_windows.cpp -- the game's window on Windows: the system draws it itself, and
// the window class takes the game's icon from the executable's resources.
#include "plataforma.h"

#include <allegro.h>
#include <winalleg.h>

namespace {

// Wine keeps what is drawn in a window in memory of its own and sends it to the X server
// only when a thread waits for messages with none left. The library draws from the game's
// thread, and its window's thread waits on without a bound: a screen drawn once (the menu
// at start, the move of a key just pressed) stayed unseen until the next event reached
// the window, and the menu came up black. Each wake of that thread sends it out; on
// Windows it is a message that does nothing.
constexpr int MS_ENTRE_ENVIOS = 20;

void despierta_ventana()
{
    if (HWND ventana = win_get_window())
        PostMessage(ventana, WM_NULL, 0, 0);
}

} // namespace

void ventana_abierta()
{
    set_display_switch_mode(SWITCH_BACKGROUND);
    install_int(despierta_ventana, MS_ENTRE_ENVIOS);
}

// What the library's DirectDraw window shows reaches the screen as it is drawn.
void envia_pantalla() {}
// The library's window thread reads every message the system queues for it.
void acota_eventos_x() {}
// No input thread of the library reads the configuration here.
void detiene_entrada_x() {}
void reanuda_entrada_x() {}
// The library's window class loads the icon named "allegro_icon" (quimbelo.rc).
void identifica_ventana(const char *, const char *, const uint32_t *, size_t) {}

// The desktop less the taskbar (Wine: the window manager's _NET_WORKAREA).
bool area_de_trabajo(int *ancho, int *alto)
{
    RECT r;
    if (!ancho || !alto || !SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0) ||
        r.right <= r.left || r.bottom <= r.top)
        return false;
    *ancho = r.right - r.left;
    *alto = r.bottom - r.top;
    return true;
}

// What the system's frame adds around the library's window, by the window's own styles.
bool marco_de_ventana(int *ancho, int *alto)
{
    HWND ventana = win_get_window();
    RECT r = {0, 0, 0, 0};
    if (!ancho || !alto || !ventana ||
        !AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(ventana, GWL_STYLE)), FALSE,
                            static_cast<DWORD>(GetWindowLongW(ventana, GWL_EXSTYLE))))
        return false;
    *ancho = r.right - r.left;
    *alto = r.bottom - r.top;
    return true;
}
// The library keeps its keys' state across a change of mode here.
bool tecla_de_aceptar_sostenida() { return false; }
