// fuzz_mapa_ladrillos.cpp -- feeds damaged and crafted level files to the game's level
// loader: it must refuse them or hand back a sound 50 x 40 map, never crash or hang.
#include "diagnostico.h"
#include "juego.h"

#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

static char ruta_nivel[64];

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        fprintf(stderr, "LLVMFuzzerInitialize: %s\n", allegro_error);
        abort();
    }
    set_color_depth(8);
    // The loader works on paths: one file per fuzzing process, rewritten for every input.
    snprintf(ruta_nivel, sizeof ruta_nivel, "/tmp/quimbelo-fuzz-%d.pcx",
             static_cast<int>(getpid()));
    inicializa_cola_errores();
    return 0;
}

static bool escribe_nivel(const uint8_t *datos, size_t tam)
{
    FILE *f = fopen(ruta_nivel, "wb");
    if (!f)
        return false;
    bool bien = fwrite(datos, 1, tam, f) == tam;
    return fclose(f) == 0 && bien;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t tam)
{
    if (!escribe_nivel(datos, tam))
        abort();
    BITMAP *mapa = carga_mapa_ladrillos(ruta_nivel);
    if (mapa) {
        if (bitmap_color_depth(mapa) != 8 || mapa->w != MAPA_ANCHO || mapa->h != MAPA_ALTO)
            abort();
        // Every cell must be readable, as the game reads it during play.
        unsigned suma = 0;
        for (int y = 0; y < MAPA_ALTO; y++)
            for (int x = 0; x < MAPA_ANCHO; x++)
                suma += static_cast<unsigned>(getpixel(mapa, x, y));
        if (suma > 255u * MAPA_ANCHO * MAPA_ALTO)
            abort();
        destroy_bitmap(mapa);
    }
    // A refused file may queue a message; the queue's overflow would end the process.
    inicializa_cola_errores();
    return 0;
}
