// TEMPORARY STUB -- replaced by the real module
#include "records/records.h"
int32_t records_puntos[NUM_RECORDS] = {666, 512, 440, 256, 192, 128, 64, 24};
char records_nombres[NUM_RECORDS][LONG_NOMBRE + 1];
void carga_records() {}
void guarda_records() {}
