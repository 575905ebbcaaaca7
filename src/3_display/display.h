// display.h -- the screen the game draws on: the graphics mode, the screen layout and
// brick colours, the erase lists of changed areas, and outlined text.
#pragma once

#include "diagnostics.h"

#include <allegro.h>
#include <cstdint>

// ---- Graphics mode ------------------------------------------------------------------
constexpr int ANCHO_MINIMO = 300;
constexpr int ALTO_MINIMO = 200;

// Opens the configured mode, or the player's choice in the mode dialog when asked
// (-r), when no size is stored, or when the stored one cannot be used (under
// 300 x 200, larger than the desktop, or refused; the reason is queued). Sets the
// palette and computes the layout. 0 success; 1 no mode at all opens; 2 dialog
// cancelled; 3 the dialog's mode could not be opened again after a refusal; 5
// layout or erase lists failed. Pairs with sal_del_modo_grafico(), which is needed
// after every result but 1.
int entra_en_modo_grafico();
// The mode dialog's filter: 0 keeps a mode the game can use (the default colour
// depth, at least 300 x 200, and for a windowed or autodetected card no larger than
// the desktop), 1 leaves it out of the list.
int filtra_modo(int tarjeta, int ancho, int alto, int profundidad);
// Returns to text mode, storing the size in force only when the game went on to
// play in it (result 0 or 5); nothing when no mode is active.
void sal_del_modo_grafico();
// The part of sal_del_modo_grafico that touches no display: the size in force goes into
// the configuration on the same condition. For an end without the X server.
void anota_modo_grafico();

// ---- Screen layout and colours ----------------------------------------------------------
constexpr int ANCHO_CAMPO = 250; // playfield, logical pixels
constexpr int ALTO_CAMPO = 200;

extern int32_t escala;         // screen pixels per playfield pixel
extern int32_t origen_x;       // screen column of the playfield's left edge
extern int32_t origen_y;       // screen row of its top edge
extern int32_t ancho_marcador; // width of the scoreboard: every column right of the playfield
extern int32_t colores_ladrillo[16]; // brick colour by cell value mod 16

// The brick colours by cell value mod 16, in 0-255 components, with the names a level
// maker reads them by.
struct color_ladrillo {
    int r, g, b;
    const char *nombre;
};
constexpr color_ladrillo COLORES_LADRILLO[16] = {
    {0, 0, 0, "negro"},           {0, 0, 170, "azul oscuro"},   {0, 170, 0, "verde oscuro"},
    {0, 170, 170, "cian oscuro"}, {255, 255, 0, "amarillo"},    {255, 0, 0, "rojo"},
    {0, 255, 0, "verde"},         {76, 191, 255, "azul cielo"}, {255, 102, 255, "rosa"},
    {0, 0, 191, "azul"},          {255, 178, 128, "melocoton"}, {191, 128, 73, "marron"},
    {128, 128, 128, "gris"},      {191, 191, 191, "gris claro"}, {255, 128, 25, "naranja"},
    {255, 153, 153, "salmon"},
};

// Computes the layout, creates the erase lists and the colours. 0 success;
// 2 the screen cannot hold the playfield; 1 the erase lists could not be made.
// Pairs with finaliza_motor_grafico().
int inicializa_motor_grafico();
// The largest scale at which the playfield and, beside it, a scoreboard at least a sixth
// of SCREEN_W wide fit the screen; 0 if none (never for 300 x 200 or more).
int calcula_escala();
void inicializa_colores();
void finaliza_motor_grafico();  // frees both erase lists; both pointers end null

// ---- Erase lists ------------------------------------------------------------------------------
// A rectangle in playfield pixels, stored as marked (it may reach outside).
struct zona_borrado {
    int32_t x;
    int32_t y;
    int32_t ancho;
    int32_t alto;
    zona_borrado *siguiente;
};
// A list is a head record of which only siguiente is used (newest zone first).
using lista_borrado = zona_borrado;

extern lista_borrado *lista_repintado; // stale areas to repaint from the brick map
extern lista_borrado *lista_volcado;   // areas to copy to the screen this frame

// Creates both lists, empty. 0 success, 1 out of memory.
int inicializa_lista_borrado();
void limpia_lista_borrado(lista_borrado *lista);
// Adds the rectangle to the list, and to lista_volcado too unless it is that list.
void marca_zona_borrado(lista_borrado *lista, int x, int y, int ancho, int alto);

// ---- Outlined text ------------------------------------------------------------------------------
// Formats a text, outlines it in black and stretches it over the rectangle.
// A negative fondo is a transparent background.
void escribe_texto(BITMAP *destino, FONT *fuente, int x, int y, int ancho, int alto,
                   int color, int fondo, const char *formato, ...)
    __attribute__((format(printf, 9, 10)));
void _escribe_texto(BITMAP *destino, FONT *fuente, int x, int y, int ancho, int alto,
                    int color, int fondo, const char *texto);
