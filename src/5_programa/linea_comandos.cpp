// linea_comandos.cpp -- where the game lives and what the player asked for: the
// executable's paths, the command-line options and the configuration file.
#include "programa.h"

#include "juego.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>


namespace {

constexpr const char *FICHERO_CONFIG = "quimbelo.cfg";


// An 8-bit argument in the library's encoding, for comparing with the options;
// false when it had to be cut.
bool convierte_argumento(const char *argumento, char *destino, int tam)
{
    const char *convertido = uconvert(argumento, U_ASCII, destino, U_CURRENT, tam);
    // Plain ASCII needs no conversion and comes back untouched.
    if (convertido != destino)
        ustrzcpy(destino, tam, convertido);
    return ustrlen(destino) == static_cast<int>(strlen(argumento)) && cabe_en(destino, tam);
}

estado_salida rechaza_ruta(const char *motivo, const char *ruta)
{
    eprintf("decodifica_linea_de_comandos: %s: %s", motivo, ruta);
    ruta_programa[0] = directorio_programa[0] = '\0';
    fichero_configuracion[0] = fichero_records[0] = '\0';
    return ESTADO_RUTAS_RECHAZADAS;
}

estado_salida fija_ruta_ejecutable(const char *argumento)
{
    const std::string nativa = lee_ejecutable(argumento);
    char ruta[TAM_RUTA];
    if (nativa.empty())
        return rechaza_ruta("no se pudo averiguar la ruta del programa",
                            argumento ? argumento : "");
    if (ruta_de_sistema(nativa.c_str(), ruta, sizeof ruta))
        return fija_rutas_programa(ruta);
    texto_de_sistema(nativa.c_str(), ruta, sizeof ruta);
    if (nativa.size() >= TAM_RUTA)
        return rechaza_ruta("la ruta del programa no cabe en 1024 bytes", ruta);
    return rechaza_ruta("la ruta del programa no es texto UTF-8", ruta);
}

// The player's own files, in the player's configuration and data folders.
bool fija_ficheros_del_jugador(const char *nombre_records)
{
    char configuracion[TAM_RUTA], datos[TAM_RUTA];
    if (!carpetas_del_jugador(configuracion, datos, TAM_RUTA))
        return false;
    append_filename(fichero_configuracion, configuracion, FICHERO_CONFIG, TAM_RUTA);
    append_filename(fichero_records, datos, nombre_records, TAM_RUTA);
    if (!cabe_en(fichero_configuracion, TAM_RUTA) || !cabe_en(fichero_records, TAM_RUTA))
        return false;
    // Made at once, private to the player; a write makes them again if they go meanwhile.
    crea_carpeta_para(fichero_configuracion);
    crea_carpeta_para(fichero_records);
    return true;
}

} // namespace

estado_salida fija_rutas_programa(const char *ejecutable)
{
    if (!ejecutable) {
        eprintf("fija_rutas_programa: puntero nulo");
        return ESTADO_RUTAS_RECHAZADAS;
    }
    ficheros_sin_sitio = false;
    constexpr const char *NO_CABE = "la ruta del programa no cabe en 1024 bytes";
    if (!ruta_absoluta(ruta_programa, ejecutable, TAM_RUTA))
        return rechaza_ruta(NO_CABE, ejecutable);
    replace_filename(directorio_programa, ruta_programa, "", TAM_RUTA);
    char records[TAM_RUTA];
    replace_extension(records, get_filename(ruta_programa), "rec", sizeof records);
    if (!cabe_en(directorio_programa, TAM_RUTA) || !cabe_en(records, TAM_RUTA))
        return rechaza_ruta(NO_CABE, ejecutable);
    // With no folder of the player's to use (no home at all, or one too long), the
    // files stay beside the executable, where this player keeps nothing.
    const bool escribible = carpeta_escribible(directorio_programa);
    if ((!escribible || ficheros_siempre_del_jugador()) && fija_ficheros_del_jugador(records))
        return ESTADO_NORMAL;
    ficheros_sin_sitio = !escribible;
    append_filename(fichero_configuracion, directorio_programa, FICHERO_CONFIG, TAM_RUTA);
    append_filename(fichero_records, directorio_programa, records, TAM_RUTA);
    if (!cabe_en(fichero_configuracion, TAM_RUTA) || !cabe_en(fichero_records, TAM_RUTA))
        return rechaza_ruta(NO_CABE, ejecutable);
    return ESTADO_NORMAL;
}

namespace {

bool es_opcion(const char *argumento, const char *corta, const char *larga)
{
    return ustricmp(argumento, corta) == 0 || ustricmp(argumento, larga) == 0;
}

estado_salida elige_fichero_log(const char *argumento)
{
    char nombre[TAM_RUTA];
    if (ruta_de_sistema(argumento, nombre, sizeof nombre)) {
        switch (comprueba_validez_fichero_log(nombre)) {
        case LOG_ACEPTADO: return ESTADO_NORMAL;
        case LOG_OTRO_EN_USO: return ESTADO_LOG_EN_USO;
        case LOG_NOMBRE_NULO:
        case LOG_NO_SE_ABRE: break;
        }
        return ESTADO_LOG_RECHAZADO;
    }
    texto_de_sistema(argumento, nombre, sizeof nombre);
    if (strlen(argumento) >= TAM_RUTA)
        eprintf("decodifica_linea_de_comandos: el nombre del fichero de logging no cabe en %d "
                "bytes: %s",
                TAM_RUTA, nombre);
    else
        eprintf("decodifica_linea_de_comandos: el nombre del fichero de logging no es texto "
                "UTF-8: %s",
                nombre);
    return ESTADO_LOG_RECHAZADO;
}

} // namespace

int informe_pedido(int argc, char **argv)
{
    // The options are ASCII: no library is needed to compare them in any letter case.
    auto es = [](const char *argumento, const char *opcion) {
        auto minuscula = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        for (; *argumento && *opcion; argumento++, opcion++)
            if (minuscula(static_cast<unsigned char>(*argumento)) !=
                minuscula(static_cast<unsigned char>(*opcion)))
                return false;
        return *argumento == *opcion;
    };
    for (int i = 1; i < argc; i++) {
        if (es(argv[i], "-h") || es(argv[i], "--help"))
            return INFORME_AYUDA;
        if (es(argv[i], "--version"))
            return INFORME_VERSION;
        if (es(argv[i], "-l") || es(argv[i], "--log"))
            i++; // a log file's name, whatever it looks like
    }
    return INFORME_NINGUNO;
}

estado_salida decodifica_linea_de_comandos(int argc, char **argv, opciones_programa *opciones)
{
    fija_nombres_de_ficheros();
    estado_salida resultado = fija_ruta_ejecutable(argc > 0 ? argv[0] : nullptr);
    if (resultado != ESTADO_NORMAL)
        return resultado;
    for (int i = 1; i < argc; i++) {
        char argumento[TAM_RUTA];
        convierte_argumento(argv[i], argumento, sizeof argumento);
        if (es_opcion(argumento, "-h", "--help")) {
            opciones->ayuda = true;
        } else if (es_opcion(argumento, "-r", "--res")) {
            opciones->elige_modo = true;
        } else if (es_opcion(argumento, "-p", "--repeticion")) {
            if (++i >= argc) {
                eprintf("decodifica_linea_de_comandos: tienes que especificar un fichero de "
                        "repeticion");
                return ESTADO_REPETICION_SIN_NOMBRE;
            }
            // Read and checked now: a bad recording ends the run before any window opens.
            char nombre[TAM_RUTA];
            if (!ruta_de_sistema(argv[i], nombre, sizeof nombre)) {
                texto_de_sistema(argv[i], nombre, sizeof nombre);
                eprintf("decodifica_linea_de_comandos: el nombre de la repeticion no es texto "
                        "UTF-8 o no cabe en %d bytes: %s",
                        TAM_RUTA, nombre);
                return ESTADO_REPETICION_MALA;
            }
            if (pide_repeticion(nombre) != 0)
                return ESTADO_REPETICION_MALA;
        } else if (es_opcion(argumento, "-l", "--log")) {
            if (++i >= argc) {
                eprintf("decodifica_linea_de_comandos: tienes que especificar un fichero de "
                        "logging");
                return ESTADO_LOG_SIN_NOMBRE;
            }
            // Whatever follows is the name, even when it looks like an option.
            resultado = elige_fichero_log(argv[i]);
            if (resultado != ESTADO_NORMAL)
                return resultado;
        }
    }
    return ESTADO_NORMAL;
}

namespace {

// The program's configuration as the library holds it for the whole run, and what
// its file held.
configuracion_en_memoria configuracion;
bool hay_fichero = false; // quimbelo.cfg exists (read or written this run)
bool configuracion_guardable = false;

// The library works on a memory copy: from here on every configuration call of the
// program works on it, except while the records store has switched to its file.
void abre_configuracion(const std::string &texto)
{
    configuracion_en_memoria anterior = configuracion;
    if (abre_configuracion_en_memoria(&configuracion, texto) == 0) {
        detiene_entrada_x();
        set_config_file(configuracion.ruta);
        reanuda_entrada_x();
    } else {
        eprintf("lee_configuracion: no se pudo preparar la configuracion en memoria: %s; "
                "no se guardara",
                strerror(errno));
        detiene_entrada_x();
        set_config_data(texto.data(), static_cast<int>(texto.size()));
        reanuda_entrada_x();
        configuracion_guardable = false;
    }
    // Only now that the library has left it.
    cierra_configuracion_en_memoria(&anterior);
}

} // namespace

void lee_configuracion(opciones_programa *opciones)
{
    // Under the lock, so that no temporary of a copy writing now is taken.
    int cerrojo = toma_cerrojo("lee_configuracion", fichero_configuracion);
    limpia_temporales(fichero_configuracion);
    suelta_cerrojo(cerrojo);
    std::string texto;
    int leido = lee_fichero_texto("lee_configuracion", fichero_configuracion, &texto);
    // A first run asks the player for a graphics mode; so does a file that cannot be used.
    if (leido == FICHERO_AUSENTE || leido == FICHERO_RECHAZADO)
        opciones->elige_modo = true;
    configuracion_guardable = leido != FICHERO_RECHAZADO;
    hay_fichero = leido == FICHERO_LEIDO || leido == FICHERO_CONVERTIDO;
    abre_configuracion(texto);

    if (fichero_log_apagado()) {
        set_config_string(SECCION_CONFIG, CLAVE_FICHERO_LOG, "NULL");
        guarda_configuracion();
        return;
    }
    // A log file named on the command line, used or refused, wins over the configured one.
    if (fichero_log_en_uso() || fichero_log_rechazado)
        return;
    // A refused configured file costs its message only; the run goes on without one.
    const char *configurado = get_config_string(SECCION_CONFIG, CLAVE_FICHERO_LOG, nullptr);
    if (configurado)
        comprueba_validez_fichero_log(configurado);
}

void guarda_configuracion()
{
    if (configuracion.fd < 0 || ficheros_sin_sitio)
        return;
    flush_config_file();
    std::string texto;
    if (texto_de_configuracion(configuracion, &texto) != 0 || !configuracion_guardable)
        return;
    // What the library writes, it must be able to read next time.
    vuelve_legible(&texto);
    // With nothing stored and no file, there is nothing to write.
    if (!hay_fichero && texto.empty())
        return;
    int cerrojo = toma_cerrojo("guarda_configuracion", fichero_configuracion);
    if (escribe_fichero_texto("guarda_configuracion", fichero_configuracion, texto) == 0)
        hay_fichero = true;
    suelta_cerrojo(cerrojo);
}
