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
// dismiss it or type the record's name.
void muestra_records(int32_t puntos);
void dibuja_caja_nombre(BITMAP *destino, int posicion);
