// linea_comandos.cpp -- where the game lives and what the player asked for: the
// executable's paths, the command-line options and the configuration file.
#include "frame/frame.h"

#include "diagnostics/diagnostics.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>
#include <vector>

char ruta_programa[TAM_RUTA];
char directorio_programa[TAM_RUTA];
char fichero_records[TAM_RUTA];

namespace {

constexpr const char *FICHERO_CONFIG = "quimbelo.cfg";

// Exit code when the executable's own path does not fit its buffers.
constexpr int RUTA_DEMASIADO_LARGA = 4;
constexpr int LOG_SIN_NOMBRE = 1;
constexpr int LOG_RECHAZADO = 3;

// The library cuts what does not fit and leaves the buffer full: a full buffer
// may hold a cut path, which would name another file.
bool llena(const char *texto, int tam)
{
    return ustrsizez(texto) >= tam;
}

// An 8-bit argument in the library's encoding; false when it had to be cut.
bool convierte_argumento(const char *argumento, char *destino, int tam)
{
    const char *convertido = uconvert(argumento, U_ASCII, destino, U_CURRENT, tam);
    // Plain ASCII needs no conversion and comes back untouched.
    if (convertido != destino)
        ustrzcpy(destino, tam, convertido);
    return ustrlen(destino) == static_cast<int>(strlen(argumento)) && !llena(destino, tam);
}

// Started through PATH the first argument is a bare name (or missing), and the
// files would be looked for in the current directory: the library knows better.
bool lee_ruta_ejecutable(const char *argumento, char *ruta, int tam)
{
    if (argumento && convierte_argumento(argumento, ruta, tam) && get_filename(ruta) != ruta)
        return true;
    if (argumento && llena(ruta, tam))
        return false;
    get_executable_name(ruta, tam);
    return !llena(ruta, tam);
}

int fija_rutas_programa(const char *argumento)
{
    char ruta[TAM_RUTA];
    char configuracion[TAM_RUTA];
    bool caben = lee_ruta_ejecutable(argumento, ruta, sizeof ruta);
    if (caben) {
        fix_filename_path(ruta_programa, ruta, TAM_RUTA);
        replace_filename(directorio_programa, ruta_programa, "", TAM_RUTA);
        replace_extension(fichero_records, ruta_programa, "rec", TAM_RUTA);
        append_filename(configuracion, directorio_programa, FICHERO_CONFIG, TAM_RUTA);
        caben = !llena(ruta_programa, TAM_RUTA) && !llena(fichero_records, TAM_RUTA) &&
                !llena(configuracion, TAM_RUTA);
    }
    if (!caben) {
        eprintf("decodifica_linea_de_comandos: la ruta del programa no cabe en %d bytes: %s",
                TAM_RUTA, ruta);
        ruta_programa[0] = directorio_programa[0] = fichero_records[0] = '\0';
        return RUTA_DEMASIADO_LARGA;
    }
    return 0;
}

bool es_opcion(const char *argumento, const char *corta, const char *larga)
{
    return ustricmp(argumento, corta) == 0 || ustricmp(argumento, larga) == 0;
}

int elige_fichero_log(const char *argumento)
{
    char nombre[TAM_RUTA];
    if (!convierte_argumento(argumento, nombre, sizeof nombre)) {
        eprintf("decodifica_linea_de_comandos: el nombre del fichero de logging no cabe en %d "
                "bytes: %s",
                TAM_RUTA, nombre);
        return LOG_RECHAZADO;
    }
    return comprueba_validez_fichero_log(nombre);
}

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

// True when the file is well-formed UTF-8 (or missing), the only text the library's
// configuration code handles safely. The files the game writes itself always are.
bool es_utf8(const char *nativa)
{
    FILE *f = fopen(nativa, "rb");
    if (!f)
        return true;
    std::vector<unsigned char> texto;
    unsigned char bloque[4096];
    size_t n;
    while ((n = fread(bloque, 1, sizeof bloque, f)) > 0)
        texto.insert(texto.end(), bloque, bloque + n);
    fclose(f);
    for (size_t i = 0; i < texto.size();) {
        size_t l = secuencia_utf8(&texto[i], texto.size() - i);
        if (l == 0)
            return false;
        i += l;
    }
    return true;
}

} // namespace

int decodifica_linea_de_comandos(int argc, char **argv)
{
    int resultado = fija_rutas_programa(argc > 0 ? argv[0] : nullptr);
    if (resultado != 0)
        return resultado;
    for (int i = 1; i < argc; i++) {
        char argumento[TAM_RUTA];
        convierte_argumento(argv[i], argumento, sizeof argumento);
        if (es_opcion(argumento, "-h", "--help")) {
            activa_bit_programa(EST_AYUDA);
        } else if (es_opcion(argumento, "-r", "--res")) {
            activa_bit_programa(EST_CAMBIO_MODO);
        } else if (es_opcion(argumento, "-l", "--log")) {
            if (++i >= argc) {
                eprintf("decodifica_linea_de_comandos: tienes que especificar un fichero de "
                        "logging");
                return LOG_SIN_NOMBRE;
            }
            // Whatever follows is the name, even when it looks like an option.
            resultado = elige_fichero_log(argv[i]);
            if (resultado != 0)
                return resultado;
        }
    }
    return 0;
}

int aparta_fichero_danado(const char *funcion, const char *ruta)
{
    char conversion[TAM_RUTA];
    // uconvert hands back the text itself when no conversion is needed.
    const char *nativa = uconvert(ruta, U_CURRENT, conversion, U_UTF8, sizeof conversion);
    if (es_utf8(nativa))
        return 0;
    char destino[TAM_RUTA + 8];
    snprintf(destino, sizeof destino, "%s.danado", nativa);
    if (llena(destino, TAM_RUTA) || rename(nativa, destino) != 0) {
        eprintf("%s: el fichero %s esta danado y no se pudo apartar", funcion, ruta);
        return 2;
    }
    eprintf("%s: el fichero %s esta danado; se ha apartado como %s.danado", funcion, ruta, ruta);
    return 1;
}

void lee_configuracion()
{
    char fichero[TAM_RUTA];
    append_filename(fichero, directorio_programa, FICHERO_CONFIG, sizeof fichero);
    if (aparta_fichero_danado("lee_configuracion", fichero) == 2) {
        // Unreadable and stuck in place: run on an empty configuration kept in memory.
        set_config_data("", 0);
        activa_bit_programa(EST_CAMBIO_MODO);
        return;
    }
    // A first run asks the player for a graphics mode.
    if (!exists(fichero))
        activa_bit_programa(EST_CAMBIO_MODO);
    set_config_file(fichero);

    if (bit_programa(EST_LOG_DESACTIVADO)) {
        set_config_string(SECCION_CONFIG, CLAVE_FICHERO_LOG, "NULL");
        return;
    }
    if (bit_programa(EST_FICHERO_LOG))
        return;
    // A refused configured file costs its message only; the run goes on without one.
    const char *configurado = get_config_string(SECCION_CONFIG, CLAVE_FICHERO_LOG, nullptr);
    if (configurado)
        comprueba_validez_fichero_log(configurado);
}
