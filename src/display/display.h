// display.h -- everything the player sees of a game: the graphics mode, the
// screen layout and brick colours, the erase lists, outlined text and the
// drawing of a frame of play.
#pragma once

#include <allegro.h>
#include <cstdint>

struct datos_juego;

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

// ---- Screen layout and colours ----------------------------------------------------------
constexpr int ANCHO_CAMPO = 250; // playfield, logical pixels
constexpr int ALTO_CAMPO = 200;

extern int32_t escala;         // screen pixels per playfield pixel
extern int32_t origen_x;       // screen column of the playfield's left edge
extern int32_t origen_y;       // screen row of its top edge
extern int32_t ancho_marcador; // width of the scoreboard at the right edge
extern int32_t colores_ladrillo[16]; // brick colour by cell value mod 16

// Computes the layout, creates the erase lists and the colours. 0 success;
// 2 the screen cannot hold the playfield; 1 the erase lists could not be made.
// Pairs with finaliza_motor_grafico().
int inicializa_motor_grafico();
int calcula_escala();           // largest scale that fits SCREEN_W x SCREEN_H, 0 if none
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
// Repaints the cells of the zones of lista_repintado from the brick map, each cell once
// however many zones hold it, passes them on to lista_volcado as the rectangles they
// make up (top to bottom) and empties lista_repintado.
void repinta_zonas(datos_juego *datos);
// Copies every zone of lista_volcado to destino at the layout's scale, the union of the
// zones once whatever their number; empties it.
void vuelca_zonas(BITMAP *destino, datos_juego *datos);

// ---- Outlined text ------------------------------------------------------------------------------
// Formats a text, outlines it in black and stretches it over the rectangle.
// A negative fondo is a transparent background.
void escribe_texto(BITMAP *destino, FONT *fuente, int x, int y, int ancho, int alto,
                   int color, int fondo, const char *formato, ...)
    __attribute__((format(printf, 9, 10)));
void _escribe_texto(BITMAP *destino, FONT *fuente, int x, int y, int ancho, int alto,
                    int color, int fondo, const char *texto);

// ---- Playfield drawing ------------------------------------------------------------------------------
// One frame: repaint, ball, paddle, the retrace (only a real one: none in a window),
// scoreboard, copy, and what was copied sent to the X server.
void dibuja_pantalla(datos_juego *datos);
void dibujar_pelota(datos_juego *datos);
void dibujar_raqueta(datos_juego *datos);
// Paints the cells [col0, col1) x [fila0, fila1) of the brick map into the back buffer.
void dibuja_ladrillos(datos_juego *datos, int col0, int fila0, int col1, int fila1);
// 1 when a cell of value `valor` needs a separating line toward (col, fila).
int es_borde_ladrillo(datos_juego *datos, int col, int fila, int valor);
// Draws the scoreboard's four texts; a text already on destino, unchanged and not drawn
// over since, is left as it is.
void dibuja_marcador(BITMAP *destino, datos_juego *datos);
// Anything that draws on the screen during a game over part of the scoreboard calls this
// with the screen rectangle it drew, so that the next frame draws those texts again.
void marcador_tapado(int x, int y, int ancho, int alto);
// Fills destino with the frame grey; the scoreboard is drawn whole in the next frame.
void dibuja_marco_pantalla(BITMAP *destino);
