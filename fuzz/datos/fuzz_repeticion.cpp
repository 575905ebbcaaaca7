// fuzz_repeticion.cpp -- libFuzzer target: a recording file's bytes through the reader that
// --repeticion and the records table use, as they come and sealed with their CRC. Whatever
// it accepts must come back the same through the writer, and be read again unchanged.
#include "juego_interno.h"

#include <cstdlib>
#include <string>

static void prueba(const std::string &bytes)
{
    repeticion r;
    int version = 0;
    if (decodifica_repeticion(bytes, &r, &version) != REPETICION_BIEN)
        return;
    const std::string escrita = codifica_repeticion(r);
    repeticion otra;
    if (decodifica_repeticion(escrita, &otra, &version) != REPETICION_BIEN)
        abort();
    if (codifica_repeticion(otra) != escrita)
        abort();
    // Every serve and frame the reader took is one the game can play.
    for (uint8_t a : otra.saques)
        if (a > 63)
            abort();
    for (const fotograma_grabado &f : otra.fotogramas)
        if (f.ticks < 1 || (f.sucesos & ~SUCESOS_VALIDOS))
            abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t tam)
{
    std::string bytes(reinterpret_cast<const char *>(datos), tam);
    prueba(bytes);
    // Sealed again, so that a mutation reaches the header and frame checks behind the CRC.
    sella_repeticion(&bytes);
    prueba(bytes);
    return 0;
}
