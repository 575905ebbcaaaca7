// motor_grafico.cpp -- playfield scale and position, scoreboard width, brick colours.
#include "pantalla.h"

#include <cstdlib>

int32_t escala = 0;
int32_t origen_x = 0;
int32_t origen_y = 0;
int32_t ancho_marcador = 0;
int32_t colores_ladrillo[16];

int calcula_escala()
{
    // The scoreboard needs a strip of its own beside the playfield, never over it.
    const int marcador_minimo = SCREEN_W / 6;
    for (int k = 1;; k++) {
        if (ALTO_CAMPO * k > SCREEN_H || ANCHO_CAMPO * k + marcador_minimo > SCREEN_W)
            return k - 1;
    }
}

void inicializa_colores()
{
    for (int i = 0; i < 16; i++) {
        const color_ladrillo &c = COLORES_LADRILLO[i];
        colores_ladrillo[i] = makecol(c.r, c.g, c.b);
    }
}

int inicializa_motor_grafico()
{
    escala = calcula_escala();
    if (escala == 0) {
        eprintf("inicializa_motor_grafico: el juego necesita una resolucion de pantalla "
                "mayor para funcionar.");
        return 2;
    }
    ancho_marcador = SCREEN_W / 5;
    origen_y = (SCREEN_H - ALTO_CAMPO * escala) / 2;
    // Centred in what a fifth of the screen leaves; where that is too little, at the left
    // edge, with a narrower scoreboard (the scale left it at least a sixth).
    origen_x = (SCREEN_W - ancho_marcador - ANCHO_CAMPO * escala) / 2;
    if (origen_x < 0)
        origen_x = 0;
    // The scoreboard takes every column right of the playfield.
    ancho_marcador = SCREEN_W - origen_x - ANCHO_CAMPO * escala;

    int r = inicializa_lista_borrado();
    if (r != 0)
        return r;
    inicializa_colores();
    return 0;
}

static void libera_lista(lista_borrado *&lista)
{
    if (!lista)
        return;
    limpia_lista_borrado(lista);
    free(lista);
    lista = nullptr;
}

void finaliza_motor_grafico()
{
    libera_lista(lista_repintado);
    libera_lista(lista_volcado);
}
