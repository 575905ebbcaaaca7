// avisos.cpp -- the ground's reports, handed up to the channels the diagnostics set.
#include "platform.h"

#include <cstdarg>
#include <cstdio>

namespace {

canales_aviso canales = {};

// Room for a message and the longest path it names.
constexpr int TAM_AVISO = 2048;

} // namespace

void fija_canales_aviso(const canales_aviso &nuevos)
{
    canales = nuevos;
}

void avisa_error(const char *formato, ...)
{
    if (!canales.error)
        return;
    char texto[TAM_AVISO];
    va_list argumentos;
    va_start(argumentos, formato);
    vsnprintf(texto, sizeof texto, formato, argumentos);
    va_end(argumentos);
    canales.error(texto);
}

void avisa_error_una_vez(const char *funcion, const char *formato, ...)
{
    if (!canales.error_una_vez)
        return;
    char cuerpo[TAM_AVISO];
    va_list argumentos;
    va_start(argumentos, formato);
    vsnprintf(cuerpo, sizeof cuerpo, formato, argumentos);
    va_end(argumentos);
    canales.error_una_vez(funcion, cuerpo);
}

void avisa_traza(const char *formato, ...)
{
    if (!canales.traza)
        return;
    char texto[TAM_AVISO];
    va_list argumentos;
    va_start(argumentos, formato);
    vsnprintf(texto, sizeof texto, formato, argumentos);
    va_end(argumentos);
    canales.traza(texto);
}
