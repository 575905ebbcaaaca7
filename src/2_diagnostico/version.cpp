// version.cpp -- the version and system report written into every log, shown in a
// help run, or printed in a terminal.
#include "diagnostico.h"

#include <allegro.h>

#include <cstdarg>
#include <cstddef>

namespace {

constexpr int VERSION_MAYOR = 1;
constexpr int VERSION_MENOR = 0;

struct texto_por_codigo {
    int codigo;
    const char *texto;
};

constexpr texto_por_codigo PROCESADORES[] = {
    {3, "CPU: 386\n"},
    {4, "CPU: 486\n"},
    {5, "CPU: 586 o Pentium\n"},
    {6, "CPU: 686, PentiumPro o superior\n"},
};

// "¡" is stored in UTF-8, the library's text encoding, so it reaches the player whole.
// The NT code is the older library's "NT  ", not this header's "WNT ".
constexpr texto_por_codigo SISTEMAS[] = {
    {0, "SO: desconocido o msdos puro\n"},
    {OSTYPE_WIN3, "SO: Windows 3.1 o previo\n"},
    {OSTYPE_WIN95, "SO: Windows 95\n"},
    {OSTYPE_WIN98, "SO: Windows 98\n"},
    {AL_ID('N', 'T', ' ', ' '), "SO: Windows NT (\xC2\xA1" "argh!)\n"},
    {OSTYPE_OS2, "SO: OS/2\n"},
    {OSTYPE_WARP, "SO: OS/2 Warp\n"},
    {OSTYPE_DOSEMU, "SO: Linux DOSEMU\n"},
    {OSTYPE_OPENDOS, "SO: Caldera OpenDos\n"},
    {OSTYPE_LINUX, "SO: Linux\n"},
    {OSTYPE_UNIX, "SO: Variante Unix desconocida\n"},
};

template <size_t N>
const char *busca_texto(const texto_por_codigo (&tabla)[N], int codigo)
{
    for (const auto &fila : tabla)
        if (fila.codigo == codigo)
            return fila.texto;
    return nullptr;
}

enum class destino { log, mensaje, terminal };

// One piece of the report, to the log, to the player or to standard output.
void informa(destino a, const char *formato, ...) __attribute__((format(printf, 2, 3)));
void informa(destino a, const char *formato, ...)
{
    char texto[1024];
    va_list argumentos;
    va_start(argumentos, formato);
    uvszprintf(texto, sizeof texto, formato, argumentos);
    va_end(argumentos);
    if (a == destino::log)
        lprintf("%s", texto);
    else if (a == destino::mensaje)
        allegro_message("%s", texto);
    else
        escribe_en_salida(texto); // the library's text is UTF-8, as a terminal takes it
}

void informa_titulo(destino a)
{
    informa(a,
            "Proyecto Quimbelo, version %d.%d: un juego de romper ladrillos del equipo "
            "Quimbelo.\n",
            VERSION_MAYOR, VERSION_MENOR);
}

void informa_version(destino a)
{
    informa_titulo(a);
    informa(a, "Compilado con %s.\nMaquina %s\n", allegro_id, cpu_vendor);
    const char *procesador = busca_texto(PROCESADORES, cpu_family);
    informa(a, "%s", procesador ? procesador : "CPU desconocida\n");
    if (const char *sistema = busca_texto(SISTEMAS, os_type))
        informa(a, "%s", sistema);
    informa(a, "-----\n");
}

} // namespace

void muestra_version(int por_log)
{
    informa_version((por_log & 0xFF) != 0 ? destino::log : destino::mensaje);
}

void imprime_version(bool completa)
{
    if (completa) {
        lee_valores_del_sistema();
        informa_version(destino::terminal);
    } else {
        informa_titulo(destino::terminal);
    }
}
