// TEMPORARY STUB -- replaced by the real module
#include "game/game.h"
int opcion_menu = 0;
int juego() { return 0; }
void dibuja_menu() {}
