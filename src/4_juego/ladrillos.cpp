// ladrillos.cpp -- removing a touched brick, the whole same-value region at once, and the
// level-finished test.
#include "juego_interno.h"
#include "sonido.h"

#include <vector>

namespace {

// One pending cell of the fill: where it is and which neighbour it visits next.
struct celda_pendiente {
    int x;
    int y;
    int vecino;
};

// Neighbours in the order the removal visits them: below, right, left, above.
constexpr int VECINO_DX[4] = {0, 1, -1, 0};
constexpr int VECINO_DY[4] = {1, 0, 0, -1};

// Clears one cell of the region if it still holds its colour; true when it did.
bool borra_celda(BITMAP *mapa, int x, int y, int color)
{
    if (x < 0 || y < 0 || x >= mapa->w || y >= mapa->h)
        return false;
    if (getpixel(mapa, x, y) != color)
        return false;
    putpixel(mapa, x, y, 0);
    return true;
}

struct region_en_juego {
    datos_juego *datos;
    int color;
};

// What the game does with each removed cell: trace it, repaint it, score it.
void anota_celda(int x, int y, void *contexto)
{
    auto *region = static_cast<region_en_juego *>(contexto);
    lprintf("elimina_ladrillo: borrando %d,%d de color %d", x, y, region->color);
    marca_zona_borrado(lista_repintado, x * LADO_CELDA, y * LADO_CELDA, 1, 1);
    region->datos->puntos++;
}

void borra_region(datos_juego *datos, int x, int y, int color)
{
    region_en_juego region{datos, color};
    borra_region_del_mapa(datos->ladrillos, x, y, color, anota_celda, &region);
}

} // namespace

int borra_region_del_mapa(BITMAP *mapa, int x, int y, int color,
                          void (*al_borrar)(int x, int y, void *contexto), void *contexto)
{
    if (!mapa || color == 0)
        return 0;
    if (!borra_celda(mapa, x, y, color))
        return 0;
    int borradas = 1;
    if (al_borrar)
        al_borrar(x, y, contexto);
    // Depth-first with an explicit stack: the same order as visiting the neighbours
    // recursively, without a call per cell (a region may hold 2000). Each entry is a
    // cell already cleared, so the stack never outgrows the map.
    std::vector<celda_pendiente> pila;
    pila.reserve(static_cast<size_t>(mapa->w) * mapa->h);
    pila.push_back({x, y, 0});
    while (!pila.empty()) {
        celda_pendiente &actual = pila.back();
        if (actual.vecino == 4) {
            pila.pop_back();
            continue;
        }
        int vx = actual.x + VECINO_DX[actual.vecino];
        int vy = actual.y + VECINO_DY[actual.vecino];
        actual.vecino++;
        if (borra_celda(mapa, vx, vy, color)) {
            borradas++;
            if (al_borrar)
                al_borrar(vx, vy, contexto);
            pila.push_back({vx, vy, 0});
        }
    }
    return borradas;
}

void elimina_ladrillo(datos_juego *datos, int x, int y, int color)
{
    if (!datos) {
        eprintf("elimina_ladrillo: puntero nulo");
        return;
    }
    if (!datos->ladrillos) {
        eprintf("elimina_ladrillo: el mapa de ladrillos no existe (!)");
        return;
    }
    if (x < 0 || y < 0 || x >= datos->ladrillos->w || y >= datos->ladrillos->h)
        return;
    if (color < 0) {
        int valor = getpixel(datos->ladrillos, x, y);
        // A wall or paddle contact usually lands on an empty cell: nothing to do.
        if (valor == 0)
            return;
        borra_region(datos, x, y, valor);
        comprueba_si_quedan_ladrillos(datos);
        return;
    }
    // Clearing an empty cell would not change it, and a fill of 0 would never end.
    if (color == 0)
        return;
    borra_region(datos, x, y, color);
}

void comprueba_si_quedan_ladrillos(datos_juego *datos)
{
    if (!datos) {
        eprintf("comprueba_si_quedan_ladrillos: puntero nulo");
        return;
    }
    BITMAP *mapa = datos->ladrillos;
    if (!mapa) {
        eprintf("comprueba_si_quedan_ladrillos: el mapa de ladrillos no existe (!)");
        return;
    }
    uint32_t suma = 0;
    for (int y = 0; y < mapa->h; y++) {
        const unsigned char *fila = mapa->line[y];
        for (int x = 0; x < mapa->w; x++)
            suma += fila[x];
    }
    if (suma == 0) {
        datos->estado |= JUEGO_FIN_NIVEL;
        // The last level there is: the game's victory has its own jingle.
        suena(existe_nivel(datos->nivel + 1) ? SONIDO_NIVEL_SUPERADO : SONIDO_VICTORIA);
    }
}
