// TEMPORARY STUB -- replaced by the real module
#include "game/game.h"
int carga_nivel(datos_juego *, int *) { return 0; }
BITMAP *carga_mapa_ladrillos(const char *) { return nullptr; }
int comprueba_fichero_pcx(const char *, const char **) { return 0; }
