// TEMPORARY STUB -- replaced by the real module
#include "display/display.h"
int32_t escala, origen_x, origen_y, ancho_marcador;
int32_t colores_ladrillo[16];
int inicializa_motor_grafico() { return 0; }
int calcula_escala() { return 0; }
void inicializa_colores() {}
void finaliza_motor_grafico() {}
