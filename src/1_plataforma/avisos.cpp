// avisos.cpp -- the ground's reports, handed up to the channels the diagnostics set.
#include "plataforma.h"

#include <cstdarg>
#include <cstdio>

namespace {

// All null at first: a report made before fija_canales_aviso is formatted and then dropped.
canales_aviso canales = {};

// Room for a message and the longest path it names.
constexpr int TAM_AVISO = 2048;

// Wrapping the array lets formatea return it by value, so each report has its own buffer and no
// static one is shared.
struct texto_aviso {
    char texto[TAM_AVISO];
};

texto_aviso formatea(const char *formato, va_list argumentos)
{
    texto_aviso t;
    // Longer text is cut to 2047 characters and the terminator.
    vsnprintf(t.texto, sizeof t.texto, formato, argumentos);
    return t;
}

} // namespace

void fija_canales_aviso(const canales_aviso &nuevos)
{
    canales = nuevos;
}

void avisa_error(const char *formato, ...)
{
    va_list argumentos;
    va_start(argumentos, formato);
    const texto_aviso t = formatea(formato, argumentos);
    va_end(argumentos);
    // The text lives only until this function returns; a channel that keeps it must copy it.
    if (canales.error)
        canales.error(t.texto);
}

void avisa_error_una_vez(const char *funcion, const char *formato, ...)
{
    va_list argumentos;
    va_start(argumentos, formato);
    const texto_aviso t = formatea(formato, argumentos);
    va_end(argumentos);
    // Nothing is remembered here: telling repeats apart is left to the channel.
    if (canales.error_una_vez)
        canales.error_una_vez(funcion, t.texto);
}

void avisa_traza(const char *formato, ...)
{
    va_list argumentos;
    va_start(argumentos, formato);
    const texto_aviso t = formatea(formato, argumentos);
    va_end(argumentos);
    if (canales.traza)
        canales.traza(t.texto);
}
