// records.h -- the table of best scores, its file beside the executable, and
// the records screen with name entry.
#pragma once

#include <allegro.h>
#include <cstdint>

constexpr int NUM_RECORDS = 8;
constexpr int LONG_NOMBRE = 24; // characters of a name
// Bytes of a name buffer: 24 characters of up to four bytes each in UTF-8, and the zero.
constexpr int TAM_NOMBRE = 4 * LONG_NOMBRE + 1;

extern int32_t records_puntos[NUM_RECORDS];          // best first
extern char records_nombres[NUM_RECORDS][TAM_NOMBRE];

// Load from fichero_records (defaults for missing keys) and save all sixteen keys.
// Both switch to the records file only for their own duration.
// Before the load, temporaries a killed copy left beside the file are removed. The save
// reads the file again under a lock the other copies take too, and merges: the file's
// entries, what this run added since, and every record this run won that the file lacks.
void carga_records();
void guarda_records();
// Saves as guarda_records, the record in the slot (0-7) being one won in this run:
// every later save puts it back when the file lacks it.
void guarda_record_nuevo(int posicion);

extern char nombre_nuevo[TAM_NOMBRE]; // the name typed last in this run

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
// Applies one key to nombre_nuevo: `caracter` the Unicode value and `codigo` the
// scancode, as ureadkey() gives them. Letters from space to '~' and the Latin-1 ones
// from 0xA1 to 0xFF are added while the name has fewer than 24 characters; a space is
// dropped at the start of a name. BACKSPACE removes the last character. ENTER on a
// name accepts it without its trailing spaces; ESC, when the slot already has a name,
// puts that name back. 1 when the entry ends, else 0.
int procesa_tecla_nombre(int caracter, int codigo, int posicion);
// Reads one key from the key buffer and applies it; 1 when the entry ends.
int atiende_tecla_nombre(int posicion);
// dibuja_caja_nombre for a screen of ancho x alto.
void _dibuja_caja_nombre(BITMAP *destino, int posicion, int ancho, int alto);
