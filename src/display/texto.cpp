// TEMPORARY STUB -- replaced by the real module
#include "display/display.h"
void escribe_texto(BITMAP *, FONT *, int, int, int, int, int, int, const char *, ...) {}
void _escribe_texto(BITMAP *, FONT *, int, int, int, int, int, int, const char *) {}
