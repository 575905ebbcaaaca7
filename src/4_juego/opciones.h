// opciones.h -- the player's options that the game plays by: the rule set and the ball's
// speed at the serve, and the options screen that changes them with the sound and the screen.
#pragma once

#include <allegro.h>
#include <cstdint>

// ---- The player's options --------------------------------------------------------------
// The rule set a game is played under; quimbelo.cfg key `reglas`.
enum reglas_juego : uint8_t { REGLAS_CLASICAS = 0, REGLAS_CON_EFECTO = 1 };
extern reglas_juego reglas_elegidas; // the player's choice, for the games to come

// The ball's speed at the serve: normal is one pixel a tick; slow and fast a quarter less
// and more. The bounces speed it up from there as ever, to the same bound.
enum velocidad_saque : uint8_t { SAQUE_LENTO, SAQUE_NORMAL, SAQUE_RAPIDO };
constexpr int NUM_VELOCIDADES_SAQUE = 3;
extern velocidad_saque saque_elegido; // the player's choice, for the games to come
constexpr const char *CLAVE_VELOCIDAD_SAQUE = "velocidad_saque"; // lenta, normal, rapida
// 16.16 pixels per tick; normal for a value that is none.
fixed velocidad_de_saque(velocidad_saque v);
// The stored word of a speed, and back (false for a text that is none, in any case).
const char *nombre_de_saque(velocidad_saque v);
bool saque_de_nombre(const char *nombre, velocidad_saque *v);
// velocidad_saque from the configuration (normal when missing or unknown), and into it
// when the player changed it. The program's configuration must be the current one.
void lee_opciones();
void guarda_opciones();
// "OPCIONES": the rules, the sound and its volume, the screen and the serve's speed, each
// changed at once with Left and Right or a click on its value (the screen is opened
// then and there), until ESC, F2 or ENTER on VOLVER. The caller draws its own screen
// again. A close request ends it.
void muestra_opciones();
