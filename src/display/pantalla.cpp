// TEMPORARY STUB -- replaced by the real module
#include "display/display.h"
void dibuja_pantalla(datos_juego *) {}
void dibujar_pelota(datos_juego *) {}
void dibujar_raqueta(datos_juego *) {}
void dibuja_ladrillos(datos_juego *, int, int, int, int) {}
// The answer is 0 for every combination of arguments, and the game data is never read, so even a
// null pointer gives 0.
int es_borde_ladrillo(datos_juego *, int, int, int) { return 0; }
void dibuja_marcador(BITMAP *, datos_juego *) {}
void dibuja_marco_pantalla(BITMAP *) {}
