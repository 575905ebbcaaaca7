// TEMPORARY STUB -- replaced by the real module
#include "records/records.h"
char nombre_nuevo[LONG_NOMBRE + 1];
void muestra_records(int32_t) {}
void dibuja_caja_nombre(BITMAP *, int) {}
