// plazos.cpp -- work that may never end (a call into a hung device) waited for a bounded time.
#include "plataforma.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

bool ejecuta_con_plazo(void (*tarea)(), std::chrono::milliseconds plazo)
{
    struct espera {
        std::mutex m;
        std::condition_variable hecha;
        bool terminada = false;
    };
    // Shared with the thread, which may outlive this call by far.
    auto e = std::make_shared<espera>();
    std::thread([e, tarea] {
        tarea();
        std::lock_guard<std::mutex> cerrojo(e->m);
        e->terminada = true;
        e->hecha.notify_all();
    }).detach();
    std::unique_lock<std::mutex> cerrojo(e->m);
    return e->hecha.wait_for(cerrojo, plazo, [&] { return e->terminada; });
}
