// juego.h -- the game layer's one header for the program above it: the main menu, and
// the subject headers of the game record and its loop, the ball and the paddle, the
// levels and the recordings.
#pragma once

#include "niveles.h"
#include "partida.h"
#include "pelota_raqueta.h"
#include "repeticion.h"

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
