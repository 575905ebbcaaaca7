// fuzz_records.cpp -- libFuzzer target: the records file read at start-up (carga_records)
// and written back over itself (guarda_records), on a file made from the input.
#include "diagnostico.h"
#include "programa.h"
#include "records.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

static std::string carpeta;

static void escribe(const std::string &ruta, const uint8_t *datos, size_t tam)
{
    FILE *f = fopen(ruta.c_str(), "wb");
    if (!f)
        abort();
    if (tam && fwrite(datos, 1, tam, f) != tam)
        abort();
    fclose(f);
}

static void pon_ruta_records(const std::string &ruta)
{
    snprintf(fichero_records, sizeof fichero_records, "%s", ruta.c_str());
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        abort();
    char plantilla[] = "/tmp/quimbelo-fuzz-records-XXXXXX";
    if (!mkdtemp(plantilla))
        abort();
    carpeta = plantilla;
    // The program's own configuration, which must be current again after each call.
    std::string cfg = carpeta + "/quimbelo.cfg";
    const char marca[] = "[Proyecto_Quimbelo]\nmarca = programa\n";
    escribe(cfg, reinterpret_cast<const uint8_t *>(marca), sizeof marca - 1);
    set_config_file(cfg.c_str());
    return 0;
}

static void comprueba_tabla()
{
    for (int i = 0; i < NUM_RECORDS; i++)
        if (memchr(records_nombres[i], '\0', sizeof records_nombres[i]) == nullptr)
            abort(); // a name slot left unterminated
}

static void comprueba_configuracion_del_programa()
{
    if (strcmp(get_config_string(SECCION_CONFIG, "marca", ""), "programa") != 0)
        abort(); // the records file stayed current
}

// The copies a file with zero bytes is moved to, so that they do not pile up.
static void quita_copias_apartadas()
{
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(carpeta, ec))
        if (e.path().filename().string().rfind("leido.rec.danado", 0) == 0)
            std::filesystem::remove(e.path(), ec);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t tam)
{
    static const int32_t iniciales[NUM_RECORDS] = {666, 512, 440, 256, 192, 128, 64, 24};
    memcpy(records_puntos, iniciales, sizeof records_puntos);
    memset(records_nombres, 0, sizeof records_nombres);
    inicializa_cola_errores();

    std::string leido = carpeta + "/leido.rec";
    escribe(leido, datos, tam);
    pon_ruta_records(leido);
    carga_records();
    comprueba_tabla();
    comprueba_configuracion_del_programa();

    // Written back over itself, merged with what it holds: best first, in UTF-8, with
    // the program's configuration current again. (Reading it back need not give the
    // same table: around some malformed section lines the library writes keys where
    // it does not read them.)
    guarda_records();
    comprueba_tabla();
    comprueba_configuracion_del_programa();
    for (int i = 1; i < NUM_RECORDS; i++)
        if (records_puntos[i] > records_puntos[i - 1])
            abort(); // the saved table is not best first
    std::string guardado;
    if (lee_fichero_texto("fuzz_records", leido.c_str(), &guardado) != FICHERO_LEIDO)
        abort(); // the game wrote a file it does not take as its own UTF-8
    carga_records();
    comprueba_tabla();
    quita_copias_apartadas();
    return 0;
}
