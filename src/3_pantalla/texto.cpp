// texto.cpp -- black-outlined text stretched over a rectangle, for scoreboard and menu.
#include "pantalla.h"

#include "diagnostico.h"

#include <cstdarg>

namespace {
// Size in bytes, terminator included, so letters that take several bytes leave room for fewer of
// them.
constexpr int TAM_TEXTO = 1024;
}

void escribe_texto(BITMAP *destino, FONT *fuente, int x, int y, int ancho, int alto, int color,
                   int fondo, const char *formato, ...)
{
    if (!destino || !fuente) {
        eprintf("escribe_texto: punteros nulos");
        return;
    }
    // A null format counts as empty text, so an opaque fondo still fills the rectangle.
    if (!formato)
        formato = "";
    char texto[TAM_TEXTO];
    va_list args;
    va_start(args, formato);
    // Bounded: a longer text is cut to the buffer.
    uvszprintf(texto, sizeof texto, formato, args);
    va_end(args);
    _escribe_texto(destino, fuente, x, y, ancho, alto, color, fondo, texto);
}

void _escribe_texto(BITMAP *destino, FONT *fuente, int x, int y, int ancho, int alto, int color,
                    int fondo, const char *texto)
{
    if (!destino || !fuente || !texto) {
        eprintf("_escribe_texto: punteros nulos");
        return;
    }
    // One spare pixel on each side holds the outline: a text 24 by 8 gets a bitmap of 26 by 10.
    // Empty text still gives a width of 2.
    BITMAP *temporal = create_bitmap(text_length(fuente, texto) + 2, text_height(fuente) + 2);
    if (!temporal) {
        eprintf("_escribe_texto: no hay memoria suficiente");
        return;
    }
    // With a negative fondo the bitmap starts in the mask colour, which the masked stretch below
    // skips, leaving destino's pixels as they were.
    clear_to_color(temporal, fondo >= 0 ? fondo : bitmap_mask_color(temporal));
    // Four black copies one pixel off each side make the outline.
    const int negro = makecol(0, 0, 0);
    textout_ex(temporal, fuente, texto, 2, 1, negro, -1);
    textout_ex(temporal, fuente, texto, 0, 1, negro, -1);
    textout_ex(temporal, fuente, texto, 1, 2, negro, -1);
    textout_ex(temporal, fuente, texto, 1, 0, negro, -1);
    // Drawn last and in the middle, since the black copies overlap the letters' own pixels.
    textout_ex(temporal, fuente, texto, 1, 1, color, -1);
    if (fondo >= 0)
        stretch_blit(temporal, destino, 0, 0, temporal->w, temporal->h, x, y, ancho, alto);
    else
        masked_stretch_blit(temporal, destino, 0, 0, temporal->w, temporal->h, x, y, ancho, alto);
    destroy_bitmap(temporal);
}
