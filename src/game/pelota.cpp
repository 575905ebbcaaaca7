// TEMPORARY STUB -- replaced by the real module
#include "game/game.h"
void mueve_pelota(datos_juego *) {}
int busca_colision(fixed *, fixed *, datos_juego *, int) { return 0; }
int comprueba_posicion(datos_juego *, fixed, fixed) { return 0; }
