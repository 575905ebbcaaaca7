// textos.cpp -- the player's files as text, on any system: taken as UTF-8 or Latin-1,
// and made safe for the library's configuration reader.
#include "plataforma.h"

#include <string>

namespace {

// The library's reader copies a line into a buffer of 256 bytes, doubled as it fills,
// checking for room for one byte only: a character of several bytes that covers the
// last byte of the buffer (byte 255, 511, ... of the line) writes past it.
bool linea_legible(const unsigned char *linea, size_t largo)
{
    for (size_t limite = 256; limite <= largo; limite *= 2)
        if (linea[limite - 1] >= 0x80)
            return false;
    return true;
}

// Leading spaces of a line change nothing the library reads (it skips them before a
// key), and shift its characters off those bytes.
bool desplaza_linea(std::string *linea)
{
    constexpr size_t MAX_ESPACIOS = 8;
    for (size_t n = 0; n <= MAX_ESPACIOS; n++) {
        std::string prueba = std::string(n, ' ') + *linea;
        if (linea_legible(reinterpret_cast<const unsigned char *>(prueba.data()), prueba.size())) {
            *linea = prueba;
            return true;
        }
    }
    return false;
}

// Every Latin-1 byte is the character of the same number.
std::string latin1_a_utf8(const std::string &texto)
{
    std::string utf8;
    utf8.reserve(texto.size() * 2);
    for (unsigned char c : texto) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

} // namespace

bool vuelve_legible(std::string *texto)
{
    std::string resultado;
    bool legible = true;
    size_t inicio = 0;
    while (inicio < texto->size()) {
        size_t fin = texto->find_first_of("\r\n", inicio);
        if (fin == std::string::npos)
            fin = texto->size();
        std::string linea = texto->substr(inicio, fin - inicio);
        legible = desplaza_linea(&linea) && legible;
        resultado += linea;
        size_t siguiente = texto->find_first_not_of("\r\n", fin);
        if (siguiente == std::string::npos)
            siguiente = texto->size();
        resultado.append(*texto, fin, siguiente - fin);
        inicio = siguiente;
    }
    *texto = resultado;
    return legible;
}

int acepta_texto_leido(const char *funcion, const char *ruta, std::string *texto)
{
    // Older files and Latin-1 editors: every byte is then a character.
    bool convertido = !es_texto_utf8(texto->data(), texto->size());
    if (convertido)
        *texto = latin1_a_utf8(*texto);
    // No text holds a zero byte, and the library would drop what follows it in each
    // line; nor can the library read every long line safely. Such a file is kept
    // aside whole for the player.
    if (texto->find('\0') != std::string::npos || !vuelve_legible(texto)) {
        texto->clear();
        return aparta_fichero_danado(funcion, ruta) == 0 ? FICHERO_AUSENTE : FICHERO_RECHAZADO;
    }
    if (convertido) {
        avisa_traza("%s: %s leido como Latin-1", funcion, ruta);
        return FICHERO_CONVERTIDO;
    }
    return FICHERO_LEIDO;
}
