// TEMPORARY STUB -- replaced by the real module
#include "game/game.h"
void elimina_ladrillo(datos_juego *, int, int, int) {}
void comprueba_si_quedan_ladrillos(datos_juego *) {}
