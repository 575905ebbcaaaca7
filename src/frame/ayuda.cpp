// TEMPORARY STUB -- replaced by the real module
#include "frame/frame.h"
void muestra_version(int) {}
void muestra_ayuda() {}
