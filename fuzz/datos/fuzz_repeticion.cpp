// fuzz_repeticion.cpp -- libFuzzer target: a recording file's bytes through the reader that
// --repeticion and the records table use. Whatever it accepts must come back the same
// through the writer, and what the writer makes is read again unchanged.
#include "game/game.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t tam)
{
    const std::string bytes(reinterpret_cast<const char *>(datos), tam);
    repeticion r;
    int version = 0;
    if (decodifica_repeticion(bytes, &r, &version) != REPETICION_BIEN)
        return 0;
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
    return 0;
}
