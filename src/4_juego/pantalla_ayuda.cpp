// pantalla_ayuda.cpp -- the help screen: every key of the game and what it does, on F1.
#include "partida.h"

#include "diagnostico.h"
#include "pantalla.h"
#include "plataforma.h"

#include <allegro.h>

#include <algorithm>

namespace {

constexpr const char *TITULO = "AYUDA";
constexpr const char *TECLAS[] = {
    "Flechas o raton: mover la raqueta",
    "Arriba, abajo y ENTER: menu",
    "Izquierda y derecha en JUGAR: nivel",
    "ENTER en un record: ver su partida",
    "P: pausa (P o ENTER: seguir)",
    "S: sonido",
    "F10: saltar el nivel",
    "ESC: terminar la partida o salir",
    "F1: esta ayuda",
};
constexpr const char *CERRAR = "F1, ESC o ENTER: cerrar";
constexpr int NUM_TECLAS = sizeof TECLAS / sizeof TECLAS[0];
// Rows of the screen: the title takes two, a blank one, the keys, a blank one, the way out,
// and a last blank one.
constexpr int FILAS = 2 + 1 + NUM_TECLAS + 1 + 1 + 1;

// Width of a text at the font's own size with its outline.
int ancho_natural(const char *texto)
{
    return text_length(font, texto) + 2;
}

// One line in letters `aumento` times the font's own size, from column x, centred in the
// `filas` rows that begin at row `fila`.
void escribe_linea(BITMAP *destino, int x, int fila, int alto_fila, double aumento, int filas,
                   int color, const char *texto)
{
    const int ancho = static_cast<int>(ancho_natural(texto) * aumento);
    const int alto = static_cast<int>((text_height(font) + 2) * aumento);
    const int y = fila * alto_fila + (filas * alto_fila - alto) / 2;
    escribe_texto(destino, font, x, y, ancho, alto, color, -1, "%s", texto);
}

void dibuja_ayuda()
{
    BITMAP *ayuda = create_bitmap(SCREEN_W, SCREEN_H);
    if (!ayuda) {
        eprintf("dibuja_ayuda: no hay suficiente memoria.");
        return;
    }
    clear(ayuda);
    // One letter size for every line: the longest fills nine tenths of the width, and
    // no line is taller than four fifths of its row.
    const int alto_fila = SCREEN_H / FILAS;
    int mas_ancha = ancho_natural(CERRAR);
    for (const char *t : TECLAS)
        mas_ancha = std::max(mas_ancha, ancho_natural(t));
    const double aumento = std::min(0.9 * SCREEN_W / mas_ancha,
                                    0.8 * alto_fila / (text_height(font) + 2));
    const int x = (SCREEN_W - static_cast<int>(mas_ancha * aumento)) / 2;

    const int amarillo = makecol(255, 255, 0), blanco = makecol(255, 255, 255);
    const int ancho_titulo = static_cast<int>(ancho_natural(TITULO) * 2 * aumento);
    escribe_linea(ayuda, (SCREEN_W - ancho_titulo) / 2, 0, alto_fila, 2 * aumento, 2, amarillo,
                  TITULO);
    for (int i = 0; i < NUM_TECLAS; i++)
        escribe_linea(ayuda, x, 3 + i, alto_fila, aumento, 1, blanco, TECLAS[i]);
    escribe_linea(ayuda, x, 4 + NUM_TECLAS, alto_fila, aumento, 1, makecol(192, 192, 192), CERRAR);

    blit(ayuda, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    destroy_bitmap(ayuda);
}

} // namespace

void muestra_pantalla_ayuda()
{
    dibuja_ayuda();
    // The F1 that opened it, still held, does not close it at once.
    olvida_pulsaciones();
    while (!cierre_pedido() && !tecla_pulsada({KEY_F1, KEY_ESC, KEY_ENTER}))
        rest(PAUSA_ESPERA_MS);
    // A click made meanwhile chooses nothing on the menu behind it.
    olvida_raton();
}
