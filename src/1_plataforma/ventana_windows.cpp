// ventana_windows.cpp -- the game's window on Windows: the system draws it itself, and
// the window class takes the game's icon from the executable's resources.
#include "plataforma.h"

#include <allegro.h>

void ventana_abierta()
{
    set_display_switch_mode(SWITCH_BACKGROUND);
}

// What the library's DirectDraw window shows reaches the screen as it is drawn.
void envia_pantalla() {}
// The library's window thread reads every message the system queues for it.
void acota_eventos_x() {}
// No input thread of the library reads the configuration here.
void detiene_entrada_x() {}
void reanuda_entrada_x() {}
// The library's window class loads the icon named "allegro_icon" (quimbelo.rc).
void identifica_ventana(const char *, const char *, const uint32_t *, size_t) {}
// The desktop's size is the bound here, as before.
bool area_de_trabajo(int *, int *) { return false; }
bool marco_de_ventana(int *, int *) { return false; }
// The library keeps its keys' state across a change of mode here.
bool tecla_de_aceptar_sostenida() { return false; }
