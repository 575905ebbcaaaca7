// raton.cpp -- the mouse: where the pointer is, whether it moved, and each left click counted once.
#include "plataforma.h"

#include <allegro.h>

#include <atomic>

namespace {

bool instalado = false;
bool visible_pedido = true; // the pointer as the last muestra_puntero asked for it
int visto_x = 0, visto_y = 0; // the pointer at the previous reading

// Counted by the library's input thread; taken by the main thread with an exchange. The
// row is the pointer's as the button went down: a click's place, however quick it was.
std::atomic<int> clics{0};
std::atomic<int> fila_clic{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void cuenta_clic(int banderas)
{
    if (banderas & MOUSE_FLAG_LEFT_DOWN) {
        fila_clic.store(mouse_y);
        clics.fetch_add(1);
    }
}

void mira_puntero(int *x, int *y)
{
    if (mouse_needs_poll())
        poll_mouse();
    *x = mouse_x;
    *y = mouse_y;
}

} // namespace

int inicializa_raton()
{
    instalado = install_mouse() >= 0;
    if (!instalado)
        return -1;
    clics.store(0);
    mouse_callback = cuenta_clic;
    olvida_raton();
    return 0;
}

void finaliza_raton()
{
    if (instalado) {
        mouse_callback = nullptr;
        remove_mouse();
    }
    instalado = false;
}

void muestra_puntero(bool visible)
{
    visible_pedido = visible;
    if (!instalado)
        return;
    // Without the system's pointer the library only adds up the mouse's motion from a
    // place of its own, and misses the first move into the window; with it, mouse_x is
    // the pointer's very place, where the player sees it.
    enable_hardware_cursor();
    show_os_cursor(visible ? MOUSE_CURSOR_ARROW : MOUSE_CURSOR_NONE);
}

void repon_puntero()
{
    muestra_puntero(visible_pedido);
}

lectura_raton toma_raton()
{
    lectura_raton r = {visto_x, visto_y, false, false, false, -1};
    if (!instalado)
        return r;
    mira_puntero(&r.x, &r.y);
    r.movido_x = r.x != visto_x;
    r.movido = r.movido_x || r.y != visto_y;
    r.clic = clics.exchange(0) > 0;
    if (r.clic)
        r.clic_y = fila_clic.load();
    visto_x = r.x;
    visto_y = r.y;
    return r;
}

void olvida_raton()
{
    if (!instalado)
        return;
    clics.store(0);
    mira_puntero(&visto_x, &visto_y);
}
