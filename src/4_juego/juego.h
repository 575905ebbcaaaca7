// juego.h -- the game itself: the game record and the keyboard, the main menu,
// the game and level loops, the ball, the paddle, brick removal, level maps and the
// drawing of a frame of play.
#pragma once

#include "pantalla.h"
#include "plataforma.h"
#include "records.h"

#include <allegro.h>
#include <cstdint>
#include <string>
#include <vector>

// ---- Game record --------------------------------------------------------------------
// Game flags in datos_juego::estado.
constexpr uint32_t JUEGO_SALIR          = 0x001; // leave the menu and the program
constexpr uint32_t JUEGO_SAQUE          = 0x010; // the ball waits to be served
constexpr uint32_t JUEGO_FIN_NIVEL      = 0x020; // level finished (or skipped with F10)
constexpr uint32_t JUEGO_FIN_PARTIDA    = 0x040; // no life left
constexpr uint32_t JUEGO_PELOTA_PERDIDA = 0x080; // the ball left the playfield at the bottom
constexpr uint32_t JUEGO_ABANDONO       = 0x100; // leave the game (ESC, or levels run out)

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
// Takes a reading of the mouse into raton_x, raton_y and raton, after mov_x is read.
// Whichever moved last leads the paddle: an arrow held gives it back to the arrows
// (raqueta_raton RATON_SUELTO), and then a horizontal move of the pointer with no arrow
// held hands it to the mouse (raqueta_raton the centre under the pointer). A pointer
// that does not move changes nothing.
void aplica_raton(datos_juego *datos, const lectura_raton &raton);
// Moves the presses recorded since the last reading into pulsadas (called by
// recoge_entrada_usuario); presses of other keys are dropped.
void recoge_pulsaciones(datos_juego *datos);

// ---- Main menu ------------------------------------------------------------------------------
extern int opcion_menu; // 0 play, 1 records, 2 leave; kept for the whole run
extern int nivel_menu;  // the level JUGAR starts at, 1 or one the player has reached
// Key of quimbelo.cfg (the program's section): the highest level reached by clearing
// the one before it.
constexpr const char *CLAVE_NIVEL_ALCANZADO = "nivel_alcanzado";
// The stored nivel_alcanzado, clamped to the levels there are (1 when missing or unusable).
int lee_nivel_alcanzado();
// The menu loop. 0 the player left; 2 the game record could not be made;
// otherwise the non-zero result of bucle_juego.
int juego();
void dibuja_menu();

// ---- Game and level loops ------------------------------------------------------------------------
// One game from level `primer_nivel` (1 is mapa00.pcx), level after level, recorded
// into repeticiones/ultima.qrp, then the records screen. 0, or 1 for a null record.
int bucle_juego(datos_juego *datos, int primer_nivel = 1);
// Plays a recording again in real time on the record, "REPETICION" and `nombre` on the
// scoreboard; P pauses, ESC ends it. Neither records nor levels reached change.
// 0; 1 for a null pointer; ESTADO_REPETICION_MALA when the game came apart from the
// recording (reported).
int reproduce_partida(datos_juego *datos, const struct repeticion *r, const char *nombre);
void inicializa_partida(datos_juego *datos); // three lives, no points
void prepara_saque(datos_juego *datos);      // ball and paddle at the serve position
void juega_nivel(datos_juego *datos);        // the frame loop of one level
void actualiza_juego(datos_juego *datos);    // one tick: ball, loss test, paddle

// ---- Pause and the end of a game -------------------------------------------------------------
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

// ---- Ball ------------------------------------------------------------------------------
// Results of comprueba_posicion.
constexpr int POS_LIBRE = 0;
constexpr int POS_PARED_DERECHA = 1;
constexpr int POS_PARED_IZQUIERDA = 2;
constexpr int POS_TECHO = 3;
constexpr int POS_RAQUETA = 4;
constexpr int POS_LADRILLO = 6;

// Every bounce adds 1/128 pixel per tick to the speed, up to this bound (16.16):
// 32 pixels per tick crosses the field 16 times a second, far beyond play, and a
// tick at it, one probe per pixel, still costs well under a hundredth of the tick.
constexpr fixed VELOCIDAD_MAXIMA = 32 << 16;

void mueve_pelota(datos_juego *datos);
// Probes the ring around the ball's next position and reflects the step.
// Returns 1 only when solo_comprobar is set and something was found.
int busca_colision(fixed *dx, fixed *dy, datos_juego *datos, int solo_comprobar);
int comprueba_posicion(datos_juego *datos, fixed dx, fixed dy);
// After a paddle contact: reduces angulo to one turn and turns it by 8 units
// with the paddle's direction (direccion_raqueta: right turns it left), keeping it off
// the vertical and the horizontal.
void dirige_pelota(datos_juego *datos);

// ---- Paddle and ball loss --------------------------------------------------------------------
void comprueba_pelota_perdida(datos_juego *datos);
// A press of Left or Right too short to be seen held (toques_x) as an arrow held for one
// tick: with no arrow held, takes one (Left first) into mov_x and the paddle from the
// mouse, and returns true; the frame is then that one tick, so that the tap is one
// tick's step and a recording, which keeps mov_x, replays it. An arrow held takes its
// own press instead, true too for the first frame of that press, so that a press caught
// held and let go at once moves the paddle one tick's step however late the frame.
bool toma_toque_de_flecha(datos_juego *datos);
// Moves the paddle by paso_raqueta, never into the ball, within the playfield.
void mueve_raqueta(datos_juego *datos);
// This tick's paddle step (16.16): mov_x's under the arrows; under the mouse, the way to
// raqueta_raton, at most VELOCIDAD_RATON long.
fixed paso_raqueta(const datos_juego *datos);
// Which way the player moves the paddle: -1 left, +1 right, 0 neither. A contact with
// the ball steers it by this, the same with the mouse as with the arrows.
int direccion_raqueta(const datos_juego *datos);
// The paddle centre (16.16) under a pointer at screen column x: the playfield pixel
// there, kept within the paddle's limits.
fixed centro_bajo_puntero(const datos_juego *datos, int x);
// 1 when moving the paddle by `paso` would push it into the ball, else 0.
int colision_pelota_raqueta(datos_juego *datos, fixed paso);

// ---- Brick removal ------------------------------------------------------------------------------
// Removes the edge-connected region of `color` at cell (x, y); -1 takes the
// cell's own value and then tests whether the level is finished.
void elimina_ladrillo(datos_juego *datos, int x, int y, int color);
void comprueba_si_quedan_ladrillos(datos_juego *datos);
// Clears the edge-connected region of `color` (not 0) at cell (x, y) of an 8-bit map,
// depth first in the order the ball removes it (below, right, left, above), calling
// al_borrar after each cell is cleared. The number of cells cleared.
int borra_region_del_mapa(BITMAP *mapa, int x, int y, int color,
                          void (*al_borrar)(int x, int y, void *contexto), void *contexto);

// ---- Level maps ------------------------------------------------------------------------------------
constexpr int ULTIMO_NIVEL = 51; // level numbers run 1 (mapa00.pcx) to 51 (mapa50.pcx)
// Whether level `numero` (1 to ULTIMO_NIVEL) has its file in levels/.
bool existe_nivel(int numero);
// Loads level file *nivel into the record and advances the counter.
// 1 loaded, 0 not (the record keeps its map).
int carga_nivel(datos_juego *datos, int *nivel);
// A new 50 x 40 8-bit brick map from a PCX file, owned by the caller (free it with
// destroy_bitmap), or null. Runs comprueba_fichero_pcx first and loads with colour
// conversion off; a larger image is cropped to its top-left 50 x 40. Missing,
// unsafe, not 8-bit or too small files are only logged; a null path, a loader
// failure and no memory for the crop are also queued with eprintf.
BITMAP *carga_mapa_ladrillos(const char *ruta);
// Checks a PCX file's header and trailer before the library's loader sees it.
// 0 when it is safe to load; otherwise *motivo (when not null) points to a static
// text that completes "el fichero '<ruta>' ...", and the result says where it failed:
// 1 null path (also queued), 2 cannot be opened (or named), 3 not a regular file, 4 shorter
// than the 128-byte header plus the 769-byte palette trailer, 5 header unreadable,
// 6 not 8 bits per pixel in one plane, 7 a minimum coordinate above its maximum,
// 8 a side over 1024 pixels, 9 bytes_per_line not the width or the width plus 1,
// 10 no palette marker 0x0C where the trailer begins.
int comprueba_fichero_pcx(const char *ruta, const char **motivo);
// The fields of a PCX header that the checks above judge; ancho and alto as the
// minimum and maximum coordinates declare them.
struct cabecera_pcx {
    int bits, planos, ancho, alto, bytes_linea;
};
// Reads the 128-byte header of a regular file, never blocking: 0, or 1 when the file
// cannot be opened, is not regular or is shorter than a header.
int lee_cabecera_pcx(const char *ruta, cabecera_pcx *cabecera);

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
// Draws the scoreboard's texts ("Puntos:", the score, " Vidas:", the lives, " Nivel:", the
// level); a text already on destino, unchanged and not drawn over since, is left as it is.
void dibuja_marcador(BITMAP *destino, datos_juego *datos);
// Two more scoreboard lines under the level, as a replay shows "REPETICION" and the
// player's name; null for none. Drawn from the next frame on.
void fija_rotulo_marcador(const char *linea1, const char *linea2);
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

// ---- Recordings ----------------------------------------------------------------------------------
// A game is a function of its serve angles and of what each frame of play read: the
// ticks it ran and the input fields of the record. A recording holds exactly that.
// File: magic "QRP\x1a", version, sizes, the record's name and score, the serve angles,
// the frames, and a CRC-32 of all that comes before it; little-endian.
constexpr int VERSION_REPETICION = 1;
constexpr int ESTADO_REPETICION_MALA = 6; // exit status of --repeticion for a bad file

// What happened in a frame besides its input (fotograma_grabado::sucesos).
constexpr uint8_t SUCESO_FIN_NIVEL = 0x01; // F10 ended the level
constexpr uint8_t SUCESO_ABANDONO  = 0x02; // the game was left (ESC, in the pause too, or closed)
constexpr uint8_t SUCESO_ESCAPE    = 0x04; // the reading logged the ESC line
constexpr uint8_t SUCESO_SAQUE     = 0x08; // the waiting ball was served
constexpr uint8_t SUCESOS_VALIDOS  = 0x0F;

// One frame of play: every one of its ticks ran on this input.
struct fotograma_grabado {
    int32_t ticks = 0;   // 1 or more
    int8_t mov_x = 0;    // the record's mov_x
    int16_t raton = 0;   // the record's raqueta_raton in whole pixels; 0 RATON_SUELTO
    uint8_t sucesos = 0; // SUCESO_*
};

struct repeticion {
    bool completa = false;        // the game's end is in it; else it stops where the game did
    bool deja_entre_niveles = false; // the player left at the message after a cleared level
    int nivel_inicial = 1;        // 1 to ULTIMO_NIVEL
    int32_t puntos = 0;           // the score the game ended with
    std::string nombre;           // the record's holder; empty for a game that is none
    std::vector<uint8_t> saques;  // each serve's angle minus 32: 0 to 63
    std::vector<fotograma_grabado> fotogramas;
};

// Results of decodifica_repeticion.
constexpr int REPETICION_BIEN = 0;
constexpr int REPETICION_CORTA = 1;     // shorter than what it declares, or than a header
constexpr int REPETICION_AJENA = 2;     // no magic: not a recording of this game
constexpr int REPETICION_VERSION = 3;   // a version this game does not read
constexpr int REPETICION_SOBRANTE = 4;  // bytes after what it declares
constexpr int REPETICION_DANADA = 5;    // CRC does not match
constexpr int REPETICION_IMPOSIBLE = 6; // well sealed, but holds values no game makes
// Largest recording file read: about ten hours of play at a hundred frames a second.
constexpr size_t TAM_MAXIMO_REPETICION = 16u << 20;

std::string codifica_repeticion(const repeticion &r);
// Rewrites the last four bytes as the CRC-32 of all before them (nothing under four):
// the seal the writer puts on a file; the fuzzer seals its inputs to reach past it.
void sella_repeticion(std::string *bytes);
// Checks and decodes a whole file's bytes into *r. REPETICION_BIEN, or the first fault
// found (*r then unspecified); *version gets the file's version when it has a header.
int decodifica_repeticion(const std::string &bytes, repeticion *r, int *version);
// What a fault code means, to complete "la repeticion '<ruta>' ...".
const char *motivo_repeticion(int codigo);
// Reads and checks a recording file (path in the library's encoding). 0; or
// ESTADO_REPETICION_MALA with "<funcion>: la repeticion '<ruta>' <motivo>" queued.
int lee_repeticion(const char *funcion, const char *ruta, repeticion *r);
// Replaces the file whole, as the player's other files are; 0 or -1 (reported; silent
// where the player's files cannot be kept at all, ficheros_sin_sitio).
int guarda_repeticion(const char *funcion, const char *ruta, const repeticion &r);
// The path of a recording file named `nombre` in repeticiones/ beside the records file;
// false when it does not fit.
bool ruta_repeticion(char *ruta, int tam, const char *nombre);

// The game in progress as it is recorded; only bucle_juego records.
void empieza_grabacion(int nivel_inicial);
bool grabando();
void graba_saque(fixed angulo);
void graba_fotograma(const datos_juego *datos, int32_t ticks, uint8_t sucesos);
void graba_abandono_entre_niveles(); // the game ends at the message after a cleared level
// Writes what is recorded so far into repeticiones/ultima.qrp.
void guarda_grabacion();
// Ends the recording with the game's score, writes it and hands it over.
repeticion termina_grabacion(int32_t puntos);

// A recording being played: the serves and frames are taken from it in order.
void empieza_reproduccion(const repeticion *r);
bool reproduciendo();
// The next serve angle (16.16); false when the recording has no more.
bool toma_saque_reproducido(fixed *angulo);
// The next frame; false when the recording has no more.
bool toma_fotograma_reproducido(fotograma_grabado *f);
size_t fotogramas_por_reproducir();
void termina_reproduccion();

// ---- Recordings of the records ---------------------------------------------------------------
// repeticiones/record1.qrp ... record8.qrp hold the games of the table's entries, each
// found by the score and name in it. Puts each recording at its entry's number after the
// table changed, `nueva` (null for none) being the game that just won a place; with
// quita_sobrantes (only once the records file holds the table), removes those no entry
// uses, damaged ones included (logged). A file that is not its entry's is never watched.
void asocia_repeticiones_records(const repeticion *nueva, bool quita_sobrantes);
// Lets the records screen play a record's game again on this record (null: none).
void permite_ver_records(datos_juego *datos);
// --repeticion: the file is read and checked at once (0 or ESTADO_REPETICION_MALA,
// reported); after start-up mira_repeticion_pedida() plays it (0, 2 no game record,
// or the result of reproduce_partida).
int pide_repeticion(const char *ruta);
bool hay_repeticion_pedida();
int mira_repeticion_pedida();
