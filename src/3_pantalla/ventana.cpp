// ventana.cpp -- the game's own class and icon on its window, by which window managers
// and docks match the window with the game's desktop entry.
#include "pantalla.h"

#include "plataforma.h"

void identifica_ventana()
{
    identifica_ventana(INSTANCIA_VENTANA, CLASE_VENTANA, icono_ventana, tam_icono_ventana);
}
