// estado.cpp -- the state every layer reads: the game clock fed
// by the library's timer, and the close requests of signals and the window's button.
#include "plataforma.h"

std::atomic<int32_t> ticks_juego{0};
std::atomic<int32_t> segundos{0};

namespace {

// Written from signal handlers and the window's thread: only a lock-free atomic is
// safe there.
std::atomic<bool> cierre{false};
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

bool cierre_pedido()
{
    return cierre.load();
}

void pide_cierre()
{
    cierre.store(true);
}

void cuenta_ticks()
{
    ticks_juego.fetch_add(1);
    // Wakes a frame loop asleep in espera_ticks.
    ticks_juego.notify_all();
}

void espera_ticks(int32_t cuantos)
{
    int32_t visto;
    while ((visto = ticks_juego.load()) < cuantos)
        ticks_juego.wait(visto);
}

void cuenta_segundos()
{
    segundos.fetch_add(1);
}
