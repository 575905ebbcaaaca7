// quimbelo_sonidos.cpp -- writes each of the game's generated sounds as a WAV file, to
// listen to them and draw their spectrograms (scripts/espectrogramas.sh).
#include "sonido.h"

#include <allegro.h>

#include <cstdio>
#include <string>

namespace {

// Entry i names the file for sound i, so the order must follow the numbers genera_sonido takes; a
// missing entry would be a null pointer, which main cannot append to a path.
const char *const NOMBRES[NUM_SONIDOS] = {
    "pared", "raqueta", "raqueta_dirigida", "pelota_perdida",
    "nivel_superado", "fin_partida", "menu_mueve", "menu_elige", "victoria",
};

// Low byte first, as WAV requires, whatever the host's byte order: 300 goes out as 2C 01 00 00.
void escribe_32(FILE *f, unsigned v)
{
    for (int i = 0; i < 4; i++)
        fputc((v >> (8 * i)) & 0xff, f);
}

void escribe_16(FILE *f, unsigned v)
{
    fputc(v & 0xff, f);
    fputc((v >> 8) & 0xff, f);
}

// 16-bit signed mono PCM, the library's unsigned samples turned over.
bool guarda_wav(const std::string &ruta, const SAMPLE *s)
{
    FILE *f = fopen(ruta.c_str(), "wb");
    if (!f)
        return false;
    unsigned bytes = static_cast<unsigned>(s->len) * 2;
    fputs("RIFF", f);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    escribe_32(f, 36 + bytes);
    fputs("WAVEfmt ", f);
    escribe_32(f, 16);
    escribe_16(f, 1);
    escribe_16(f, 1);
    escribe_32(f, static_cast<unsigned>(s->freq));
    escribe_32(f, static_cast<unsigned>(s->freq) * 2);
    escribe_16(f, 2);
    escribe_16(f, 16);
    fputs("data", f);
    escribe_32(f, bytes);
    const auto *d = static_cast<const unsigned short *>(s->data);
    // Flipping the top bit moves the midpoint to zero: 0x8000 becomes 0, and 0 becomes -32768.
    for (unsigned long i = 0; i < s->len; i++)
        escribe_16(f, d[i] ^ 0x8000u);
    return fclose(f) == 0;
}

// Takes ownership of the sample and destroys it even when writing fails; a null one counts as a
// failure.
bool guarda(const std::string &ruta, SAMPLE *s)
{
    bool bien = s && guarda_wav(ruta, s);
    if (s)
        destroy_sample(s);
    if (!bien)
        fprintf(stderr, "quimbelo-sonidos: no se pudo escribir '%s'\n", ruta.c_str());
    return bien;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "uso: quimbelo-sonidos CARPETA\n");
        return 1;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    std::string carpeta = argv[1];
    bool bien = true;
    // &= does not short-circuit, so one failure still lets the remaining sounds be written.
    for (int i = 0; i < NUM_SONIDOS; i++)
        bien &= guarda(carpeta + "/" + NOMBRES[i] + ".wav", genera_sonido(i));
    for (int k = 0; k < CLASES_REGION; k++) {
        char nombre[32];
        snprintf(nombre, sizeof nombre, "/region_%02d.wav", k);
        // Sizes double with k: region_03.wav holds the sound for 8.
        bien &= guarda(carpeta + nombre, genera_sonido_region(1 << k));
    }
    return bien ? 0 : 1;
}
