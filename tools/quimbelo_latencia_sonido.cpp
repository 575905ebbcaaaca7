// quimbelo_latencia_sonido.cpp -- how long a sound of the game waits for the library's
// mixer: the game's own sound start-up on the default device, then a wall sound started
// at scattered moments, each timed until its voice has been mixed into the device's
// buffer (scripts/bench_latencia_sonido.sh adds the buffer played ahead of it).
#include "diagnostico.h"
#include "sonido.h"

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using reloj = std::chrono::steady_clock;

bool alguna_voz_mezclada()
{
    for (int v = 0; v < 16; v++)
        if (voice_check(v) && voice_get_position(v) > 0)
            return true;
    return false;
}

bool alguna_voz_sonando()
{
    for (int v = 0; v < 16; v++)
        if (voice_check(v))
            return true;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    int veces = argc > 1 ? atoi(argv[1]) : 200;
    if (allegro_init() != 0 || install_timer() != 0) {
        fprintf(stderr, "quimbelo-latencia-sonido: la libreria no arranco: %s\n", allegro_error);
        return 1;
    }
    inicializa_sonido();
    if (!digi_driver || digi_driver->id == DIGI_NONE) {
        fprintf(stderr, "quimbelo-latencia-sonido: sin dispositivo de sonido\n");
        return 1;
    }
    printf("%s\n", digi_driver->desc);
    std::vector<double> esperas;
    unsigned semilla = 12345;
    for (int i = 0; i < veces; i++) {
        while (alguna_voz_sonando())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A moment anywhere within a pass of the mixer.
        semilla = semilla * 1103515245u + 12345u;
        std::this_thread::sleep_for(std::chrono::microseconds((semilla >> 8) % 25000));
        auto t0 = reloj::now();
        suena(SONIDO_PARED);
        while (!alguna_voz_mezclada() && reloj::now() - t0 < std::chrono::seconds(1))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        esperas.push_back(std::chrono::duration<double, std::milli>(reloj::now() - t0).count());
    }
    finaliza_sonido();
    std::sort(esperas.begin(), esperas.end());
    auto cuantil = [&](double q) { return esperas[size_t(q * (esperas.size() - 1))]; };
    printf("espera hasta la mezcla, ms (%d sonidos): mediana %.1f  p95 %.1f  max %.1f\n", veces,
           cuantil(0.5), cuantil(0.95), esperas.back());
    return 0;
}
