// TEMPORARY STUB -- replaced by the real module
#include "display/display.h"
int entra_en_modo_grafico() { return 0; }
void sal_del_modo_grafico() {}
