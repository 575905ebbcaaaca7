// lista_borrado.cpp -- erase lists: the changed playfield areas a frame repaints and copies.
#include "display/display.h"

#include "diagnostics/diagnostics.h"
#include "game/game.h"

#include <cstdlib>

lista_borrado *lista_repintado = nullptr;
lista_borrado *lista_volcado = nullptr;

static lista_borrado *crea_lista()
{
    return static_cast<lista_borrado *>(calloc(1, sizeof(lista_borrado)));
}

int inicializa_lista_borrado()
{
    lista_repintado = crea_lista();
    if (!lista_repintado) {
        eprintf("inicializa_lista_borrado: falta memoria #1");
        return 1;
    }
    lista_volcado = crea_lista();
    if (!lista_volcado) {
        eprintf("inicializa_lista_borrado: falta memoria #2");
        return 1;
    }
    return 0;
}

void limpia_lista_borrado(lista_borrado *lista)
{
    if (!lista) {
        eprintf("limpia_lista_borrado: puntero nulo");
        return;
    }
    zona_borrado *zona = lista->siguiente;
    lista->siguiente = nullptr;
    while (zona) {
        zona_borrado *siguiente = zona->siguiente;
        free(zona);
        zona = siguiente;
    }
}

// Pushes one zone at the head; false when memory ran out (already reported).
static bool anade_zona(lista_borrado *lista, int x, int y, int ancho, int alto)
{
    auto *zona = static_cast<zona_borrado *>(malloc(sizeof(zona_borrado)));
    if (!zona) {
        eprintf("marca_zona_borrado: no hay memoria suficiente");
        return false;
    }
    *zona = {x, y, ancho, alto, lista->siguiente};
    lista->siguiente = zona;
    return true;
}

void marca_zona_borrado(lista_borrado *lista, int x, int y, int ancho, int alto)
{
    if (!lista) {
        eprintf("marca_zona_borrado: puntero nulo");
        return;
    }
    if (!anade_zona(lista, x, y, ancho, alto) || lista == lista_volcado)
        return;
    // What is repainted must also reach the screen this frame.
    if (!lista_volcado) {
        eprintf("marca_zona_borrado: puntero nulo");
        return;
    }
    anade_zona(lista_volcado, x, y, ancho, alto);
}

void repinta_zonas(datos_juego *datos)
{
    if (!datos || !datos->ladrillos || !lista_repintado) {
        eprintf("repinta_zonas: puntero nulo");
        return;
    }
    const int columnas = datos->ladrillos->w, filas = datos->ladrillos->h;
    for (zona_borrado *z = lista_repintado->siguiente; z; z = z->siguiente) {
        // The end bound is one past the cell of the first pixel beyond the zone,
        // so a zone ending on a cell boundary repaints one cell more.
        int col0 = z->x / LADO_CELDA, fila0 = z->y / LADO_CELDA;
        int col1 = (z->x + z->ancho) / LADO_CELDA + 1;
        int fila1 = (z->y + z->alto) / LADO_CELDA + 1;
        if (col0 < 0)
            col0 = 0;
        if (fila0 < 0)
            fila0 = 0;
        if (col1 > columnas)
            col1 = columnas;
        if (fila1 > filas)
            fila1 = filas;
        dibuja_ladrillos(datos, col0, fila0, col1, fila1);
        marca_zona_borrado(lista_volcado, LADO_CELDA * col0, LADO_CELDA * fila0,
                           LADO_CELDA * (col1 - col0), LADO_CELDA * (fila1 - fila0));
    }
    limpia_lista_borrado(lista_repintado);
}

void vuelca_zonas(BITMAP *destino, datos_juego *datos)
{
    if (!destino || !datos || !datos->buffer || !lista_volcado) {
        eprintf("vuelca_zonas: punteros nulos");
        return;
    }
    const int ancho = datos->buffer->w, alto = datos->buffer->h;
    for (zona_borrado *z = lista_volcado->siguiente; z; z = z->siguiente) {
        // A zone cut at the left or top keeps its width: it is copied a little
        // further right or down than marked, which only repeats fresh pixels.
        if (z->x < 0)
            z->x = 0;
        if (z->y < 0)
            z->y = 0;
        if (z->x >= ancho || z->y >= alto)
            continue;
        if (z->ancho > ancho - z->x)
            z->ancho = ancho - z->x;
        if (z->alto > alto - z->y)
            z->alto = alto - z->y;
        if (z->ancho <= 0 || z->alto <= 0)
            continue;
        stretch_blit(datos->buffer, destino, z->x, z->y, z->ancho, z->alto,
                     escala * z->x + origen_x, escala * z->y + origen_y, escala * z->ancho,
                     escala * z->alto);
    }
    limpia_lista_borrado(lista_volcado);
}
