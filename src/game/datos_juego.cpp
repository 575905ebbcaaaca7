// TEMPORARY STUB -- replaced by the real module
#include "game/game.h"
datos_juego *inicializa_datos_juego() { return nullptr; }
void destruye_datos_juego(datos_juego *) {}
void recoge_entrada_usuario(datos_juego *) {}
