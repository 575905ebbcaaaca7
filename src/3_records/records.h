// records.h -- the table of best scores, its file beside the executable, and
// the records screen with name entry.
#pragma once

#include <allegro.h>
#include <cstdint>

constexpr int NUM_RECORDS = 8;
constexpr int LONG_NOMBRE = 24; // characters of a name
// Bytes of a name buffer: 24 characters of up to four bytes each in UTF-8, and the zero.
constexpr int TAM_NOMBRE = 4 * LONG_NOMBRE + 1;

// The built-in table's scores, for a first start or a missing entry.
constexpr int32_t TABLA_INICIAL[NUM_RECORDS] = {666, 512, 440, 256, 192, 128, 64, 24};

extern int32_t records_puntos[NUM_RECORDS];          // best first
extern char records_nombres[NUM_RECORDS][TAM_NOMBRE];
// Whether each entry's game was played under the aiming rules ("con efecto"), shown by a
// mark beside its name; the file's key reglasN, "con_efecto" or missing for the classic.
extern bool records_con_efecto[NUM_RECORDS];

// Load from fichero_records (defaults for missing keys) and save the table's keys,
// merged with the file on disk: true when the file now holds the table in memory.
// Both switch to the records file only for their own duration.
// Before the load, temporaries a killed copy left beside the file are removed. The save
// reads the file again under a lock the other copies take too, and merges: the file's
// entries, what this run added since, and every record this run won that the file lacks.
void carga_records();
bool guarda_records();
// Saves as guarda_records, the record in the slot (0-7) being one won in this run:
// every later save puts it back when the file lacks it.
void guarda_record_nuevo(int posicion);

extern char nombre_nuevo[TAM_NOMBRE]; // the name typed last in this run
// Whether the name entry shows nombre_nuevo selected, the name offered: the first letter
// typed replaces it, ENTER keeps it. Set by inserta_record, cleared by the first edit.
extern bool nombre_seleccionado;

// Inserts the score (of a game under the aiming rules when con_efecto) when it wins a place,
// uncovers the table and lets the player dismiss it (SPACE, ENTER, ESC, or a click anywhere but on
// a game to watch) or type the record's name (keys only: the name offered is shown selected, the
// first letter typed replaces it), after ENTER showing the new row on a band for two seconds or
// until a key or a click; without a new record, Up and Down pick an entry whose game can be watched
// and ENTER (or a click on it) plays it again. Returns with the presses and clicks made so far
// dropped, so the menu does not read the closing key or click as its own: the slot the score won
// (its name is nombre_nuevo then), or -1.
int muestra_records(int32_t puntos, bool con_efecto = false);
// The table as muestra_records shows it with no score to place: the menu's RECORDS,
// which takes none even where a 0 would beat the stored scores.
void consulta_records();

// Watching a record's game, which the game provides: whether slot 0-7 has a game to
// watch, and playing it (the screen is the game's until it returns). Null for none.
void fija_reproductor_records(bool (*tiene_partida)(int posicion),
                              void (*reproduce)(int posicion));
// Draws the name box of the won slot (0-7) onto the table bitmap or the screen.
void dibuja_caja_nombre(BITMAP *destino, int posicion);

// Steps of the records screen, exposed for its tests.
// The scale of the records screen's letters, rows and box on a screen of that size: the
// playfield's (1 at 320 x 200 and 300 x 200, 2 at 640 x 480 and 800 x 600, ...), so that
// the table grows with the screen as the game does.
int aumento_records(int ancho, int alto);
// The distance from one row to the next in screen pixels: 16 at that scale.
int alto_fila_records(int ancho, int alto);
// Inserts the score below every stored score it does not beat, with nombre_nuevo
// as its name, which is then shown selected, and con_efecto as its rule set; returns the
// won slot, or -1 (table unchanged) when it wins none.
int inserta_record(int32_t puntos, bool con_efecto = false);
// Draws the whole screen (background, titles, rows, name box of the won slot or
// none for -1, the row picked to be watched in yellow, -1 none, the row just named
// on a band, -1 none) into a bitmap of the screen's size.
void dibuja_tabla_records(BITMAP *tabla, int posicion, int elegida = -1, int destacada = -1);
// The slot to pick after `elegida` (-1 none) going down (paso 1) or up (-1), among
// those with a game to watch; -1 when none has one.
int siguiente_record_visible(int elegida, int paso);
// How a key left the name entry.
enum fin_nombre {
    FIN_NOMBRE_NO = 0,       // the entry goes on
    FIN_NOMBRE_ACEPTADO = 1, // ENTER took the name
    FIN_NOMBRE_DESHECHO = 2, // ESC put back the name offered
};
// Applies one key to nombre_nuevo: `caracter` the Unicode value and `codigo` the
// scancode, as ureadkey() gives them. Letters from space to '~' and the Latin-1 ones
// from 0xA1 to 0xFF are added while the name has fewer than 24 characters; a space is
// dropped at the start of a name. BACKSPACE removes the last character. While the
// name offered is still selected, the first letter replaces it and BACKSPACE empties
// it. ENTER on a name accepts it without its trailing spaces; ESC, when the slot
// already has a name, puts that name back. A fin_nombre.
int procesa_tecla_nombre(int caracter, int codigo, int posicion);
// Reads one key from the key buffer and applies it; a fin_nombre.
int atiende_tecla_nombre(int posicion);
// dibuja_caja_nombre for a screen of ancho x alto.
void _dibuja_caja_nombre(BITMAP *destino, int posicion, int ancho, int alto);
