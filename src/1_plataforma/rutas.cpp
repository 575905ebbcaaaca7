// rutas.cpp -- file names: the one crossing between the system's bytes and the
// library's text, on any system.
#include "plataforma.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

char ruta_programa[TAM_RUTA];
char directorio_programa[TAM_RUTA];
char fichero_configuracion[TAM_RUTA];
char fichero_records[TAM_RUTA];
bool ficheros_sin_sitio = false;

namespace {

// Length of the well-formed UTF-8 sequence at t (n bytes left), 0 when it is not one.
size_t secuencia_utf8(const unsigned char *t, size_t n)
{
    auto sigue = [&](size_t i, unsigned char min, unsigned char max) {
        return i < n && t[i] >= min && t[i] <= max;
    };
    unsigned char c = t[0];
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return sigue(1, 0x80, 0xBF) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        unsigned char min = c == 0xE0 ? 0xA0 : 0x80, max = c == 0xED ? 0x9F : 0xBF;
        return sigue(1, min, max) && sigue(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        unsigned char min = c == 0xF0 ? 0x90 : 0x80, max = c == 0xF4 ? 0x8F : 0xBF;
        return sigue(1, min, max) && sigue(2, 0x80, 0xBF) && sigue(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

} // namespace

bool es_texto_utf8(const char *texto, size_t n)
{
    const auto *t = reinterpret_cast<const unsigned char *>(texto);
    for (size_t i = 0; i < n;) {
        size_t l = secuencia_utf8(t + i, n - i);
        if (l == 0)
            return false;
        i += l;
    }
    return true;
}

bool cabe_en(const char *texto, int tam)
{
    return texto && ustrsizez(texto) < tam;
}

bool ruta_de_sistema(const char *nativa, char *ruta, int tam)
{
    if (!nativa || !ruta || tam <= 0)
        return false;
    const int formato = codificacion_nativa();
    // Malformed UTF-8 would send the library's string routines past the text's end.
    if (formato == U_UTF8 && !es_texto_utf8(nativa, strlen(nativa)))
        return false;
    if (uconvert_size(nativa, formato, U_CURRENT) > tam)
        return false;
    // uconvert hands back the text itself when no conversion is needed.
    const char *texto = uconvert(nativa, formato, ruta, U_CURRENT, tam);
    if (texto != ruta)
        memmove(ruta, texto, strlen(texto) + 1);
    return true;
}

const char *ruta_para_sistema(const char *ruta, char *nativa, int tam)
{
    if (!ruta || !nativa || uconvert_size(ruta, U_CURRENT, codificacion_nativa()) > tam)
        return nullptr;
    return uconvert(ruta, U_CURRENT, nativa, codificacion_nativa(), tam);
}

void texto_de_sistema(const char *nativa, char *texto, int tam)
{
    if (ruta_de_sistema(nativa, texto, tam))
        return;
    // Not UTF-8, or too long: every byte as a Latin-1 character, cut to fit.
    char convertido[TAM_RUTA];
    ustrzcpy(texto, tam, uconvert(nativa, U_ASCII, convertido, U_CURRENT, sizeof convertido));
}
