// frame.h -- the program frame: start-up and shutdown, the program flags word,
// the game clock, the command line, the configuration file and the help report.
#pragma once

#include <atomic>
#include <cstdint>

// ---- Program flags word -----------------------------------------------------
// Seven independent bits, changed only on the main thread.
constexpr int32_t EST_AYUDA           = 0x01; // help run requested (-h)
constexpr int32_t EST_LOG_ACTIVO      = 0x02; // log running
constexpr int32_t EST_MODO_GRAFICO    = 0x04; // a graphics mode is active
constexpr int32_t EST_FICHERO_LOG     = 0x08; // nombre_fichero_log names the log file in use
constexpr int32_t EST_LOG_DESACTIVADO = 0x10; // log file turned off by the name "NULL"
constexpr int32_t EST_GOLPE_RAQUETA   = 0x20; // a probe of the ball found the paddle
constexpr int32_t EST_CAMBIO_MODO     = 0x40; // the player is to choose the graphics mode

extern int32_t estado_programa;

inline void activa_bit_programa(int32_t bit) { estado_programa |= bit; }
inline void desactiva_bit_programa(int32_t bit) { estado_programa &= ~bit; }
inline bool bit_programa(int32_t bit) { return (estado_programa & bit) != 0; }

// ---- Game clock ---------------------------------------------------------------
// Fed by the library's timer thread; the game loop takes them with atomic operations.
extern std::atomic<int32_t> ticks_juego; // +1 a hundred times a second
extern std::atomic<int32_t> segundos;    // +1 once a second

void cuenta_ticks();    // timer callback: ticks_juego + 1, nothing else
void cuenta_segundos(); // timer callback: segundos + 1, nothing else

// ---- Start-up and shutdown ------------------------------------------------------
// Exit status when the library itself cannot start (no display, for instance):
// a message goes to standard error and nothing else runs.
constexpr int ESTADO_SIN_LIBRERIA = 11;
// Exit status after an error-queue overflow.
constexpr int ESTADO_DESBORDE = 10;

// Fixed start-up sequence. Returns 0 when complete, otherwise the code of the
// failing step (command line 1-4, graphics mode 1-5, log 1-2), or
// ESTADO_SIN_LIBRERIA. Every call that returned anything but ESTADO_SIN_LIBRERIA
// must be followed by finaliza_programa().
int inicializa_programa(int argc, char **argv);

// Fixed shutdown sequence; safe after a partial start-up and when re-entered
// from an error-queue overflow.
void finaliza_programa();

// ---- Command line and configuration -----------------------------------------------
constexpr int TAM_RUTA = 1024;
extern char ruta_programa[TAM_RUTA];       // absolute path of the executable
extern char directorio_programa[TAM_RUTA]; // its directory, ending in a separator
extern char fichero_records[TAM_RUTA];     // the executable's path with extension "rec"

constexpr const char *SECCION_CONFIG = "Proyecto_Quimbelo";
constexpr const char *CLAVE_FICHERO_LOG = "fichero_log"; // a path, or "NULL"

// Fixes the executable's paths and reads the options. Returns 0, 1 for a log
// option without a name, the non-zero code of comprueba_validez_fichero_log
// (2 file already in use, 3 file cannot be opened; 3 also for a name over
// TAM_RUTA), or 4 when the executable's paths do not fit TAM_RUTA.
int decodifica_linea_de_comandos(int argc, char **argv);

// Makes quimbelo.cfg beside the executable the current configuration for the rest
// of the run and takes the configured log file. Sets EST_CAMBIO_MODO when the
// file does not exist.
void lee_configuracion();

// The library's configuration code handles only well-formed UTF-8 safely: its
// reader spins forever on some other byte runs (FE or FD then six A5 bytes), and
// writing malformed text back corrupts its heap.
// Before a configuration-format file is opened, a file that is not well-formed
// UTF-8 is moved aside to "<ruta>.danado" and the move is reported as `funcion`'s. 0 the file is absent or readable;
// 1 it was damaged and moved aside; 2 it is damaged and could not be moved.
int aparta_fichero_danado(const char *funcion, const char *ruta);

// ---- Help and version report -----------------------------------------------------------
// A non-zero low byte sends the report through lprintf, zero through allegro_message.
void muestra_version(int por_log);
// In a help run: the version report and the option list, through allegro_message.
void muestra_ayuda();
