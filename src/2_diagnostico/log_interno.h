// log_interno.h -- the log's own steps and state, which its file defines for itself and
// the tests and benchmarks drive directly; nothing else includes it.
#pragma once

#include "diagnostico.h"

void crea_mensaje_log(const char *linea);
void destruye_mensaje_log(mensaje_log *nodo);
void vacia_log();
void recorta_log();

// Appends to the file at `ruta` from now on, as an accepted log file (nothing is checked);
// an empty path stops that.
void usa_fichero_log(const char *ruta);
// No log file in use, turned off or refused, and no name: the log as before any option.
void olvida_fichero_log();
