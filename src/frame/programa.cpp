// TEMPORARY STUB -- replaced by the real module
#include "frame/frame.h"
int32_t estado_programa = 0;
std::atomic<int32_t> ticks_juego{0};
std::atomic<int32_t> segundos{0};
void cuenta_ticks() { ++ticks_juego; }
void cuenta_segundos() { ++segundos; }
int inicializa_programa(int, char **) { return 0; }
void finaliza_programa() {}
