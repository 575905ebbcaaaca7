// hilo_sonido_posix.cpp -- the library's sound driver mixing on a thread of its own, away
// from the thread that reads the X input.
#include "plataforma.h"

#include <allegro.h>
// The library's background manager, which its sound drivers register their mixing with.
#include <allegro/platform/aintunix.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

namespace {

using reloj = std::chrono::steady_clock;

// The library runs everything registered with its background manager in one thread,
// every 10 ms: the X input and a sound driver's mixing. A device that stops taking data
// blocks the driver's write there, and the keys and the window stop with it. The manager
// is a table of functions behind a pointer: a copy whose registering sends the sound's
// functions to a thread of their own, the rest going to the library's.
bg_manager *de_la_libreria = nullptr;
bg_manager desviado;
std::atomic<bool> desviando{false};

// Held through each pass over the functions: whoever removes one waits for the pass to
// end before the driver frees what it reads. Never while holding `lista`.
std::mutex en_pasada;
std::mutex lista;
std::vector<bg_func> funciones; // under lista
bool hilo_vivo = false;         // under lista

constexpr auto PERIODO = std::chrono::milliseconds(10);

// One pass: false when nothing is left to run, and the thread ends.
bool pasada()
{
    std::lock_guard<std::mutex> en_curso(en_pasada);
    std::vector<bg_func> estas;
    {
        std::lock_guard<std::mutex> cerrojo(lista);
        if (funciones.empty()) {
            hilo_vivo = false;
            return false;
        }
        estas = funciones;
    }
    for (bg_func f : estas)
        f(1);
    return true;
}

void mezcla_aparte()
{
    // As the library's thread: no signal here. A sound server's pipe closed would
    // otherwise end the game by SIGPIPE.
    sigset_t todas;
    sigfillset(&todas);
    pthread_sigmask(SIG_BLOCK, &todas, nullptr);
    auto siguiente = reloj::now();
    while (pasada()) {
        // As the library's thread: a pass every 10 ms, a late one not made up twice over.
        siguiente += PERIODO;
        const auto ahora = reloj::now();
        if (siguiente < ahora)
            siguiente = ahora;
        std::this_thread::sleep_until(siguiente);
    }
}

int registra(bg_func f)
{
    if (!desviando.load())
        return de_la_libreria->register_func(f);
    std::lock_guard<std::mutex> cerrojo(lista);
    funciones.push_back(f);
    if (!hilo_vivo) {
        hilo_vivo = true;
        // Never joined: a pass stuck in a hung device must not hold up whoever waits.
        std::thread(mezcla_aparte).detach();
    }
    return 0;
}

bool quita_de_la_lista(bg_func f)
{
    std::lock_guard<std::mutex> cerrojo(lista);
    for (auto i = funciones.begin(); i != funciones.end(); ++i)
        if (*i == f) {
            funciones.erase(i);
            return true;
        }
    return false;
}

int retira(bg_func f)
{
    // The library's own (its X input) never waits on the sound's pass.
    if (!quita_de_la_lista(f))
        return de_la_libreria->unregister_func(f);
    // A pass that began before may still be running it.
    std::lock_guard<std::mutex> en_curso(en_pasada);
    return 0;
}

} // namespace

void desvia_mezcla_de_sonido(bool desviar)
{
    if (!de_la_libreria) {
        if (!_unix_bg_man)
            return;
        de_la_libreria = _unix_bg_man;
        desviado = *de_la_libreria;
        desviado.register_func = registra;
        desviado.unregister_func = retira;
        // Swapped with the X input held off: the library's X code reads it.
        detiene_entrada_x();
        _unix_bg_man = &desviado;
        reanuda_entrada_x();
    }
    desviando.store(desviar);
}
