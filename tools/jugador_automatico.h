// jugador_automatico.h -- a headless player that runs the game's own simulation tick
// by tick and only ever sets mov_x, to the values the arrow keys give. The level tool
// measures a level's droughts with it, and the tests the shipped set.
#pragma once

#include "juego.h"

#include <cstdint>

struct resultado_nivel {
    bool superado = false; // the level's last brick fell within the three lives
    int32_t ticks = 0;     // ticks played, serve waits included
    int vidas = 0;         // lives left at the end
    int32_t puntos = 0;
    bool escapada = false; // the ball left the field through a wall or the ceiling
    bool atascada = false; // given up after TICKS_SEQUIA_MAXIMA ticks without a point
    fixed velocidad_maxima = 0; // the fastest the ball went
    int32_t sequia = 0;    // the most ticks in a row without a point, serve waits included
};

// How hard a level played: ticks to clear, and 20 000 more for every life lost.
constexpr int32_t TICKS_POR_VIDA_PERDIDA = 20000;
int32_t dificultad(const resultado_nivel &r);

// Ticks between taking the serve position and the ball starting: the game waits
// for the second 1 Hz tick, 100 to 200 ticks; the middle is used.
constexpr int TICKS_SAQUE = 150;

// Plays one level from its serve with three lives on `datos` (whose brick map is
// replaced by a copy of `mapa`) under the classic rules at the normal serve speed, as
// juega_nivel would at 100 ticks a second, stopping after `limite_ticks`, after
// TICKS_SEQUIA_MAXIMA ticks without a point (the ball is caught in some loop no player
// could break), and at the first lost ball when `sin_perder` (a level the player must
// clear without losing one). The serve angles come from the sequence of a program that
// never seeds, `saque_inicial` values into it, so a level plays the same wherever it sits
// in the set. Needs the erase lists and a screen bitmap (the serve paints the frame on it).
resultado_nivel juega_nivel_automatico(datos_juego *datos, BITMAP *mapa, int32_t limite_ticks,
                                       bool sin_perder = false, int saque_inicial = 0);
// Two minutes of play: longer without a point is a loop, not a hunt.
constexpr int32_t TICKS_SEQUIA_MAXIMA = 12000;

// A level's droughts: it is played from SAQUES_MEDIDOS places in the serve sequence,
// since one serve angle more or less sends the ball on another road through the bricks
// and a hunt for the last cells shows under some serves and not under others.
constexpr int SAQUES_MEDIDOS = 8;
// 15 seconds: the longest a shipped level may keep the player without a point.
constexpr int32_t SEQUIA_ADMITIDA = 1500;
struct medida_nivel {
    resultado_nivel partidas[SAQUES_MEDIDOS]; // play i starts i values into the sequence
    int32_t sequia = 0; // the longest drought of all the plays
    int peor = 0;       // the play it came from
};
// Half an hour of play per level is more than any level needs.
constexpr int32_t TICKS_LIMITE_NIVEL = 180000;
medida_nivel mide_nivel(datos_juego *datos, BITMAP *mapa,
                        int32_t limite_ticks = TICKS_LIMITE_NIVEL);

// For a program without the game's start-up: the erase lists, a memory bitmap standing
// in for the screen, and a game record to play on. Null when something is missing.
datos_juego *inicializa_jugador_automatico();
void finaliza_jugador_automatico(datos_juego *datos);

// The player's choice for the coming tick: -127, 0 or +127, as the keyboard gives.
int8_t decide_mov_x(datos_juego *datos);
