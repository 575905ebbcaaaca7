// hilo_sonido_windows.cpp -- the library's sound on Windows: its mixer is a timer callback
// of its own there, not a guest of the thread that reads the input, so nothing is diverted.
#include "plataforma.h"

void desvia_mezcla_de_sonido(bool) {}
