// lista_borrado.cpp -- erase lists: the changed playfield areas a frame repaints and copies.
#include "pantalla.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// Keeps two singly linked lists of rectangles, one to repaint and one to copy to the screen.
// inicializa_lista_borrado must succeed before zones are marked. Marking pushes a zone on the
// given list and, unless that is lista_volcado itself, on lista_volcado too. Clearing frees the
// zones but keeps the head, so the list can be filled again.
lista_borrado *lista_repintado = nullptr;
lista_borrado *lista_volcado = nullptr;

static lista_borrado *crea_lista()
{
    // Zeroed memory leaves siguiente null, which is how an empty list looks.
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
        // The link is read before free, as the zone cannot be touched afterwards.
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
    // Newest first; repeated or overlapping zones are kept as separate entries.
    lista->siguiente = zona;
    return true;
}

void marca_zona_borrado(lista_borrado *lista, int x, int y, int ancho, int alto)
{
    if (!lista) {
        eprintf("marca_zona_borrado: puntero nulo");
        return;
    }
    // A failed push also skips the copy to lista_volcado.
    if (!anade_zona(lista, x, y, ancho, alto) || lista == lista_volcado)
        return;
    // What is repainted must also reach the screen this frame.
    if (!lista_volcado) {
        eprintf("marca_zona_borrado: puntero nulo");
        return;
    }
    anade_zona(lista_volcado, x, y, ancho, alto);
}
