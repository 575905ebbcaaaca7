// repeticion.h -- recordings: a game's file, the recording of the game in play and its
// replay, and the games kept with the records.
#pragma once

#include "partida.h"

#include <allegro.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- Recordings
// ---------------------------------------------------------------------------------- A game is a
// function of its serve angles and of what each frame of play read: the ticks it ran and the input
// fields of the record. A recording holds exactly that. File: magic "QRP\x1a", version, sizes, the
// record's name and score, the serve angles, the frames, and a CRC-32 of all that comes before it;
// little-endian. Version 1 holds a classic game served at normal speed; version 2 adds the rule set
// and the serve's speed (flags). Each game is written in the lowest that holds it, so that such a
// game's file is what the builds before read.
constexpr int VERSION_REPETICION = 2; // the newest read
constexpr int VERSION_REPETICION_CLASICA = 1;

// What happened in a frame besides its input (fotograma_grabado::sucesos).
constexpr uint8_t SUCESO_FIN_NIVEL = 0x01; // F10 ended the level
constexpr uint8_t SUCESO_ABANDONO  = 0x02; // the game was left (ESC, in the pause too, or closed)
constexpr uint8_t SUCESO_ESCAPE    = 0x04; // the reading logged the ESC line
constexpr uint8_t SUCESO_SAQUE     = 0x08; // the waiting ball was served
constexpr uint8_t SUCESOS_VALIDOS  = 0x0F;

// One frame of play: every one of its ticks ran on this input.
struct fotograma_grabado {
    int32_t ticks = 0;   // 1 or more
    int8_t mov_x = 0;    // the record's mov_x
    int16_t raton = 0;   // the record's raqueta_raton in whole pixels; 0 RATON_SUELTO
    uint8_t sucesos = 0; // SUCESO_*
};

struct repeticion {
    bool completa = false;        // the game's end is in it; else it stops where the game did
    bool deja_entre_niveles = false; // the player left at the message after a cleared level
    int nivel_inicial = 1;        // 1 to ULTIMO_NIVEL
    velocidad_saque saque = SAQUE_NORMAL; // the ball's speed at each serve
    reglas_juego reglas = REGLAS_CLASICAS; // what the game was played under
    int32_t puntos = 0;           // the score the game ended with
    std::string nombre;           // the record's holder; empty for a game that is none
    std::vector<uint8_t> saques;  // each serve's angle minus 32: 0 to 63
    std::vector<fotograma_grabado> fotogramas;
};

// Results of decodifica_repeticion.
enum resultado_repeticion : int {
    REPETICION_BIEN = 0,
    REPETICION_CORTA = 1,     // shorter than what it declares, or than a header
    REPETICION_AJENA = 2,     // no magic: not a recording of this game
    REPETICION_VERSION = 3,   // a version this game does not read
    REPETICION_SOBRANTE = 4,  // bytes after what it declares
    REPETICION_DANADA = 5,    // CRC does not match
    REPETICION_IMPOSIBLE = 6, // well sealed, but holds values no game makes
};
// Largest recording file read: about ten hours of play at a hundred frames a second.
constexpr size_t TAM_MAXIMO_REPETICION = 16u << 20;

// Checks and decodes a whole file's bytes into *r. REPETICION_BIEN, or the first fault
// found (*r then unspecified); *version gets the file's version when it has a header.
resultado_repeticion decodifica_repeticion(const std::string &bytes, repeticion *r,
                                           int *version);
// Reads and checks a recording file (path in the library's encoding). 0; or
// ESTADO_REPETICION_MALA with "<funcion>: la repeticion '<ruta>' <motivo>" queued.
int lee_repeticion(const char *funcion, const char *ruta, repeticion *r);
// Replaces the file whole, as the player's other files are; 0 or -1 (reported; silent
// where the player's files cannot be kept at all, ficheros_sin_sitio).
int guarda_repeticion(const char *funcion, const char *ruta, const repeticion &r);
// A recording that could not be written or moved, reported for the recordings as a whole:
// "<funcion>: no se pudieron guardar las repeticiones en <carpeta>: <causa>", once for
// each folder and cause whatever the file and the function.
void avisa_fallo_repeticiones(const char *funcion, const char *ruta, int error);
// The path of a recording file named `nombre` in repeticiones/ beside the records file;
// false when it does not fit.
bool ruta_repeticion(char *ruta, int tam, const char *nombre);

// The game in progress as it is recorded; only bucle_juego records.
void empieza_grabacion(int nivel_inicial, velocidad_saque saque = SAQUE_NORMAL,
                       reglas_juego reglas = REGLAS_CLASICAS);
bool grabando();
void graba_saque(fixed angulo);
void graba_fotograma(const datos_juego *datos, int32_t ticks, uint8_t sucesos);
void graba_abandono_entre_niveles(); // the game ends at the message after a cleared level
// Writes what is recorded so far into repeticiones/ultima.qrp.
void guarda_grabacion();
// Ends the recording with the game's score, writes it and hands it over.
repeticion termina_grabacion(int32_t puntos);

// How the replay in progress goes, beside its place in the recording.
struct marcha_reproduccion {
    fotograma_grabado pendiente{};   // taken from the recording, waiting for its ticks
    bool hay_pendiente = false;
    bool interrumpida = false;       // the viewer ended it
    bool desviada = false;           // the game came apart from the recording (reported)
    bool agotada = false;            // an unfinished recording ran out
    bool deja_entre_niveles = false; // the recorded player left at the message after a level
};
// The replay's record keeps both: empieza_reproduccion starts it afresh, and after
// termina_reproduccion its account stays to be read until the next replay.
marcha_reproduccion &marcha_de_la_reproduccion();

// A recording being played: the serves and frames are taken from it in order.
void empieza_reproduccion(const repeticion *r);
bool reproduciendo();
// The next serve angle (16.16); false when the recording has no more.
bool toma_saque_reproducido(fixed *angulo);
// The next frame; false when the recording has no more.
bool toma_fotograma_reproducido(fotograma_grabado *f);
size_t fotogramas_por_reproducir();
void termina_reproduccion();

// ---- Recordings of the records ---------------------------------------------------------------
// repeticiones/record1.qrp ... record8.qrp hold the games of the table's entries, each
// found by the score and name in it. Puts each recording at its entry's number after the
// table changed, `nueva` (null for none) being the game that just won a place: each file
// is renamed into its entry's place once what that place held has moved on (a ring of
// them goes round through repeticiones/reserva.qrp), so that a kill at any moment leaves
// every game in some file. One that cannot move stays where it is, and is still offered
// for its entry. With quita_sobrantes (only once the records file holds the table),
// removes those no entry uses, damaged ones included (logged); one of another version
// of the format is never touched. All under the lock on repeticiones/: without it (another
// copy holds it), nothing is moved. A file that is not its entry's is never watched.
void asocia_repeticiones_records(const repeticion *nueva, bool quita_sobrantes);
// At start, before the first asocia_repeticiones_records: removes the temporaries
// "*.qrp.nuevo-XXXXXX" that a kill left in repeticiones/, under the lock.
void limpia_repeticiones();
// Lets the records screen play a record's game again on this record (null: none).
void permite_ver_records(datos_juego *datos);
// --repeticion: the file is read and checked at once (0 or ESTADO_REPETICION_MALA,
// reported); after start-up mira_repeticion_pedida() plays it (0, 2 no game record,
// or the result of reproduce_partida).
int pide_repeticion(const char *ruta);
bool hay_repeticion_pedida();
int mira_repeticion_pedida();
