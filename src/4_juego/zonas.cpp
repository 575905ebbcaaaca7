// zonas.cpp -- a frame's changed areas: the stale cells repainted from the brick map and
// the changed pixels copied to the screen, each union once.
#include "partida.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// A rectangle of cells or of back-buffer pixels, inside the map or the back buffer.
struct rectangulo {
    int x, y, ancho, alto;
};

// The cells a frame repaints, or the back-buffer pixels it copies, one bit each, row by row.
// Zones overlap and touch (a removed region leaves one per cell): their union is painted
// and copied once, as a few rectangles, whatever the number of zones.
struct cobertura {
    static constexpr int PALABRAS = (ANCHO_CAMPO + 63) / 64;
    int ancho = 0, alto = 0;
    int palabras = 0;          // 64-bit words per row in use
    int fila0 = 0, fila1 = 0;  // the rows [fila0, fila1) hold bits
    uint64_t bits[ALTO_CAMPO][PALABRAS];
};

// Room for the playfield's pixels, and so for the brick map's cells; a bigger bitmap is
// covered up to that size.
void inicia_cobertura(cobertura &c, int ancho, int alto)
{
    c.ancho = ancho < ANCHO_CAMPO ? ancho : ANCHO_CAMPO;
    c.alto = alto < ALTO_CAMPO ? alto : ALTO_CAMPO;
    c.palabras = (c.ancho + 63) / 64;
    c.fila0 = c.alto;
    c.fila1 = 0;
    for (int y = 0; y < c.alto; y++)
        for (int p = 0; p < c.palabras; p++)
            c.bits[y][p] = 0;
}

// The zone as the screen receives it: cut to the back buffer, except that a zone cut at the
// left or top keeps its width and is copied a little further right or down than marked,
// which only repeats fresh pixels. False when nothing of it is copied.
bool recorta_zona(const zona_borrado *z, int ancho, int alto, rectangulo *r)
{
    *r = {z->x < 0 ? 0 : z->x, z->y < 0 ? 0 : z->y, z->ancho, z->alto};
    if (r->x >= ancho || r->y >= alto)
        return false;
    if (r->ancho > ancho - r->x)
        r->ancho = ancho - r->x;
    if (r->alto > alto - r->y)
        r->alto = alto - r->y;
    return r->ancho > 0 && r->alto > 0;
}

// Bits [x0, x1) of one word, 0 <= x0 < x1 <= 64.
uint64_t mascara(int x0, int x1)
{
    const uint64_t hasta = x1 == 64 ? ~uint64_t{0} : (uint64_t{1} << x1) - 1;
    return hasta & ~((uint64_t{1} << x0) - 1);
}

void cubre(cobertura &c, const rectangulo &r)
{
    const int x1 = r.x + r.ancho < c.ancho ? r.x + r.ancho : c.ancho;
    const int y1 = r.y + r.alto < c.alto ? r.y + r.alto : c.alto;
    if (r.x >= x1 || r.y >= y1)
        return;
    for (int p = r.x / 64; p * 64 < x1; p++) {
        const int desde = p * 64 > r.x ? 0 : r.x - p * 64;
        const int hasta = x1 - p * 64 > 64 ? 64 : x1 - p * 64;
        const uint64_t m = mascara(desde, hasta);
        for (int y = r.y; y < y1; y++)
            c.bits[y][p] |= m;
    }
    if (r.y < c.fila0)
        c.fila0 = r.y;
    if (y1 > c.fila1)
        c.fila1 = y1;
}

// The first column from `desde` on whose bit is `valor`; c.ancho when there is none.
int busca_bit(const cobertura &c, const uint64_t *fila, int desde, bool valor)
{
    for (int p = desde / 64; p < c.palabras; p++) {
        uint64_t w = valor ? fila[p] : ~fila[p];
        if (p == desde / 64)
            w &= ~uint64_t{0} << (desde % 64);
        if (w) {
            const int x = p * 64 + std::countr_zero(w);
            return x < c.ancho ? x : c.ancho;
        }
    }
    return c.ancho;
}

// The covered bits as rectangles, top to bottom and left to right: each run of set bits in a
// row continues the rectangle above it when that one has the same columns. Exactly the
// union, no bit twice.
std::vector<rectangulo> rectangulos(const cobertura &c)
{
    std::vector<rectangulo> hechos, abiertos, siguen;
    for (int y = c.fila0; y <= c.fila1; y++) {
        siguen.clear();
        size_t a = 0;
        // One row past the last closes whatever is still open.
        for (int x = y < c.fila1 ? busca_bit(c, c.bits[y], 0, true) : c.ancho; x < c.ancho;) {
            const int x1 = busca_bit(c, c.bits[y], x, false);
            while (a < abiertos.size() && abiertos[a].x < x)
                hechos.push_back(abiertos[a++]);
            if (a < abiertos.size() && abiertos[a].x == x && abiertos[a].ancho == x1 - x) {
                siguen.push_back(abiertos[a++]);
                siguen.back().alto++;
            } else {
                siguen.push_back({x, y, x1 - x, 1});
            }
            x = busca_bit(c, c.bits[y], x1, true);
        }
        while (a < abiertos.size())
            hechos.push_back(abiertos[a++]);
        std::swap(abiertos, siguen);
    }
    std::sort(hechos.begin(), hechos.end(), [](const rectangulo &p, const rectangulo &q) {
        return p.y != q.y ? p.y < q.y : p.x < q.x;
    });
    return hechos;
}

} // namespace

void repinta_zonas(datos_juego *datos)
{
    if (!datos || !datos->ladrillos || !lista_repintado) {
        eprintf("repinta_zonas: puntero nulo");
        return;
    }
    const int columnas = datos->ladrillos->w, filas = datos->ladrillos->h;
    cobertura c;
    inicia_cobertura(c, columnas, filas);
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
        if (col1 > col0 && fila1 > fila0)
            cubre(c, {col0, fila0, col1 - col0, fila1 - fila0});
    }
    limpia_lista_borrado(lista_repintado);
    // A cell painted twice comes out the same, so each is painted once.
    for (const rectangulo &r : rectangulos(c)) {
        dibuja_ladrillos(datos, r.x, r.y, r.x + r.ancho, r.y + r.alto);
        marca_zona_borrado(lista_volcado, LADO_CELDA * r.x, LADO_CELDA * r.y,
                           LADO_CELDA * r.ancho, LADO_CELDA * r.alto);
    }
}

namespace {

struct destruye_bitmap {
    void operator()(BITMAP *b) const { destroy_bitmap(b); }
};

// Back-buffer rows stretched at a time into the memory bitmap of a copy.
constexpr int FILAS_FRANJA = 8;

// One rectangle to the screen, scaled. Stretched a strip at a time into a small memory bitmap
// and copied from there: a window's screen then converts only the copied pixels, where a
// stretch straight onto it converts every screen line it touches, full width.
void copia_rectangulo(BITMAP *destino, BITMAP *buffer, const rectangulo &r, BITMAP *temporal)
{
    const int dx = escala * r.x + origen_x, dy = escala * r.y + origen_y;
    if (!temporal) {
        stretch_blit(buffer, destino, r.x, r.y, r.ancho, r.alto, dx, dy, escala * r.ancho,
                     escala * r.alto);
        return;
    }
    for (int y = 0; y < r.alto; y += FILAS_FRANJA) {
        const int filas = r.alto - y < FILAS_FRANJA ? r.alto - y : FILAS_FRANJA;
        stretch_blit(buffer, temporal, r.x, r.y + y, r.ancho, filas, 0, 0, escala * r.ancho,
                     escala * filas);
        blit(temporal, destino, 0, 0, dx, dy + escala * y, escala * r.ancho, escala * filas);
    }
}

} // namespace

void vuelca_zonas(BITMAP *destino, datos_juego *datos)
{
    if (!destino || !datos || !datos->buffer || !lista_volcado) {
        eprintf("vuelca_zonas: punteros nulos");
        return;
    }
    BITMAP *buffer = datos->buffer;
    cobertura c;
    inicia_cobertura(c, buffer->w, buffer->h);
    rectangulo r;
    for (zona_borrado *z = lista_volcado->siguiente; z; z = z->siguiente)
        if (recorta_zona(z, buffer->w, buffer->h, &r))
            cubre(c, r);
    // Allocated before the zones are freed, which leaves the allocator's tidying of them to
    // a later frame instead of adding it to this one.
    const std::vector<rectangulo> v = rectangulos(c);
    std::unique_ptr<BITMAP, destruye_bitmap> temporal(
        escala > 0 ? create_bitmap_ex(bitmap_color_depth(buffer), escala * buffer->w,
                                      escala * FILAS_FRANJA)
                   : nullptr);
    limpia_lista_borrado(lista_volcado);
    if (escala <= 0)
        return;
    // Without memory for the strip each rectangle is stretched straight onto the screen:
    // slower, the same pixels.
    for (const rectangulo &q : v) {
        copia_rectangulo(destino, buffer, q, temporal.get());
        marcador_tapado(escala * q.x + origen_x, escala * q.y + origen_y, escala * q.ancho,
                        escala * q.alto);
    }
}
