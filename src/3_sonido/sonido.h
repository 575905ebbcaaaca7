// sonido.h -- the game's sound effects: made by its own code at start-up, played on the
// library's digital sound device, turned off and on by the player. Nothing here changes
// the game: no trace line during play, no use of rand, no effect on timing.
#pragma once

#include <allegro.h>

// ---- The sounds -------------------------------------------------------------------------
// One per event but the brick regions, which have a sound per size class.
constexpr int SONIDO_PARED = 0;            // the ball on a wall or the ceiling
constexpr int SONIDO_RAQUETA = 1;          // the ball on the paddle
constexpr int SONIDO_RAQUETA_DIRIGIDA = 2; // on the paddle while the player steers it
constexpr int SONIDO_PELOTA_PERDIDA = 3;
constexpr int SONIDO_NIVEL_SUPERADO = 4;   // jingle
constexpr int SONIDO_FIN_PARTIDA = 5;      // jingle
constexpr int SONIDO_MENU_MUEVE = 6;       // the menu's selection moved
constexpr int SONIDO_MENU_ELIGE = 7;       // an entry chosen
constexpr int SONIDO_VICTORIA = 8;         // jingle: the last level cleared
constexpr int NUM_SONIDOS = 9;

// Regions of 1, 2-3, 4-7, … cells: class k holds 2^k to 2^(k+1) - 1 cells, the last class
// everything larger. A full map holds 2000.
constexpr int CLASES_REGION = 11;
constexpr int FRECUENCIA_SONIDO = 44100; // Hz, of every generated sample
constexpr int MAX_MS_EFECTO = 300;       // longest effect
constexpr int MAX_MS_MELODIA = 1500;     // longest jingle

// The size class of a region of `celdas` cells (1 or more; less counts as 1).
int clase_region(int celdas);
// A new 16-bit mono SAMPLE at FRECUENCIA_SONIDO (the library's unsigned samples, silence
// 0x8000) for SONIDO_*, or for a region of `celdas` cells; null for an unknown sound or
// no memory. They need no sound device. The caller frees it with destroy_sample.
SAMPLE *genera_sonido(int sonido);
SAMPLE *genera_sonido_region(int celdas);

// ---- The device -------------------------------------------------------------------------
// Installs the library's digital sound (no MIDI) with a short buffer, generates every
// sound and takes the player's choice `sonido` (0 or 1, 1 when missing) from the current
// configuration, which must be the program's. Traces one line saying what came of it.
// Any failure (no device, a device in use, one that does not answer within 2 s) leaves
// the game silent and is only traced. A device that stops taking data later stops only
// the sound: the library's mixing runs on a thread of its own.
// Needs the timer. Pairs with finaliza_sonido().
void inicializa_sonido();
// Stores a changed choice into the configuration, frees the sounds and removes the
// library's sound, waiting a second at most for a device that does not answer (it is
// then left as it is, and allegro_exit does not try again). Safe without
// inicializa_sonido and when called twice.
void finaliza_sonido();
// Only stores a changed choice (on or off, the volume) into the current configuration
// (the program's): what an end that must not touch the device or the display keeps.
void guarda_eleccion_sonido();

// ---- Play -------------------------------------------------------------------------------
// Starts the sound mixed over whatever plays already; nothing when the player turned
// sound off or there is no device. Main thread only.
void suena(int sonido);
void suena_region(int celdas);
// The player's choice (on or off), whether or not a device plays it.
bool sonido_activo();
// Turns the choice over (the S key).
void cambia_sonido();

// ---- Volume -----------------------------------------------------------------------------
// The player's volume, in per cent of the full one, in steps of ten; quimbelo.cfg keeps
// it under `volumen` (100 when missing), read by inicializa_sonido and stored by
// finaliza_sonido when it changed. Every sound starts at it; one already playing keeps
// the volume it started at.
constexpr const char *CLAVE_VOLUMEN = "volumen";
constexpr int VOLUMEN_MAXIMO = 100;
constexpr int PASO_VOLUMEN = 10;
int volumen_sonido();
// Takes the nearest step within 0 to 100.
void fija_volumen(int por_ciento);
// The library's volume (0-255) a sound starts at: the player's volume of its 255.
int volumen_de_reproduccion();
