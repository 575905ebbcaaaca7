// records.h -- the table of best scores, its file beside the executable, and
// the records screen with name entry.
#pragma once

#include <allegro.h>
#include <cstdint>

constexpr int NUM_RECORDS = 8;
constexpr int LONG_NOMBRE = 24;

extern int32_t records_puntos[NUM_RECORDS];          // best first
extern char records_nombres[NUM_RECORDS][LONG_NOMBRE + 1];

// Load from fichero_records (defaults for missing keys) and save all sixteen keys.
// Both switch to the records file only for their own duration.
void carga_records();
void guarda_records();

extern char nombre_nuevo[LONG_NOMBRE + 1]; // the name typed last in this run

// Inserts the score when it wins a place, uncovers the table and lets the player
// dismiss it or type the record's name. Returns once SPACE, ENTER and ESC are
// released, so the menu does not read the closing key as its own.
void muestra_records(int32_t puntos);
// Draws the name box of the won slot (0-7) onto the table bitmap or the screen.
void dibuja_caja_nombre(BITMAP *destino, int posicion);

// Steps of the records screen, exposed for its tests.
// Inserts the score below every stored score it does not beat, with nombre_nuevo
// as its name; returns the won slot, or -1 (table unchanged) when it wins none.
int inserta_record(int32_t puntos);
// Draws the whole screen (background, titles, rows, name box of the won slot or
// none for -1) into a bitmap of the screen's size.
void dibuja_tabla_records(BITMAP *tabla, int posicion);
// Applies one readkey() value to nombre_nuevo; 1 when it ends the entry
// (ENTER on a name, ESC when the slot already has one), else 0.
int procesa_tecla_nombre(int tecla, int posicion);
// dibuja_caja_nombre for a screen of ancho x alto.
void _dibuja_caja_nombre(BITMAP *destino, int posicion, int ancho, int alto);
