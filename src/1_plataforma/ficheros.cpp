// ficheros.cpp -- the player's own files (configuration and records), on either system:
// read whole without ever blocking; replaced whole (a temporary beside the file, flushed to
// the disk, renamed over it) so that a kill or a power cut leaves the old file or the new
// one; a damaged file moved aside; the temporaries of a killed copy cleaned up; the lock
// between two copies. The system's own calls are in ficheros_posix.cpp and
// ficheros_windows.cpp (ficheros_sistema.h).
#include "ficheros_sistema.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr const char *SUFIJO_TEMPORAL = ".nuevo-"; // and six characters of the system's

std::string nombre_de(const std::string &nativa)
{
    const size_t fin = nativa.find_last_of(SEPARADORES);
    return fin == std::string::npos ? nativa : nativa.substr(fin + 1);
}

// "<base>.nuevo-" and the six characters crea_temporal puts in.
bool es_temporal_de(const std::string &entrada, const std::string &base)
{
    const std::string prefijo = base + SUFIJO_TEMPORAL;
    return entrada.size() == prefijo.size() + 6 && entrada.compare(0, prefijo.size(), prefijo) == 0;
}

// The file a name leads to, each link of the chain followed even when the last one
// dangles (a drive not mounted): that is the file to replace. False when the name is
// no link.
bool sigue_enlaces(const char *nativa, std::string *destino)
{
    *destino = nativa;
    bool enlace = false;
    // The Linux kernel's own bound on a chain of links.
    for (int saltos = 0; saltos < 40; saltos++) {
        std::string objetivo;
        if (!lee_enlace(*destino, &objetivo) || objetivo.empty())
            return enlace;
        enlace = true;
        const size_t barra = destino->find_last_of(SEPARADORES);
        if (es_ruta_absoluta(objetivo) || barra == std::string::npos)
            *destino = objetivo;
        else
            *destino = destino->substr(0, barra + 1) + objetivo;
    }
    return enlace;
}

// Every replacement is a rename of a new file: another file, another node, another change
// time. A file that could not be looked at is taken as changed.
bool sigue_siendo(const char *nativa, const huella_fichero &leida)
{
    huella_fichero ahora;
    if (huella_de(nativa, &ahora) != 0)
        return errno == ENOENT && !leida.existe;
    return leida.existe && ahora.existe && ahora.dispositivo == leida.dispositivo &&
           ahora.nodo == leida.nodo && ahora.tam == leida.tam &&
           ahora.cambio_s == leida.cambio_s && ahora.cambio_ns == leida.cambio_ns;
}

// The new file in the same folder, flushed to the disk, then renamed over the old one:
// at every moment the old file or the new one is whole. With `leida`, only over the file
// read (FICHERO_CAMBIADO otherwise).
int reemplaza_fichero(const char *nativa, const std::string &texto, unsigned modo,
                      const huella_fichero *leida)
{
    std::string temporal;
    const int fd = crea_temporal(std::string(nativa) + SUFIJO_TEMPORAL, modo, &temporal);
    if (fd < 0)
        return -1;
    bool bien = escribe_todo(fd, texto) && vacia_a_disco(fd);
    int error = errno;
    if (!cierra_escrito(fd) && bien) {
        bien = false;
        error = errno;
    }
    if (bien && leida && !sigue_siendo(nativa, *leida)) {
        borra_fichero(temporal.c_str());
        return FICHERO_CAMBIADO;
    }
    if (bien && renombra_encima(temporal.c_str(), nativa) != 0) {
        bien = false;
        error = errno;
    }
    if (!bien) {
        borra_fichero(temporal.c_str());
        errno = error;
        return -1;
    }
    return 0;
}

// Moves a damaged file to the first free "<ruta>.danado", "<ruta>.danado.1", …;
// an earlier copy is never replaced. The name used into destino; false when none could be.
bool aparta_sin_pisar(const char *nativa, char *destino, int tam)
{
    if (!nativa)
        return false;
    for (int n = 0; n < 1000; n++) {
        int escritos = n == 0 ? snprintf(destino, tam, "%s.danado", nativa)
                              : snprintf(destino, tam, "%s.danado.%d", nativa, n);
        if (escritos < 0 || escritos >= tam)
            return false;
        if (renombra_sin_pisar(nativa, destino) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Removes the plain files of the folder whose names `es_suyo` takes for temporaries a
// killed copy left, each traced.
template <typename Criterio> void borra_temporales(const std::string &carpeta, Criterio es_suyo)
{
    for (const entrada_carpeta &e : entradas_de(carpeta)) {
        if (!e.regular || !es_suyo(e.nombre))
            continue;
        const std::string ruta = une(carpeta, e.nombre);
        if (borra_fichero(ruta.c_str()) == 0)
            avisa_traza("limpia_temporales: borrado %s, que dejo una escritura interrumpida",
                        ruta.c_str());
    }
}

void borra_temporales_de(const std::string &nativa)
{
    const std::string base = nombre_de(nativa);
    borra_temporales(carpeta_de(nativa),
                     [&](const std::string &entrada) { return es_temporal_de(entrada, base); });
}

} // namespace

std::string carpeta_de(const std::string &nativa)
{
    const size_t fin = nativa.find_last_of(SEPARADORES);
    return fin == std::string::npos ? "." : fin == 0 ? nativa.substr(0, 1) : nativa.substr(0, fin);
}

std::string une(const std::string &carpeta, const std::string &nombre)
{
    const bool con_separador =
        !carpeta.empty() && std::strchr(SEPARADORES, carpeta.back()) != nullptr;
    return con_separador ? carpeta + nombre : carpeta + SEPARADOR + nombre;
}

// ---- Reading --------------------------------------------------------------------------------

int lee_fichero_texto(const char *funcion, const char *ruta, std::string *texto,
                      huella_fichero *huella)
{
    texto->clear();
    if (huella)
        *huella = {};
    char conversion[TAM_RUTA];
    const int fd = abre_para_lectura(ruta_para_sistema(ruta, conversion, sizeof conversion));
    if (fd == FICHERO_NO_REGULAR) {
        avisa_error_una_vez(funcion, "%s no es un fichero regular; no se usa", ruta);
        return FICHERO_RECHAZADO;
    }
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR))
        return FICHERO_AUSENTE;
    if (fd >= 0 && huella)
        anota_huella(fd, huella);
    const bool leido = fd >= 0 && lee_todo(fd, texto);
    const int error = errno;
    cierra_fichero(fd);
    if (!leido) {
        texto->clear();
        avisa_error_una_vez(funcion, "no se pudo leer %s: %s", ruta, strerror(error));
        return FICHERO_RECHAZADO;
    }
    const int resultado = acepta_texto_leido(funcion, ruta, texto);
    // A damaged file moved aside, or left where it was, was not read.
    if (huella && (resultado == FICHERO_AUSENTE || resultado == FICHERO_RECHAZADO))
        *huella = {};
    return resultado;
}

int lee_fichero_binario(const char *ruta, std::string *bytes, size_t maximo)
{
    bytes->clear();
    char conversion[TAM_RUTA];
    const int fd = abre_para_lectura(ruta_para_sistema(ruta, conversion, sizeof conversion));
    if (fd < 0)
        return fd;
    const long long tam = tam_fichero_regular(fd);
    bool leido = tam >= 0;
    if (leido && static_cast<unsigned long long>(tam) > maximo) {
        errno = EFBIG;
        leido = false;
    }
    leido = leido && lee_todo(fd, bytes);
    int error = errno;
    cierra_fichero(fd);
    // A file still growing past the limit is as refused as one already over it.
    if (leido && bytes->size() > maximo) {
        error = EFBIG;
        leido = false;
    }
    if (!leido) {
        bytes->clear();
        errno = error;
        return -1;
    }
    return 0;
}

int aparta_fichero_danado(const char *funcion, const char *ruta)
{
    char conversion[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta, conversion, sizeof conversion);
    char destino[TAM_RUTA_DERIVADA];
    if (!aparta_sin_pisar(nativa, destino, sizeof destino)) {
        avisa_error_una_vez(funcion, "el fichero %s esta danado y no se pudo apartar", ruta);
        return -1;
    }
    avisa_error("%s: el fichero %s esta danado; se ha apartado como %s", funcion, ruta, destino);
    return 0;
}

// ---- Writing --------------------------------------------------------------------------------

int escribe_fichero_texto(const char *funcion, const char *ruta, const std::string &texto,
                          const huella_fichero *leida)
{
    char conversion[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta, conversion, sizeof conversion);
    if (!nativa) {
        avisa_error_una_vez(funcion, "no se pudo guardar %s: %s", ruta, strerror(ENAMETOOLONG));
        return -1;
    }
    std::string destino;
    const bool enlace = sigue_enlaces(nativa, &destino);
    const vistazo_fichero visto = mira_fichero(destino.c_str());
    if (visto.existe && !visto.regular) {
        avisa_error_una_vez(funcion, "%s no es un fichero regular; no se usa", ruta);
        return -1;
    }
    // A file made read-only is one the player keeps as it is.
    if (visto.existe && visto.solo_lectura) {
        avisa_error_una_vez(funcion, "%s es de solo lectura; no se modifica", ruta);
        return -1;
    }
    // A link's folders are the player's to mount or make: only the game's own are made.
    std::string fallida;
    if (!enlace && crea_carpeta_para(ruta, &fallida) != 0) {
        const int error = errno;
        char carpeta[TAM_RUTA];
        texto_de_sistema(fallida.c_str(), carpeta, sizeof carpeta);
        avisa_error_una_vez(funcion, "no se pudo guardar %s: no se pudo crear la carpeta %s: %s",
                            ruta, carpeta, strerror(error));
        return -1;
    }
    const int reemplazo = reemplaza_fichero(destino.c_str(), texto, visto.modo, leida);
    if (reemplazo == FICHERO_CAMBIADO)
        return FICHERO_CAMBIADO;
    if (reemplazo != 0) {
        const int error = errno;
        if (enlace) {
            char objetivo[TAM_RUTA];
            texto_de_sistema(destino.c_str(), objetivo, sizeof objetivo);
            avisa_error_una_vez(funcion, "no se pudo guardar %s, enlace a %s: %s", ruta,
                                objetivo, strerror(error));
        } else {
            avisa_error_una_vez(funcion, "no se pudo guardar %s: %s", ruta, strerror(error));
        }
        return -1;
    }
    return 0;
}

int escribe_fichero_binario(const char *ruta, const std::string &bytes)
{
    char conversion[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta, conversion, sizeof conversion);
    if (!nativa) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::string destino;
    const bool enlace = sigue_enlaces(nativa, &destino);
    const vistazo_fichero visto = mira_fichero(destino.c_str());
    if (visto.existe && (!visto.regular || visto.solo_lectura)) {
        errno = visto.carpeta ? EISDIR : visto.regular ? EACCES : EINVAL;
        return -1;
    }
    if (!enlace && crea_carpeta_para(ruta) != 0)
        return -1;
    return reemplaza_fichero(destino.c_str(), bytes, visto.modo, nullptr) == 0 ? 0 : -1;
}

int mueve_fichero(const char *de, const char *a)
{
    char conversion_de[TAM_RUTA], conversion_a[TAM_RUTA];
    const char *nativa_de = ruta_para_sistema(de, conversion_de, sizeof conversion_de);
    const char *nativa_a = ruta_para_sistema(a, conversion_a, sizeof conversion_a);
    if (!nativa_de || !nativa_a) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return renombra_encima(nativa_de, nativa_a);
}

// ---- The lock between two copies --------------------------------------------------------------

int toma_cerrojo(const char *funcion, const char *ruta)
{
    char conversion[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta, conversion, sizeof conversion);
    if (!nativa)
        return -1;
    const std::string carpeta = carpeta_de(nativa);
    const int fd = abre_cerrojo(carpeta);
    if (fd < 0)
        return -1;
    // The other copy holds it only while it writes a small file; one that is stopped
    // (a debugger, SIGSTOP) must not freeze this one's screen.
    constexpr int ESPERA_MS = 500, PASO_MS = 10;
    for (int esperado = 0; esperado <= ESPERA_MS; esperado += PASO_MS) {
        if (intenta_cerrojo(fd) == 0)
            return fd;
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(PASO_MS));
    }
    const int error = errno;
    cierra_fichero(fd);
    if (error == EWOULDBLOCK) {
        char texto[TAM_RUTA];
        texto_de_sistema(carpeta.c_str(), texto, sizeof texto);
        avisa_error_una_vez(funcion,
                            "otra copia del juego no suelta la carpeta %s; se sigue sin esperarla",
                            texto);
    }
    return -1;
}

int prueba_cerrojo(const char *ruta)
{
    char conversion[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta, conversion, sizeof conversion);
    if (!nativa)
        return -1;
    int fd = abre_cerrojo(carpeta_de(nativa));
    if (fd >= 0 && intenta_cerrojo(fd) != 0) {
        cierra_fichero(fd);
        fd = -1;
    }
    return fd;
}

void suelta_cerrojo(int cerrojo)
{
    cierra_fichero(cerrojo); // closing the last descriptor releases the lock
}

// ---- What a killed copy left -------------------------------------------------------------------

void limpia_temporales(const char *ruta)
{
    char conversion[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta, conversion, sizeof conversion);
    if (!nativa)
        return;
    std::string destino;
    borra_temporales_de(nativa);
    if (sigue_enlaces(nativa, &destino))
        borra_temporales_de(destino);
}

void limpia_temporales_de_extension(const char *ruta)
{
    char conversion[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta, conversion, sizeof conversion);
    if (!nativa)
        return;
    const std::string nombre = nombre_de(nativa);
    const size_t punto = nombre.rfind('.');
    if (punto == std::string::npos)
        return;
    const std::string extension = nombre.substr(punto);
    // "<name><extension>.nuevo-XXXXXX", of any name with that extension.
    borra_temporales(carpeta_de(nativa), [&](const std::string &entrada) {
        const size_t fin = entrada.rfind(extension + SUFIJO_TEMPORAL);
        return fin != std::string::npos && fin != 0 &&
               es_temporal_de(entrada, entrada.substr(0, fin + extension.size()));
    });
}

bool mismo_fichero(const char *a, const char *b)
{
    char ca[TAM_RUTA], cb[TAM_RUTA];
    const char *na = ruta_para_sistema(a, ca, sizeof ca);
    const char *nb = ruta_para_sistema(b, cb, sizeof cb);
    if (!na || !nb || !na[0] || !nb[0])
        return false;
    std::string da, db;
    sigue_enlaces(na, &da);
    sigue_enlaces(nb, &db);
    huella_fichero ha, hb;
    if (huella_de(da.c_str(), &ha) == 0 && huella_de(db.c_str(), &hb) == 0)
        return ha.dispositivo == hb.dispositivo && ha.nodo == hb.nodo;
    return mismo_nombre(da, db);
}

// ---- Single files by descriptor ----------------------------------------------------------------

bool lee_en(int fd, long long posicion, unsigned char *buf, size_t n)
{
    size_t leidos = 0;
    while (leidos < n) {
        const long long r =
            lee_parte(fd, posicion + static_cast<long long>(leidos), buf + leidos, n - leidos);
        if (r <= 0)
            return false;
        leidos += static_cast<size_t>(r);
    }
    return true;
}
