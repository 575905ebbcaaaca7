// nivel_bench.h -- what the benchmarks share: a built level's bricks copied into a game record.
#pragma once

#include "juego.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>

#ifndef QUIMBELO_NIVELES
#error "QUIMBELO_NIVELES must name the built levels directory"
#endif

// "Arco iris", six rows of two-cell bricks across the top: the level the steady-play
// and frame figures have always been taken on.
constexpr int NIVEL_DE_MUESTRA = 13;

// Level `numero` of the build's levels/ into datos->ladrillos; ends the run if it cannot load.
inline void usa_nivel(datos_juego *datos, int numero)
{
    char ruta[1024];
    snprintf(ruta, sizeof ruta, "%s/mapa%02d.pcx", QUIMBELO_NIVELES, numero);
    BITMAP *mapa = carga_mapa_ladrillos(ruta);
    if (!mapa) {
        fprintf(stderr, "usa_nivel: no se puede cargar '%s'\n", ruta);
        exit(1);
    }
    blit(mapa, datos->ladrillos, 0, 0, 0, 0, MAPA_ANCHO, MAPA_ALTO);
    destroy_bitmap(mapa);
}
