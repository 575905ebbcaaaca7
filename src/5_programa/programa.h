// programa.h -- the program itself: start-up and shutdown, the command line, the
// configuration file and the help report.
#pragma once

#include "diagnostico.h"
#include "plataforma.h"

// ---- Start-up and shutdown ------------------------------------------------------
// inicializa_programa's result when the help or the version went to standard output (a
// terminal, or no display to show it on): nothing of the library runs, and the exit
// status is 0.
constexpr int ESTADO_INFORME_IMPRESO = -1;

// What the command line and the configuration ask of this run, handed down to the steps
// that act on it.
struct opciones_programa {
    bool ayuda = false;      // -h: a help run, the report through allegro_message, no play
    bool elige_modo = false; // -r, or no usable configuration: the player chooses the mode
};

// Fixed start-up sequence, filling *opciones, which the shutdown reads too: it lives as
// long as the run. Returns 0 when complete, otherwise the exit status of the failing
// step, or ESTADO_INFORME_IMPRESO. Every call that returned anything but that and
// ESTADO_SIN_LIBRERIA must be followed by finaliza_programa(). A command line refused
// in a run started from a terminal has its messages printed there on standard error by
// the shutdown, as the help is, instead of shown in message boxes.
int inicializa_programa(int argc, char **argv, opciones_programa *opciones);
// The exit status of the game's result (juego, mira_repeticion_pedida): 0 stays 0.
estado_salida estado_de_juego(int resultado);

// What the display server's loss runs instead of the shutdown (vigila_servidor_grafico):
// everything finaliza_programa stores is written, the log closed and the queued
// messages printed on standard output, and nothing touches the display or the sound
// device, even when the queue fills. Returns ESTADO_SIN_SERVIDOR_X.
int atiende_cierre_de_x();

// Fixed shutdown sequence; safe after a partial start-up and when re-entered
// from an error-queue overflow. The close signals stay blocked until the records and
// the configuration are written: a second request cannot interrupt that.
void finaliza_programa();

// ---- Command line and configuration -----------------------------------------------
// Fixes the paths of the game's files from the executable's path (library text,
// tidied and made absolute): the levels beside it, the configuration and records
// beside it too when the player can write its folder, else in the player's own
// folders, which are created then (beside it after all when the player has none).
// ESTADO_NORMAL, or ESTADO_RUTAS_RECHAZADAS with its message queued when a path does not
// fit TAM_RUTA; the paths are then empty.
estado_salida fija_rutas_programa(const char *ejecutable);

// Fixes the paths from the running executable (its real file, also when started
// through a symbolic link) and reads the options into *opciones. ESTADO_NORMAL, or the
// exit status of the first fault, reported: a log or recording option without a name,
// a second log file, a log file refused (also a name over TAM_RUTA), the executable's
// paths that do not fit, a recording that cannot be played.
estado_salida decodifica_linea_de_comandos(int argc, char **argv, opciones_programa *opciones);

// Makes fichero_configuracion the current configuration for the rest
// of the run and takes the configured log file. Sets opciones->elige_modo when the
// file does not exist or cannot be used.
void lee_configuracion(opciones_programa *opciones);

// Writes the program's configuration back to its file, replacing it whole (see
// escribe_fichero_texto); with nothing stored and no file, none is created. Nothing
// happens before lee_configuracion, nor for a file that was refused.
// The program's configuration must be the current one.
void guarda_configuracion();

// ---- Help ------------------------------------------------------------------------------------
// The version report and the option list, through allegro_message: a help run's end.
void muestra_ayuda();

// What the command line asks to be told instead of playing, read before the library
// starts (the options compared in any letter case, the name after -l/--log skipped):
// the first of -h/--help and --version, or INFORME_NINGUNO.
constexpr int INFORME_NINGUNO = 0;
constexpr int INFORME_AYUDA = 1;   // -h, --help: the version report and the option list
constexpr int INFORME_VERSION = 2; // --version: the title line alone
int informe_pedido(int argc, char **argv);
// Prints that report on standard output, in UTF-8, without the library started (nothing
// is opened, no display needed); INFORME_NINGUNO prints nothing.
void imprime_informe(int informe);
