// fuzz_configuracion.cpp -- libFuzzer target: quimbelo.cfg as start-up reads it
// (lee_configuracion, the configured log file, the stored mode size) and as the log's
// stop writes it back. The first input byte says what the command line chose before:
// nothing, "-l NULL" or "-l cmd.log"; the rest is the file.
#include "diagnostico.h"
#include "log_interno.h"
#include "pantalla.h"
#include "programa.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

static std::string carpeta; // the game's folder for this run; every file stays in it

// A configured log name may be any path: the game opens it for appending, which would
// create files anywhere. The target is linked with --wrap on the game's opening of its
// files, so that every open outside its folder fails as an unwritable place would.
static bool dentro_de_la_carpeta(const char *ruta)
{
    return ruta && strncmp(ruta, carpeta.c_str(), carpeta.size()) == 0 &&
           ruta[carpeta.size()] == '/' && strstr(ruta, "/..") == nullptr;
}

// abre_fichero_regular(const char *, int, int), by its linker name.
extern "C" int __real__Z20abre_fichero_regularPKcii(const char *ruta, int banderas, int modo);
extern "C" int __wrap__Z20abre_fichero_regularPKcii(const char *ruta, int banderas, int modo)
{
    if (!dentro_de_la_carpeta(ruta)) {
        errno = EACCES;
        return -1;
    }
    return __real__Z20abre_fichero_regularPKcii(ruta, banderas, modo);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        abort();
    char plantilla[] = "/tmp/quimbelo-fuzz-cfg-XXXXXX";
    if (!mkdtemp(plantilla))
        abort();
    carpeta = plantilla;
    // Relative log names resolve against the current folder: keep them inside too.
    if (chdir(carpeta.c_str()) != 0)
        abort();
    // The game's own paths, as if it lived there: quimbelo.cfg beside it.
    if (fija_rutas_programa((carpeta + "/quimbelo").c_str()) != 0)
        abort();
    return 0;
}

static void reinicia_programa()
{
    if (log_activo())
        finaliza_logging();
    olvida_fichero_log();
    inicializa_cola_errores();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t tam)
{
    if (tam == 0)
        return 0;
    reinicia_programa();
    std::string cfg = carpeta + "/quimbelo.cfg";
    FILE *f = fopen(cfg.c_str(), "wb");
    if (!f)
        abort();
    if (tam > 1 && fwrite(datos + 1, 1, tam - 1, f) != tam - 1)
        abort();
    fclose(f);

    switch (datos[0] % 3) {
    case 1: comprueba_validez_fichero_log("NULL"); break;
    case 2: comprueba_validez_fichero_log("cmd.log"); break;
    default: break;
    }
    opciones_programa opciones;
    lee_configuracion(&opciones);
    // Without a display the stored size is read and refused by the library.
    if (entra_en_modo_grafico(opciones.elige_modo) == 0)
        abort();
    sal_del_modo_grafico();
    if (inicializa_logging(100) == 0) {
        lprintf("fuzz_configuracion: una linea");
        finaliza_logging(); // stores the log file in use back into the configuration
    }
    if (strlen(nombre_fichero_log) >= sizeof nombre_fichero_log)
        abort();
    // Written now, as the shutdown writes it, and read back as the game's own UTF-8.
    guarda_configuracion();
    std::string guardado;
    if (lee_fichero_texto("fuzz_configuracion", cfg.c_str(), &guardado) == FICHERO_CONVERTIDO)
        abort();
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(carpeta, ec))
        std::filesystem::remove_all(e.path(), ec);
    return 0;
}
