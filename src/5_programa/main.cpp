// main.cpp -- process entry of Proyecto Quimbelo: start up, run the menu, shut down.
#include "diagnostico.h"
#include "programa.h"
#include "juego.h"

int main(int argc, char **argv)
{
    opciones_programa opciones;
    int resultado = inicializa_programa(argc, argv, &opciones);
    if (resultado == ESTADO_INFORME_IMPRESO)
        return 0; // told on standard output; nothing of the library is up
    if (resultado == ESTADO_SIN_LIBRERIA)
        return resultado; // nothing of the library is up to shut down

    if (resultado == 0 && !opciones.ayuda) {
        lprintf("Inicializacion completada. Comenzando juego.");
        resultado = hay_repeticion_pedida() ? mira_repeticion_pedida() : juego();
        if (resultado != 0)
            lprintf("El juego no se cerro adecuadamente. Valor de retorno %d", resultado);
        else
            lprintf("Cerrando programa por muerte natural en main()");
        resultado = estado_de_juego(resultado);
    }
    finaliza_programa();
    return resultado;
}
END_OF_MAIN()
