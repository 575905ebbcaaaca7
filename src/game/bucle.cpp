// TEMPORARY STUB -- replaced by the real module
#include "game/game.h"
int bucle_juego(datos_juego *) { return 0; }
void inicializa_partida(datos_juego *) {}
void prepara_saque(datos_juego *) {}
void juega_nivel(datos_juego *) {}
void actualiza_juego(datos_juego *) {}
