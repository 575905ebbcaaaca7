// pelota_raqueta.h -- the ball and the paddle: the ball's flight and bounces, the paddle's
// moves and the loss of the ball.
#pragma once

#include "partida.h"

#include <allegro.h>

// ---- Ball ------------------------------------------------------------------------------
// Every bounce adds 1/128 pixel per tick to the speed, up to this bound (16.16):
// 32 pixels per tick crosses the field 16 times a second, far beyond play, and a
// tick at it, one probe per pixel, still costs well under a hundredth of the tick.
constexpr fixed VELOCIDAD_MAXIMA = 32 << 16;

void mueve_pelota(datos_juego *datos);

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
// Which way the player moves the paddle: -1 left, +1 right, 0 neither. A contact with
// the ball steers it by this, the same with the mouse as with the arrows.
int direccion_raqueta(const datos_juego *datos);
// The paddle centre (16.16) under a pointer at screen column x: the playfield pixel
// there, kept within the paddle's limits.
fixed centro_bajo_puntero(const datos_juego *datos, int x);
