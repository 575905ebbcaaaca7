// TEMPORARY STUB -- replaced by the real module
#include "diagnostics/diagnostics.h"
char cola_errores[MAX_MENSAJES][TAM_MENSAJE];
int32_t num_mensajes = 0;
void inicializa_cola_errores() {}
int eprintf(const char *, ...) { return 0; }
void muestra_cola_errores() {}
