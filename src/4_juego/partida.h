// partida.h -- the game record and its loop: the record and the player's input, the game
// and level loops, the pause and the end of a game, the help screen and the drawing of a
// frame of play.
#pragma once

#include "opciones.h"
#include "pantalla.h"
#include "plataforma.h"

#include <allegro.h>
#include <cstdint>

// ---- Game record --------------------------------------------------------------------
// Game flags in datos_juego::estado.
constexpr uint32_t JUEGO_SALIR          = 0x001; // leave the menu and the program
constexpr uint32_t JUEGO_SAQUE          = 0x010; // the ball waits to be served
constexpr uint32_t JUEGO_FIN_NIVEL      = 0x020; // level finished (or skipped with F10)
constexpr uint32_t JUEGO_FIN_PARTIDA    = 0x040; // no life left
constexpr uint32_t JUEGO_PELOTA_PERDIDA = 0x080; // the ball left the playfield at the bottom
constexpr uint32_t JUEGO_ABANDONO       = 0x100; // leave the game (ESC, or levels run out)
constexpr uint32_t JUEGO_LANZA          = 0x200; // launch the ball waiting on the paddle

// Keys pressed since the previous reading, in datos_juego::pulsadas.
constexpr uint32_t PULSA_ARRIBA = 0x01;
constexpr uint32_t PULSA_ABAJO  = 0x02;
constexpr uint32_t PULSA_ENTER  = 0x04;
constexpr uint32_t PULSA_F10    = 0x08;
constexpr uint32_t PULSA_ESC    = 0x10;
constexpr uint32_t PULSA_P      = 0x20;
constexpr uint32_t PULSA_F1     = 0x40;
constexpr uint32_t PULSA_IZQUIERDA = 0x80;
constexpr uint32_t PULSA_DERECHA   = 0x100;
constexpr uint32_t PULSA_S         = 0x200; // sound off and on
constexpr uint32_t PULSA_F2        = 0x400; // the options, from the menu
constexpr uint32_t PULSA_ESPACIO   = 0x800; // launches the ball under the aiming rules

// Shown on the scoreboard and in the menu while the player keeps the sound off.
constexpr const char *TEXTO_SIN_SONIDO = "SONIDO: NO";

// What the mouse did since the previous reading, in datos_juego::raton.
constexpr uint32_t RATON_MOVIDO = 0x01; // the pointer moved
constexpr uint32_t RATON_CLIC   = 0x02; // the left button went down
// datos_juego::raqueta_raton while the arrows lead the paddle (no centre is ever 0).
constexpr fixed RATON_SUELTO = 0;
// The farthest the mouse takes the paddle in one tick, 16.16: 8 pixels, four times the
// arrows' speed. At the speeds a hand moves it in play the paddle keeps up with the
// pointer from frame to frame; only a sweep across the whole field in less than a
// quarter of a second is caught up a few frames late. A step stays well under the
// 44 pixels (paddle and ball) that would carry the paddle through the ball.
constexpr fixed VELOCIDAD_RATON = 8 << 16;

// ---- Playfield geometry --------------------------------------------------------------
constexpr int MAPA_ANCHO = 50; // brick map, cells
constexpr int MAPA_ALTO = 40;
constexpr int LADO_CELDA = 5;  // playfield pixels per cell side
constexpr int LADO_PELOTA = 5;    // the ball's sprite, pixels a side
constexpr int ANCHO_RAQUETA = 40; // the paddle's sprite
constexpr int ALTO_RAQUETA = 5;
constexpr int FILA_RAQUETA = 190; // the paddle's top row, always
constexpr int COLUMNA_SAQUE = ANCHO_CAMPO / 2; // the ball's and paddle's centre at a serve
constexpr int FILA_SAQUE = 170;   // the ball's centre at a serve, 20 pixels above the paddle
constexpr fixed RADIO_PELOTA = (LADO_PELOTA / 2) << 16;    // centre to edge, 16.16
constexpr fixed MEDIA_RAQUETA = (ANCHO_RAQUETA / 2) << 16; // centre to end, 16.16
constexpr fixed ANCHO_CAMPO_FIJO = ANCHO_CAMPO << 16;      // the playfield, 16.16
constexpr fixed ALTO_CAMPO_FIJO = ALTO_CAMPO << 16;
// The paddle's centre stays within these columns: the whole paddle inside the field.
constexpr int CENTRO_MINIMO_RAQUETA = ANCHO_RAQUETA / 2;
constexpr int CENTRO_MAXIMO_RAQUETA = ANCHO_CAMPO - ANCHO_RAQUETA / 2;
// mov_x (and mov_y) with an arrow held, and in a recorded frame.
constexpr int8_t MOVIMIENTO_FLECHA = 127;

// ---- Rule sets ------------------------------------------------------------------------
// The classic rules bounce the ball off the paddle as off a wall, the arrow held at the
// contact turning it, and serve it by itself. The aiming rules ("con efecto") set the
// bounce by where the ball meets the paddle and keep the ball on the paddle until the
// player launches it. Everything else is shared.
// reglas_juego and reglas_elegidas are the options' (opciones.h).
// Key of quimbelo.cfg (the program's section): "clasicas" or "con_efecto".
constexpr const char *CLAVE_REGLAS = "reglas";
// reglas_elegidas from the configuration (classic when missing or unknown); at shutdown
// the choice is written back when it changed.
void lee_reglas_elegidas();
void guarda_reglas_elegidas();
// The name the configuration and the log give a rule set.
const char *nombre_reglas(reglas_juego reglas);

// Positions, speeds and angles are 16.16 fixed point; angles in 1/256 of a turn.
struct datos_juego {
    // Input: written only by recoge_entrada_usuario, the player's whole part in a tick.
    int8_t mov_x;      // -127 left, +127 right, 0 neither
    int8_t mov_y;      // -127 up, +127 down, 0 neither or both
    uint8_t toques_x[2]; // presses of Left [0] and Right [1] whose step is not yet taken
    uint32_t botones;  // bit 0: ENTER held
    uint32_t pulsadas; // PULSA_* flags: each key pressed at least once since the last reading
    fixed raqueta_raton; // playfield x the mouse leads the paddle's centre to, or RATON_SUELTO
    int32_t raton_x;   // the pointer, screen pixels
    int32_t raton_y;
    uint32_t raton;    // RATON_* flags: what the mouse did since the last reading
    uint32_t estado;   // JUEGO_* flags
    int32_t ticks;     // ticks still to run in this frame
    fixed velocidad;   // pixels per tick; 0 while waiting for the serve
    fixed angulo;
    fixed pelota_x;    // ball centre
    fixed pelota_y;
    fixed raqueta_x;   // paddle centre; its top row is y = 190
    BITMAP *spr_pelota;  // 5 x 5
    BITMAP *spr_raqueta; // 40 x 5
    BITMAP *buffer;      // 250 x 200 back buffer
    BITMAP *ladrillos;   // 50 x 40 brick map, 0 = empty
    uint8_t vidas;
    int32_t puntos;
    int32_t nivel;       // the level in play, counted from 1 (file mapa00 is 1); 0 before any
    velocidad_saque saque; // the ball's speed at this game's serves; normal in a new record
    reglas_juego reglas; // of the game in play or replayed
};

// A new record with its four bitmaps (needs the graphics mode's palette), or null
// after queueing "inicializa_datos_juego: no hay memoria libre".
// Pairs with destruye_datos_juego().
datos_juego *inicializa_datos_juego();
void destruye_datos_juego(datos_juego *datos); // null allowed
// Reads the keyboard and the mouse: the arrows and ENTER held now into mov_x, mov_y,
// botones, the presses recorded since the last reading into pulsadas, and the mouse as
// aplica_raton takes it. A press of F10 adds JUEGO_FIN_NIVEL, a press of ESC or a close
// request JUEGO_ABANDONO; a press of S turns the sound over. A press of Left or Right adds
// a step to toques_x, kept until toma_toque_de_flecha takes it. A tick reads nothing else
// of the player.
void recoge_entrada_usuario(datos_juego *datos);
// The same reading in play, where a press of ESC only asks (it stays in pulsadas).
void recoge_entrada_en_partida(datos_juego *datos);
// Leaves with ESC: JUEGO_ABANDONO, and the line that tells the log so.
void deja_con_escape(datos_juego *datos);
// Moves the presses recorded since the last reading into pulsadas (called by
// recoge_entrada_usuario); presses of other keys are dropped.
void recoge_pulsaciones(datos_juego *datos);

// ---- Game and level loops
// ------------------------------------------------------------------------ One game from level
// `primer_nivel` (1 is mapa00.pcx), level after level, recorded into repeticiones/ultima.qrp, then
// the records screen. 0, or 1 for a null record.
int bucle_juego(datos_juego *datos, int primer_nivel = 1);
// Plays a recording again in real time on the record, "REPETICION" and `nombre` on the
// scoreboard; P pauses, ESC ends it. Neither records nor levels reached change.
// 0; 1 for a null pointer; ESTADO_REPETICION_MALA when the game came apart from the
// recording (reported).
int reproduce_partida(datos_juego *datos, const struct repeticion *r, const char *nombre);
// The steps of play without its frame loop, for a player that drives the game tick by
// tick without a screen (the level tool's headless player).
void inicializa_partida(datos_juego *datos); // three lives, no points
void prepara_saque(datos_juego *datos);      // ball and paddle at the serve position
void actualiza_juego(datos_juego *datos);    // one tick: ball, loss test, paddle
// Under the aiming rules, while the ball waits to be launched: it rides on the paddle and
// "ESPACIO: lanzar" shows under the playfield.
bool bola_en_raqueta(const datos_juego *datos);

// ---- Pause and the end of a game -------------------------------------------------------------
// The game on the screen whole again, with the pause or the message over it when one shows:
// the redrawing of play after a change of mode (contexto: the datos_juego).
void redibuja_partida(void *contexto);
// For the length of a game, a loss of the window's keyboard focus asks for a pause.
void vigila_foco();
void deja_de_vigilar_foco();
// 1 when the player asked for a pause: a press of P in the last reading of
// recoge_entrada_usuario, or the focus lost since the last call.
int pausa_pedida(datos_juego *datos);
// "PAUSA" and how to go on over the playfield until P or ENTER resumes; ESC adds
// JUEGO_ABANDONO, F1 shows the help and comes back to the pause, S turns the sound over
// (shown at once on the scoreboard). The ticks of the pause are dropped and a serve
// waits from its end (*segundo_saque); the panel's area is marked for repainting.
void pausa_partida(datos_juego *datos, int32_t *segundo_saque);
// ESC in play: "¿Terminar la partida?" on the pause's panel, as a pause. A second ESC
// leaves the game as deja_con_escape does (true then); P or ENTER goes on as after a
// pause; F1 and S act as in the pause; a close request adds JUEGO_ABANDONO.
bool pregunta_si_terminar(datos_juego *datos, int32_t *segundo_saque);
// 1 when the player asked for the help: a press of F1 in the last reading of
// recoge_entrada_usuario, in a game not being left.
int ayuda_pedida(datos_juego *datos);
// The help screen in the middle of a game, which stands still as in a pause and goes on
// as after one; the whole playfield is marked for repainting. A close request adds
// JUEGO_ABANDONO.
void ayuda_en_partida(datos_juego *datos, int32_t *segundo_saque);
// "FIN DE LA PARTIDA" and "Puntos: N" over the playfield, for about two seconds or
// until SPACE, ENTER or ESC.
void muestra_fin_de_partida(datos_juego *datos);
// The same with "¡ENHORABUENA!", for a game whose last level was cleared.
void muestra_victoria(datos_juego *datos);
// "NIVEL SUPERADO" over what the screen shows, for about a second and a half or until
// SPACE or ENTER. 1 when the player left instead (ESC, or a close request), else 0.
int muestra_nivel_superado();
// "NO HAY NINGUN NIVEL" over an empty playfield, as long as "FIN DE LA PARTIDA", for a
// game that found no level at all.
void muestra_sin_niveles();

// ---- Help screen ------------------------------------------------------------------------------
// "AYUDA" and every key with what it does, over the whole screen, until F1, ESC or ENTER
// is pressed or the program is asked to close. The caller draws its own screen again.
void muestra_pantalla_ayuda();

// ---- Playfield drawing
// ------------------------------------------------------------------------------ One frame:
// repaint, ball, paddle, the retrace (only a real one: none in a window), scoreboard, copy, and
// what was copied sent to the X server.
void dibuja_pantalla(datos_juego *datos);
// Paints the cells [col0, col1) x [fila0, fila1) of the brick map into the back buffer.
void dibuja_ladrillos(datos_juego *datos, int col0, int fila0, int col1, int fila1);
// Draws the scoreboard's texts ("Puntos:", the score, " Vidas:", the lives, " Nivel:", the
// level); a text already on destino, unchanged and not drawn over since, is left as it is.
void dibuja_marcador(BITMAP *destino, datos_juego *datos);
// Two more scoreboard lines under the level, as a replay shows "REPETICION" and the
// player's name; null for none. Drawn from the next frame on.
void fija_rotulo_marcador(const char *linea1, const char *linea2);
// "ESPACIO: lanzar" under the playfield while bola_en_raqueta, wiped once it is not; drawn
// as the scoreboard's texts are, only when it changes.
void dibuja_aviso_lanzar(BITMAP *destino, datos_juego *datos);
// Anything that draws on the screen during a game over part of the scoreboard calls this
// with the screen rectangle it drew, so that the next frame draws those texts again.
void marcador_tapado(int x, int y, int ancho, int alto);
// Fills destino with the frame grey; the scoreboard is drawn whole in the next frame.
void dibuja_marco_pantalla(BITMAP *destino);
// Repaints the cells of the zones of lista_repintado from the brick map, each cell once
// however many zones hold it, passes them on to lista_volcado as the rectangles they
// make up (top to bottom) and empties lista_repintado.
void repinta_zonas(datos_juego *datos);
// Copies every zone of lista_volcado to destino at the layout's scale, the union of the
// zones once whatever their number; empties it.
void vuelca_zonas(BITMAP *destino, datos_juego *datos);
