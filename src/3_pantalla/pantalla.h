// pantalla.h -- the screen the game draws on: the graphics mode, the screen layout and
// brick colours, the erase lists of changed areas, and outlined text.
#pragma once

#include "diagnostico.h"

#include <allegro.h>
#include <cstddef>
#include <cstdint>
#include <vector>

// ---- Graphics mode ------------------------------------------------------------------
constexpr int ANCHO_MINIMO = 300;
constexpr int ALTO_MINIMO = 200;

// Opens the configured mode, or the player's choice in the mode dialog when asked
// (elegir_modo: -r, or no usable configuration), when no size is stored, or when the stored one
// cannot be used (under 300 x 200, larger than the desktop, or refused; the reason is queued). Sets
// the palette and computes the layout. 0 success; 1 no mode at all opens; 2 dialog cancelled; 3 the
// dialog's mode could not be opened again after a refusal; 5 layout or erase lists failed. Pairs
// with sal_del_modo_grafico(), which is needed after every result but 1.
enum resultado_modo : int {
    MODO_ABIERTO = 0,
    MODO_NINGUNO = 1,
    MODO_CANCELADO = 2,
    MODO_PERDIDO = 3,
    MODO_SIN_DISPOSICION = 5,
};
resultado_modo entra_en_modo_grafico(bool elegir_modo);
// ---- The mode dialog -------------------------------------------------------------------
struct modo_elegido {
    int tarjeta; // the library's driver id, or one of its GFX_AUTODETECT choices
    int ancho;
    int alto;
};
// dialogo_de_modos results.
constexpr int DIALOGO_ACEPTADO = 0;
constexpr int DIALOGO_CANCELADO = 1; // Cancelar, or ESC
constexpr int DIALOGO_CERRADO = 2;   // a close request (a signal, the close button)
// The sizes offered for a window, and for a driver that lists none of its own; the
// dialog shows those filtra_modo keeps.
constexpr int TAMANIOS_HABITUALES[][2] = {
    {320, 200},  {320, 240},  {400, 300},   {512, 384},   {640, 400},   {640, 480},
    {800, 600},  {1024, 768}, {1152, 864},  {1280, 720},  {1280, 960},  {1280, 1024},
    {1366, 768}, {1600, 900}, {1600, 1200}, {1920, 1080}, {1920, 1200},
};
// The mode dialog in the mode open now: the automatic choices and the system's drivers
// in Spanish, each with the sizes the game can use. With `exacta`, the preselection's
// driver and size are selected (a window where the driver is not listed, the largest
// fitting size where the size is not); otherwise "En ventana" and the largest size that
// fits the desktop with room for a title bar. Leaves within 10 ms of a close request.
// DIALOGO_ACEPTADO with *modo filled, DIALOGO_CANCELADO or DIALOGO_CERRADO.
int dialogo_de_modos(const modo_elegido &preseleccion, bool exacta, modo_elegido *modo);
// The room for a window's inside, which the dialog's first choice fits: the work area
// less the window's frame (or a title bar's 40 pixels while the frame is not known)
// where the window manager publishes one, else the desktop less 64 pixels for a title
// bar and a panel; 0 x 0 where there is no desktop.
void sitio_para_ventana(int *ancho, int *alto);
// A driver as quimbelo.cfg stores it: "auto", "completa", "ventana", or the library's
// four letters ("XWFS"), written into `nombre` when needed.
const char *nombre_de_tarjeta_guardado(int tarjeta, char nombre[5]);
// Back from that name, in any letter case; false for a text that is none.
bool tarjeta_de_nombre_guardado(const char *nombre, int *tarjeta);

// The mode dialog's filter: 0 keeps a mode the game can use (the default colour
// depth, at least 300 x 200, and for a windowed or autodetected card no larger than
// the desktop), 1 leaves it out of the list.
int filtra_modo(int tarjeta, int ancho, int alto, int profundidad);
// Returns to text mode, storing the size and driver in force only when the game went on to
// play in it (result 0 or 5); nothing when no mode is active.
void sal_del_modo_grafico();
// The part of sal_del_modo_grafico that touches no display: the size and driver in force
// go into the configuration on the same condition. For an end without the X server.
void anota_modo_grafico();

// ---- Changing the mode while the game runs ----------------------------------------------
// A screen the player can switch to: the full screen at the desktop's size, or a window.
struct pantalla_ofrecida {
    bool completa;
    int ancho, alto;
};
// The full screen first, then a window of each size the mode dialog offers for one
// (smallest first), and the window in force when it is none of them.
std::vector<pantalla_ofrecida> pantallas_ofrecidas();
// The screen in force, as those are told apart.
pantalla_ofrecida pantalla_en_uso();
// cambia_pantalla results.
enum resultado_cambio : int {
    CAMBIO_HECHO = 0,
    CAMBIO_RECHAZADO = 1, // the screen before is back (traced); when even that cannot be
                          // opened, the game has no screen: queued, and a close requested
};
// Opens that screen at once: the palette, the layout, the erase lists (empty), the
// transparent text and the window's identity as at start-up, the pointer as it was, and
// the screen on show drawn again (pon_redibujo, in plataforma.h).
resultado_cambio cambia_pantalla(const pantalla_ofrecida &p);
// F11 and Alt+Enter: from a window to the full screen, from the full screen to the last
// window (or, after a start in full screen, the largest that fits the desktop).
void alterna_pantalla_completa();
// Whether a change of mode took place in the last second: the window that went away
// took the keyboard focus with it, which is no player's leaving. Any thread.
bool pantalla_cambiada_hace_poco();

// ---- The window's identity ------------------------------------------------------------
constexpr const char *INSTANCIA_VENTANA = "quimbelo"; // WM_CLASS, as the desktop entry's
constexpr const char *CLASE_VENTANA = "Quimbelo";     // StartupWMClass names it
// The icon at 16, 32, 48 and 64 px, made at build time from packaging/quimbelo.svg: for
// each size its width, its height and its pixels as ARGB rows from the top (the layout
// of _NET_WM_ICON).
extern const uint32_t icono_ventana[];
extern const size_t tam_icono_ventana;
// Gives the library's window the game's class and icon (identifica_ventana below).
// Called once, after allegro_init and before the first mode is set.
void identifica_ventana();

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
