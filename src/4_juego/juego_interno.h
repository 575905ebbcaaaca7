// juego_interno.h -- what the game layer's own files define for themselves and its tests
// call directly; nothing outside the layer and its tests includes it.
#pragma once

#include "juego.h"

#include <allegro.h>
#include <string>

// ---- Game record and frame ----------------------------------------------------------
// Takes a reading of the mouse into raton_x, raton_y and raton, after mov_x is read.
// Whichever moved last leads the paddle: an arrow held gives it back to the arrows
// (raqueta_raton RATON_SUELTO), and then a horizontal move of the pointer with no arrow
// held hands it to the mouse (raqueta_raton the centre under the pointer). A pointer
// that does not move changes nothing.
void aplica_raton(datos_juego *datos, const lectura_raton &raton);
void juega_nivel(datos_juego *datos);        // the frame loop of one level
// The library's call, from its own thread, when the window loses the keyboard focus:
// the next pausa_pedida asks for one pause.
void al_perder_el_foco();
void dibujar_pelota(datos_juego *datos);
void dibujar_raqueta(datos_juego *datos);
// 1 when a cell of value `valor` needs a separating line toward (col, fila).
int es_borde_ladrillo(datos_juego *datos, int col, int fila, int valor);

// ---- Ball and paddle ------------------------------------------------------------------
// Results of comprueba_posicion: what a probe point touches.
enum lugar_sondeado : int {
    POS_LIBRE = 0,
    POS_PARED_DERECHA = 1,
    POS_PARED_IZQUIERDA = 2,
    POS_TECHO = 3,
    POS_RAQUETA = 4,
    POS_LADRILLO = 6,
};

// What busca_colision found: nothing, or something, and whether a probe found the paddle
// (the first contact, or the one of the step mirrored left-right), which steers the ball.
enum choque : int { CHOQUE_NINGUNO = 0, CHOQUE_OBSTACULO = 1, CHOQUE_RAQUETA = 2 };
// Probes the ring around the ball's next position and, unless solo_comprobar is set,
// reflects the step.
choque busca_colision(fixed *dx, fixed *dy, datos_juego *datos, int solo_comprobar);
lugar_sondeado comprueba_posicion(datos_juego *datos, fixed dx, fixed dy);
// After a paddle contact: reduces angulo to one turn and turns it by 8 units
// with the paddle's direction (direccion_raqueta: right turns it left), keeping it off
// the vertical and the horizontal.
void dirige_pelota(datos_juego *datos);
// Under the aiming rules, the angle a ball leaves the paddle at when its centre meets the
// paddle `desvio` (16.16) right of the paddle's centre: straight up at the centre, 3 degrees
// further per whole pixel, 60 degrees off vertical at the ends (20 pixels) and beyond.
fixed angulo_de_impacto(fixed desvio);
// After a paddle contact under the aiming rules: reduces angulo to one turn and, for a ball
// sent upward, sets it by where the ball met the paddle; the arrows play no part.
void apunta_pelota(datos_juego *datos);
// This tick's paddle step (16.16): mov_x's under the arrows; under the mouse, the way to
// raqueta_raton, at most VELOCIDAD_RATON long.
fixed paso_raqueta(const datos_juego *datos);
// 1 when moving the paddle by `paso` would push it into the ball, else 0.
int colision_pelota_raqueta(datos_juego *datos, fixed paso);

// ---- Bricks ---------------------------------------------------------------------------
void comprueba_si_quedan_ladrillos(datos_juego *datos);

// ---- Recordings -----------------------------------------------------------------------
std::string codifica_repeticion(const repeticion &r);
// Rewrites the last four bytes as the CRC-32 of all before them (nothing under four):
// the seal the writer puts on a file; the fuzzer seals its inputs to reach past it.
void sella_repeticion(std::string *bytes);
// What a fault code means, to complete "la repeticion '<ruta>' ...".
const char *motivo_repeticion(int codigo);
