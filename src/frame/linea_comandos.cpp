// TEMPORARY STUB -- replaced by the real module
#include "frame/frame.h"
char ruta_programa[TAM_RUTA];
char directorio_programa[TAM_RUTA];
char fichero_records[TAM_RUTA];
int decodifica_linea_de_comandos(int, char **) { return 0; }
void lee_configuracion() {}
