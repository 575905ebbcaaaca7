// ayuda.cpp -- the help text shown at the end of a help run, or printed in a terminal.
#include "programa.h"

#include <allegro.h>

namespace {

constexpr const char *OPCIONES =
    "Parametros de ejecucion:\n"
    "-h, --help         Muestra version, ayuda y sale.\n"
    "-l xxx,            Almacena mensajes de logging en el fichero xxx. Si se usa\n"
    " --log xxx         NULL como nombre xxx, se desactivan los loggings.\n"
    "-r, --res          Solicita un cambio de resolucion.\n"
    "-p xxx,            Reproduce la partida grabada en el fichero xxx y sale.\n"
    " --repeticion xxx\n";

} // namespace

void muestra_ayuda()
{
    muestra_version(0);
    allegro_message("%s", OPCIONES);
}

void imprime_informe(int informe)
{
    if (informe == INFORME_NINGUNO)
        return;
    imprime_version(informe == INFORME_AYUDA);
    if (informe == INFORME_AYUDA)
        escribe_en_salida(OPCIONES);
}
