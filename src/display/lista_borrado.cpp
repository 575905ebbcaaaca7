// TEMPORARY STUB -- replaced by the real module
#include "display/display.h"
lista_borrado *lista_repintado = nullptr;
lista_borrado *lista_volcado = nullptr;
int inicializa_lista_borrado() { return 0; }
void limpia_lista_borrado(lista_borrado *) {}
void marca_zona_borrado(lista_borrado *, int, int, int, int) {}
void repinta_zonas(datos_juego *) {}
void vuelca_zonas(BITMAP *, datos_juego *) {}
