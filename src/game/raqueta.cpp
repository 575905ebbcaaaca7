// TEMPORARY STUB -- replaced by the real module
#include "game/game.h"
void comprueba_pelota_perdida(datos_juego *) {}
void mueve_raqueta(datos_juego *) {}
int colision_pelota_raqueta(datos_juego *, fixed) { return 0; }
