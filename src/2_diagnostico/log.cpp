// log.cpp -- the trace log: every traced line goes to the log file in use and
// into a short in-memory list of the latest lines.
#include "diagnostico.h"
#include "log_interno.h"

#include "plataforma.h"

#include <allegro.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

mensaje_log *log_inicio = nullptr;
mensaje_log *log_fin = nullptr;
uint32_t log_num = 0;
uint32_t log_max = 1;
char nombre_fichero_log[1024];
bool fichero_log_rechazado = false;

namespace {

constexpr int TAM_TRABAJO = 1024;

// The log's own state: running, a log file in use (nombre_fichero_log names it), log files
// turned off by the name "NULL". Main thread only.
bool activo = false;
bool fichero_en_uso = false;
bool fichero_apagado = false;

// Some line of this run reached the log file: only then is its name worth remembering.
bool linea_en_fichero = false;
// The log file stopped opening (a removed folder, an unmounted drive): off for the rest
// of the run, reported once.
bool fichero_log_perdido = false;
// Lines that opened the file but did not reach it (a full disk), reported once.
bool lineas_perdidas = false;

// The date in asctime's form; its final newline goes when lprintf splits lines.
const char *fecha_actual()
{
    time_t ahora = time(nullptr);
    const struct tm *local = localtime(&ahora);
    return local ? asctime(local) : "fecha desconocida\n";
}

// Opens a log path, in the library's encoding, for appending (created when
// missing). Null when it cannot be opened; *no_regular then tells a FIFO, device or
// folder, which is never opened: it would block or do something.
FILE *abre_fichero_log(const char *ruta, bool *no_regular = nullptr)
{
    char nombre[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta, nombre, sizeof nombre);
    if (no_regular)
        *no_regular = false;
    return nativa ? abre_para_anadir(nativa, no_regular) : nullptr;
}

mensaje_log *crea_centinela()
{
    return static_cast<mensaje_log *>(calloc(1, sizeof(mensaje_log)));
}

} // namespace

inicio_log inicializa_logging(unsigned capacidad)
{
    if (activo) {
        eprintf("inicializa_logging: el bit de log ya estaba activado.");
        return LOG_YA_ACTIVO;
    }
    log_inicio = crea_centinela();
    if (!log_inicio) {
        eprintf("inicializa_logging #1: no hay suficiente memoria");
        return LOG_SIN_MEMORIA_INICIO;
    }
    log_fin = crea_centinela();
    if (!log_fin) {
        eprintf("inicializa_logging #2: no hay suficiente memoria");
        free(log_inicio);
        log_inicio = nullptr;
        return LOG_SIN_MEMORIA_FIN;
    }
    log_inicio->siguiente = log_fin;
    log_fin->anterior = log_inicio;
    log_max = capacidad ? capacidad : 1;
    log_num = 0;
    activo = true;

    // The single space makes the blank line that separates runs in the file.
    lprintf(" \nComenzando logging. Fecha actual: %s", fecha_actual());
    muestra_version(1);
    return LOG_INICIADO;
}

void finaliza_logging()
{
    if (!activo) {
        eprintf("finaliza_logging: el bit de log estaba desactivado.");
        return;
    }
    lprintf("finaliza_logging: Cerrando. Fecha %s", fecha_actual());
    vacia_log();
    free(log_inicio);
    free(log_fin);
    log_inicio = log_fin = nullptr;
    activo = false;
    // The next run finds the same file through the configuration.
    if (fichero_en_uso || (fichero_log_perdido && linea_en_fichero))
        set_config_string(SECCION_CONFIG, CLAVE_FICHERO_LOG, nombre_fichero_log);
}

void lprintf(const char *formato, ...)
{
    if (!activo)
        return;
    char texto[TAM_TRABAJO];
    va_list argumentos;
    va_start(argumentos, formato);
    uvszprintf(texto, sizeof texto, formato, argumentos);
    va_end(argumentos);

    // ustrtok keeps its place between calls: nothing below may trace.
    for (char *linea = ustrtok(texto, "\n"); linea; linea = ustrtok(nullptr, "\n"))
        crea_mensaje_log(linea);
    recorta_log();
}

namespace {

// Appends one line to the log file in use. Every failure is queued once: the queue would
// otherwise fill with the same message and end the run.
void escribe_en_fichero_log(const char *linea)
{
    FILE *fichero = abre_fichero_log(nombre_fichero_log);
    if (!fichero) {
        eprintf("crea_mensaje_log: no se pudo abrir el fichero de log %s: %s; no se escribe mas "
                "en el",
                nombre_fichero_log, strerror(errno));
        fichero_en_uso = false;
        fichero_log_perdido = true;
        return;
    }
    bool escrita = fprintf(fichero, "%s\n", linea) >= 0;
    escrita = fclose(fichero) == 0 && escrita;
    if (escrita) {
        linea_en_fichero = true;
    } else if (!lineas_perdidas) {
        lineas_perdidas = true;
        eprintf("crea_mensaje_log: se pierden lineas del fichero de log %s: %s", nombre_fichero_log,
                strerror(errno));
    }
}

} // namespace

void crea_mensaje_log(const char *linea)
{
    if (!linea) {
        eprintf("crea_mensaje_log: puntero nulo");
        return;
    }
    if (fichero_en_uso)
        escribe_en_fichero_log(linea);
    auto *nodo = static_cast<mensaje_log *>(malloc(sizeof(mensaje_log)));
    if (!nodo) {
        eprintf("crea_mensaje_log: #1 no hay suficiente memoria libre. Se queria mostrar:\n%s",
                linea);
        return;
    }
    size_t tam = strlen(linea) + 1;
    nodo->texto = static_cast<char *>(malloc(tam));
    if (!nodo->texto) {
        free(nodo);
        eprintf("crea_mensaje_log: #2 no hay suficiente memoria libre. Se queria mostrar:\n%s",
                linea);
        return;
    }
    memcpy(nodo->texto, linea, tam);
    nodo->siguiente = log_fin;
    nodo->anterior = log_fin->anterior;
    log_fin->anterior->siguiente = nodo;
    log_fin->anterior = nodo;
    log_num++;
}

void destruye_mensaje_log(mensaje_log *nodo)
{
    if (!nodo) {
        eprintf("destruye_mensaje_log: error, puntero nulo");
        return;
    }
    mensaje_log *anterior = nodo->anterior;
    mensaje_log *siguiente = nodo->siguiente;
    free(nodo->texto);
    free(nodo);
    if (anterior)
        anterior->siguiente = siguiente;
    if (siguiente)
        siguiente->anterior = anterior;
    log_num--;
}

void vacia_log()
{
    if (!log_inicio)
        return;
    mensaje_log *nodo = log_inicio->siguiente;
    while (nodo && nodo->texto) {
        mensaje_log *siguiente = nodo->siguiente;
        destruye_mensaje_log(nodo);
        nodo = siguiente;
    }
}

void recorta_log()
{
    while (log_num >= log_max && log_inicio && log_inicio->siguiente &&
           log_inicio->siguiente->texto)
        destruye_mensaje_log(log_inicio->siguiente);
}

validez_log comprueba_validez_fichero_log(const char *nombre)
{
    if (!nombre) {
        eprintf("comprueba_validez_fichero_log: puntero nulo");
        return LOG_NOMBRE_NULO;
    }
    if (ustricmp(nombre, "NULL") == 0) {
        fichero_en_uso = false;
        fichero_apagado = true;
        return LOG_ACEPTADO;
    }
    if (fichero_en_uso) {
        eprintf("comprueba_validez_fichero_log: no se puede usar %s", nombre);
        eprintf("comprueba_validez_fichero_log: %s ya esta siendo usado", nombre_fichero_log);
        return LOG_OTRO_EN_USO;
    }
    char ruta[sizeof nombre_fichero_log];
    // A relative name whose current folder cannot be read or does not fit is refused.
    const bool resuelta = ruta_absoluta(ruta, nombre, sizeof ruta);
    // Lines appended there would spoil the game's own files, and the test open would make
    // an empty records file, which reads as damaged.
    const char *propio = !resuelta                                     ? nullptr
                         : mismo_fichero(ruta, fichero_records)       ? "el de records"
                         : mismo_fichero(ruta, fichero_configuracion) ? "el de configuracion"
                                                                      : nullptr;
    if (propio) {
        eprintf("comprueba_validez_fichero_log: No se puede usar %s como fichero de logging: es "
                "%s del juego.",
                ruta, propio);
        return LOG_NO_SE_ABRE;
    }
    bool no_regular = false;
    FILE *prueba = resuelta ? abre_fichero_log(ruta, &no_regular) : nullptr;
    if (no_regular) {
        // The run goes on without a log file, and this choice is not stored.
        eprintf("comprueba_validez_fichero_log: No se puede usar %s como fichero de logging: "
                "no es un fichero regular.",
                ruta);
        fichero_log_rechazado = true;
        return LOG_ACEPTADO;
    }
    if (!prueba) {
        eprintf("comprueba_validez_fichero_log: No se puede usar %s como fichero de logging.",
                resuelta ? ruta : nombre);
        return LOG_NO_SE_ABRE;
    }
    fclose(prueba);
    linea_en_fichero = fichero_log_perdido = lineas_perdidas = false;
    ustrzcpy(nombre_fichero_log, sizeof nombre_fichero_log, ruta);
    fichero_en_uso = true;
    return LOG_ACEPTADO;
}

bool log_activo()
{
    return activo;
}

bool fichero_log_en_uso()
{
    return fichero_en_uso;
}

bool fichero_log_apagado()
{
    return fichero_apagado;
}

void usa_fichero_log(const char *ruta)
{
    ustrzcpy(nombre_fichero_log, sizeof nombre_fichero_log, ruta);
    fichero_en_uso = ruta[0] != '\0';
}

void olvida_fichero_log()
{
    fichero_en_uso = fichero_apagado = false;
    fichero_log_rechazado = false;
    nombre_fichero_log[0] = '\0';
}
