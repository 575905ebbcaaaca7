// TEMPORARY STUB -- replaced by the real module
#include "diagnostics/diagnostics.h"
// Satisfies the log interface without recording anything: the functions ignore their arguments and
// leave the list pointers, counters and file name untouched.
mensaje_log *log_inicio = nullptr;
mensaje_log *log_fin = nullptr;
uint32_t log_num = 0;
uint32_t log_max = 1;
char nombre_fichero_log[1024];
// Returns 0 whatever capacity is passed; log_max keeps its initial 1.
int inicializa_logging(unsigned) { return 0; }
void finaliza_logging() {}
void lprintf(const char *, ...) {}
int comprueba_validez_fichero_log(const char *) { return 0; }
void crea_mensaje_log(const char *) {}
void destruye_mensaje_log(mensaje_log *) {}
void vacia_log() {}
void recorta_log() {}
