// pantalla_ayuda.cpp -- the help screen on F1: every key of the game and what it does,
// and on a second page how the game is played and how to aim.
#include "partida.h"

#include "diagnostico.h"
#include "pantalla.h"
#include "plataforma.h"

#include <allegro.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char *TITULO = "AYUDA";
// The pages' lines; an empty one is a gap, one starting with '*' a heading (in yellow).
constexpr const char *TECLAS[] = {
    "Flechas o ratón: mover la raqueta",
    "Arriba, abajo y ENTER: menú",
    "Izquierda y derecha en JUGAR: nivel",
    "ENTER en un récord: ver su partida",
    "P: pausa (P o ENTER: seguir)",
    "S: sonido",
    "F2 en el menú: opciones",
    "F10: saltar el nivel",
    "F11: pantalla completa o ventana",
    "ESC: terminar la partida o salir",
    "F1: esta ayuda",
};
constexpr const char *JUEGO[] = {
    "Un ladrillo tocado se lleva toda",
    "su región del mismo color:",
    "un punto por celda.",
    "",
    "*Reglas clásicas",
    "la flecha pulsada al tocar la raqueta",
    "desvía la pelota hacia el otro lado.",
    "",
    "*Con efecto",
    "el punto de la raqueta que toca la",
    "pelota fija su ángulo. ESPACIO, clic",
    "o arriba: lanzar. Reglas en F2.",
};
struct pagina {
    const char *const *lineas;
    int num_lineas;
};
constexpr pagina PAGINAS[] = {
    {TECLAS, sizeof TECLAS / sizeof TECLAS[0]},
    {JUEGO, sizeof JUEGO / sizeof JUEGO[0]},
};
constexpr int NUM_PAGINAS = sizeof PAGINAS / sizeof PAGINAS[0];
constexpr int MAX_LINEAS = std::max(PAGINAS[0].num_lineas, PAGINAS[1].num_lineas);
constexpr const char *CAMBIO = "Izquierda y derecha: página %d de %d";
constexpr const char *CERRAR = "F1, ESC o ENTER: cerrar";
// Rows of the screen: the title takes two, a blank one, the longest page, a blank one,
// the two lines of the way out, and a last blank one. Both pages share them, so that
// the letters keep their size from one to the other.
constexpr int FILAS = 2 + 1 + MAX_LINEAS + 1 + 2 + 1;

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

// One letter size for every line of every page: the longest fills nine tenths of the
// width, and no line is taller than four fifths of its row.
double aumento_de_letra(int alto_fila, int *mas_ancha)
{
    char cambio[64];
    snprintf(cambio, sizeof cambio, CAMBIO, NUM_PAGINAS, NUM_PAGINAS);
    *mas_ancha = std::max(ancho_natural(CERRAR), ancho_natural(cambio));
    for (const pagina &p : PAGINAS)
        for (int i = 0; i < p.num_lineas; i++)
            *mas_ancha = std::max(*mas_ancha, ancho_natural(p.lineas[i]));
    return std::min(0.9 * SCREEN_W / *mas_ancha, 0.8 * alto_fila / (text_height(font) + 2));
}

void dibuja_ayuda(int numero)
{
    BITMAP *ayuda = create_bitmap(SCREEN_W, SCREEN_H);
    if (!ayuda) {
        eprintf("dibuja_ayuda: no hay suficiente memoria.");
        return;
    }
    clear(ayuda);
    const int alto_fila = SCREEN_H / FILAS;
    int mas_ancha = 0;
    const double aumento = aumento_de_letra(alto_fila, &mas_ancha);
    const int x = (SCREEN_W - static_cast<int>(mas_ancha * aumento)) / 2;

    const int amarillo = makecol(255, 255, 0), blanco = makecol(255, 255, 255);
    const int gris = makecol(192, 192, 192);
    const int ancho_titulo = static_cast<int>(ancho_natural(TITULO) * 2 * aumento);
    escribe_linea(ayuda, (SCREEN_W - ancho_titulo) / 2, 0, alto_fila, 2 * aumento, 2, amarillo,
                  TITULO);
    const pagina &p = PAGINAS[numero];
    for (int i = 0; i < p.num_lineas; i++) {
        const bool encabezado = p.lineas[i][0] == '*';
        escribe_linea(ayuda, x, 3 + i, alto_fila, aumento, 1, encabezado ? amarillo : blanco,
                      p.lineas[i] + (encabezado ? 1 : 0));
    }
    char cambio[64];
    snprintf(cambio, sizeof cambio, CAMBIO, numero + 1, NUM_PAGINAS);
    escribe_linea(ayuda, x, 4 + MAX_LINEAS, alto_fila, aumento, 1, gris, cambio);
    escribe_linea(ayuda, x, 5 + MAX_LINEAS, alto_fila, aumento, 1, gris, CERRAR);

    blit(ayuda, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    destroy_bitmap(ayuda);
}

void redibuja_ayuda(void *numero)
{
    dibuja_ayuda(*static_cast<int *>(numero));
}

} // namespace

void muestra_pantalla_ayuda()
{
    int numero = 0;
    redibujo_en_vigor redibujo(redibuja_ayuda, &numero);
    dibuja_ayuda(numero);
    // The F1 that opened it, still held, does not close it at once.
    olvida_pulsaciones();
    for (;;) {
        const int k = tecla_pulsada({KEY_F1, KEY_ESC, KEY_ENTER, KEY_LEFT, KEY_RIGHT});
        if (cierre_pedido() || k == KEY_F1 || k == KEY_ESC || k == KEY_ENTER)
            break;
        if (k == KEY_LEFT || k == KEY_RIGHT) {
            numero = (numero + (k == KEY_RIGHT ? 1 : NUM_PAGINAS - 1)) % NUM_PAGINAS;
            dibuja_ayuda(numero);
        }
        rest(PAUSA_ESPERA_MS);
    }
    // A click made meanwhile chooses nothing on the menu behind it.
    olvida_raton();
}
