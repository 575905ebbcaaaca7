// diagnostico.h -- the two channels beside the game: the error queue shown at
// exit (eprintf) and the trace log with its log file (lprintf), and the version report.
#pragma once

#include "plataforma.h"

#include <cstdint>

// ---- Error queue ------------------------------------------------------------------
constexpr int MAX_MENSAJES = 10;
constexpr int TAM_MENSAJE = 256;

extern char cola_errores[MAX_MENSAJES][TAM_MENSAJE];
extern int32_t num_mensajes;

// Empties every slot and sets num_mensajes to 0, and gives the ground its channels to
// report through (the queue and the log).
void inicializa_cola_errores();

// What the run does before it ends on an overflow: the program's shutdown, set by the
// start-up. Null (the default) ends the run at once.
void fija_fin_por_desborde(void (*fin)());
// For an end already under way that must run no other (the display server's loss):
// from now on the message that fills the queue ends nothing, its notice is queued and
// later messages are dropped. Until inicializa_cola_errores.
void sella_cola_errores();

// Queues one message (cut to fit its slot). Returns the number of messages now
// queued, or 10 without storing when the queue is full. The ninth message
// queues the overflow notice, runs the hook of fija_fin_por_desborde and exits with
// status 10: it does not return then.
int eprintf(const char *formato, ...) __attribute__((format(printf, 1, 2)));

// The same fault of the same file, found again at every save, is queued once
// whichever function met it: queues "funcion: cuerpo" unless a queued message already
// ends with that cuerpo (whole, or cut where its slot filled).
void eprintf_una_vez(const char *funcion, const char *formato, ...)
    __attribute__((format(printf, 2, 3)));

// Shows each queued message with allegro_message; nothing when empty. No empty message
// follows them: with xmessage each one is a window to close.
void muestra_cola_errores();
// The same texts on standard output, for an end that can show no window.
void escribe_cola_errores();
// The texts on standard error, one line each, for a run started from a terminal.
void escribe_cola_errores_en_terminal();

// ---- Log --------------------------------------------------------------------------------
// One line of the in-memory log; the two sentinels have a null texto.
struct mensaje_log {
    char *texto;
    mensaje_log *anterior;
    mensaje_log *siguiente;
};

extern mensaje_log *log_inicio;
extern mensaje_log *log_fin;
extern uint32_t log_num;
extern uint32_t log_max;
extern char nombre_fichero_log[1024];
// A log file was named this run that is not a regular file (a FIFO, a device): the
// run keeps no log file, and the configured one is not consulted either.
extern bool fichero_log_rechazado;

// Starts the log with a capacity (0 counts as 1), writes the date line and the
// version report. Pairs with finaliza_logging().
enum inicio_log : int {
    LOG_INICIADO = 0,
    LOG_SIN_MEMORIA_INICIO = 1, // no memory for the first sentinel
    LOG_SIN_MEMORIA_FIN = 2,    // no memory for the second
    LOG_YA_ACTIVO = 3,
};
inicio_log inicializa_logging(unsigned capacidad);

// Key of quimbelo.cfg (the program's section): the log file's path, or "NULL".
constexpr const char *CLAVE_FICHERO_LOG = "fichero_log";

// Writes the closing line, frees the log and stores the log file in the
// configuration. Reports when the log was not active.
void finaliza_logging();

// Traces a message, one log line per non-empty piece between newlines.
// Does nothing while the log is not active.
void lprintf(const char *formato, ...) __attribute__((format(printf, 1, 2)));

// Accepts a log file, or turns log files off for "NULL" in any case (both LOG_ACEPTADO).
// A name that is not a regular file is reported, never opened, and leaves the run
// without a log file (LOG_ACEPTADO, fichero_log_rechazado set).
enum validez_log : int {
    LOG_ACEPTADO = 0,
    LOG_NOMBRE_NULO = 1,
    LOG_OTRO_EN_USO = 2, // a log file already in use
    LOG_NO_SE_ABRE = 3,  // the file cannot be opened, or is one of the game's own
};
validez_log comprueba_validez_fichero_log(const char *nombre);

// Whether the log runs: between inicializa_logging and finaliza_logging.
bool log_activo();
// Whether a log file is in use, the one nombre_fichero_log names.
bool fichero_log_en_uso();
// Whether the command line turned log files off (the name "NULL") for this run.
bool fichero_log_apagado();

// ---- Version report ---------------------------------------------------------------------
// A non-zero low byte sends the report through lprintf, zero through allegro_message.
void muestra_version(int por_log);
// The whole report, or its title line alone, on standard output in UTF-8, with the
// library not started (the system values are read then): no display needed.
void imprime_version(bool completa);
