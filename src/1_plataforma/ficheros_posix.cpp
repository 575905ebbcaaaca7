// ficheros_posix.cpp -- the player's own files (configuration and records) on a POSIX
// system: read whole without ever blocking, and replaced whole so that a failed write
// never loses the old file.
#include "plataforma.h"

#include <allegro.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Room for "<path>.danado.NNN" and "<path>.nuevo-XXXXXX".
constexpr int TAM_RUTA_DERIVADA = TAM_RUTA + 32;

bool lee_todo(int fd, std::string *texto)
{
    char bloque[4096];
    for (;;) {
        ssize_t n = read(fd, bloque, sizeof bloque);
        if (n == 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
        if (n > 0)
            texto->append(bloque, static_cast<size_t>(n));
    }
}

bool escribe_todo(int fd, const std::string &texto)
{
    size_t hecho = 0;
    while (hecho < texto.size()) {
        ssize_t n = write(fd, texto.data() + hecho, texto.size() - hecho);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        hecho += static_cast<size_t>(n);
    }
    return true;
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
        // A hard link never replaces what is there: it fails on an existing name.
        if (link(nativa, destino) == 0)
            return unlink(nativa) == 0;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Makes the rename itself last; a folder that cannot be synced only loses that.
void sincroniza_carpeta(const char *nativa)
{
    std::string carpeta = nativa;
    size_t fin = carpeta.rfind('/');
    carpeta = fin == std::string::npos ? "." : fin == 0 ? "/" : carpeta.substr(0, fin);
    int fd = open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

void anota_huella(const struct stat &st, huella_fichero *h)
{
    h->existe = true;
    h->dispositivo = st.st_dev;
    h->nodo = st.st_ino;
    h->tam = static_cast<uint64_t>(st.st_size);
    h->cambio_s = st.st_ctim.tv_sec;
    h->cambio_ns = st.st_ctim.tv_nsec;
}

// Every replacement is a rename of a new file: another file, another node, another change
// time. A file that could not be looked at is taken as changed.
bool sigue_siendo(const char *nativa, const huella_fichero &leida)
{
    struct stat st;
    if (stat(nativa, &st) != 0)
        return errno == ENOENT && !leida.existe;
    huella_fichero ahora;
    anota_huella(st, &ahora);
    return leida.existe && ahora.dispositivo == leida.dispositivo && ahora.nodo == leida.nodo &&
           ahora.tam == leida.tam && ahora.cambio_s == leida.cambio_s &&
           ahora.cambio_ns == leida.cambio_ns;
}

// The new file in the same folder, flushed to the disk, then renamed over the
// old one: at every moment the old file or the new one is whole. With `leida`, only over
// the file read (FICHERO_CAMBIADO otherwise).
int reemplaza_fichero(const char *nativa, const std::string &texto, mode_t modo,
                      const huella_fichero *leida)
{
    char temporal[TAM_RUTA_DERIVADA];
    int escritos = snprintf(temporal, sizeof temporal, "%s.nuevo-XXXXXX", nativa);
    if (escritos < 0 || escritos >= static_cast<int>(sizeof temporal)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = mkostemp(temporal, O_CLOEXEC);
    if (fd < 0)
        return -1;
    bool bien = fchmod(fd, modo) == 0 && escribe_todo(fd, texto) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && bien) {
        bien = false;
        error = errno;
    }
    if (bien && leida && !sigue_siendo(nativa, *leida)) {
        unlink(temporal);
        return FICHERO_CAMBIADO;
    }
    if (bien && rename(temporal, nativa) != 0) {
        bien = false;
        error = errno;
    }
    if (!bien) {
        unlink(temporal);
        errno = error;
        return -1;
    }
    sincroniza_carpeta(nativa);
    return 0;
}

// The file a name leads to, each link of the chain followed even when the last one
// dangles (a drive not mounted): that is the file to replace. False when the name is
// no link.
bool sigue_enlaces(const char *nativa, std::string *destino)
{
    *destino = nativa;
    bool enlace = false;
    // The kernel's own bound on a chain of links.
    for (int saltos = 0; saltos < 40; saltos++) {
        struct stat st;
        if (lstat(destino->c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return enlace;
        char objetivo[PATH_MAX];
        ssize_t n = readlink(destino->c_str(), objetivo, sizeof objetivo - 1);
        if (n <= 0)
            return enlace;
        objetivo[n] = '\0';
        enlace = true;
        size_t barra = destino->rfind('/');
        if (objetivo[0] == '/' || barra == std::string::npos)
            *destino = objetivo;
        else
            *destino = destino->substr(0, barra + 1) + objetivo;
    }
    return enlace;
}

// No write permission for this player, or none for anybody: root may write it, yet a
// file made read-only is one the player keeps as it is.
bool de_solo_lectura(const char *nativa, const struct stat &st)
{
    return (st.st_mode & 0222) == 0 || (access(nativa, W_OK) != 0 && errno == EACCES);
}

std::string carpeta_de(const std::string &nativa)
{
    size_t fin = nativa.rfind('/');
    return fin == std::string::npos ? "." : fin == 0 ? "/" : nativa.substr(0, fin);
}

// A name with its folder resolved (links, "..", "."), for comparing names of files
// that are not there yet.
std::string nombre_canonico(const std::string &nativa)
{
    std::string carpeta = carpeta_de(nativa);
    char *real = realpath(carpeta.c_str(), nullptr);
    std::string resultado = (real ? std::string(real) : carpeta) + "/" +
                            nativa.substr(nativa.rfind('/') + 1);
    free(real);
    return resultado;
}

// "<base>.nuevo-" and the six characters mkostemp puts in.
bool es_temporal_de(const char *entrada, const std::string &base)
{
    const std::string prefijo = base + ".nuevo-";
    return strncmp(entrada, prefijo.c_str(), prefijo.size()) == 0 &&
           strlen(entrada) == prefijo.size() + 6;
}

void borra_temporales_de(const std::string &nativa)
{
    const std::string carpeta = carpeta_de(nativa);
    const std::string base = nativa.substr(nativa.rfind('/') + 1);
    DIR *d = opendir(carpeta.c_str());
    if (!d)
        return;
    while (const struct dirent *e = readdir(d)) {
        if (!es_temporal_de(e->d_name, base))
            continue;
        const std::string ruta = carpeta + "/" + e->d_name;
        struct stat st;
        if (lstat(ruta.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(ruta.c_str()) == 0)
            avisa_traza("limpia_temporales: borrado %s, que dejo una escritura interrumpida",
                    ruta.c_str());
    }
    closedir(d);
}

mode_t modo_de_fichero_nuevo()
{
    mode_t mascara = umask(0);
    umask(mascara);
    return 0666 & ~mascara;
}

} // namespace

int abre_fichero_regular(const char *nativa, int banderas, int modo)
{
    if (!nativa) {
        errno = ENAMETOOLONG;
        return -1;
    }
    struct stat st;
    // Nothing is opened that is not a regular file: opening a FIFO blocks, and
    // opening some devices does something. A folder fails as open(2) fails on it.
    auto rechaza = [](const struct stat &s) {
        errno = EISDIR;
        return S_ISDIR(s.st_mode) ? -1 : FICHERO_NO_REGULAR;
    };
    if (stat(nativa, &st) == 0 && !S_ISREG(st.st_mode))
        return rechaza(st);
    // Non-blocking too, in case the name was replaced by a FIFO in between.
    int fd = open(nativa, banderas | O_NONBLOCK | O_CLOEXEC, modo);
    if (fd < 0)
        return -1;
    bool visto = fstat(fd, &st) == 0;
    if (!visto || !S_ISREG(st.st_mode)) {
        int error = errno;
        close(fd);
        errno = error;
        return visto ? rechaza(st) : -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int lee_fichero_texto(const char *funcion, const char *ruta, std::string *texto,
                      huella_fichero *huella)
{
    texto->clear();
    huella_fichero vista;
    char conversion[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta, conversion, sizeof conversion);
    int fd = abre_fichero_regular(nativa, O_RDONLY, 0);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0)
        anota_huella(st, &vista);
    if (huella)
        *huella = vista;
    if (fd == FICHERO_NO_REGULAR) {
        avisa_error_una_vez(funcion, "%s no es un fichero regular; no se usa", ruta);
        return FICHERO_RECHAZADO;
    }
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR))
        return FICHERO_AUSENTE;
    bool leido = fd >= 0 && lee_todo(fd, texto);
    int error = errno;
    if (fd >= 0)
        close(fd);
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
    int fd = abre_fichero_regular(ruta_para_sistema(ruta, conversion, sizeof conversion),
                                  O_RDONLY, 0);
    if (fd < 0)
        return fd;
    struct stat st;
    bool leido = fstat(fd, &st) == 0;
    if (leido && static_cast<unsigned long long>(st.st_size) > maximo) {
        errno = EFBIG;
        leido = false;
    }
    leido = leido && lee_todo(fd, bytes);
    int error = errno;
    close(fd);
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
    struct stat st;
    mode_t modo = modo_de_fichero_nuevo();
    if (stat(destino.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            avisa_error_una_vez(funcion, "%s no es un fichero regular; no se usa", ruta);
            return -1;
        }
        if (de_solo_lectura(destino.c_str(), st)) {
            avisa_error_una_vez(funcion, "%s es de solo lectura; no se modifica", ruta);
            return -1;
        }
        modo = st.st_mode & 07777;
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
    const int reemplazo = reemplaza_fichero(destino.c_str(), texto, modo, leida);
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
    struct stat st;
    mode_t modo = modo_de_fichero_nuevo();
    if (stat(destino.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || de_solo_lectura(destino.c_str(), st)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? EACCES : EINVAL;
            return -1;
        }
        modo = st.st_mode & 07777;
    }
    if (!enlace && crea_carpeta_para(ruta) != 0)
        return -1;
    return reemplaza_fichero(destino.c_str(), bytes, modo, nullptr) == 0 ? 0 : -1;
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
    if (rename(nativa_de, nativa_a) != 0)
        return -1;
    sincroniza_carpeta(nativa_a);
    return 0;
}

int toma_cerrojo(const char *funcion, const char *ruta)
{
    char conversion[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta, conversion, sizeof conversion);
    if (!nativa)
        return -1;
    const std::string carpeta = carpeta_de(nativa);
    int fd = open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The other copy holds it only while it writes a small file; one that is stopped
    // (a debugger, SIGSTOP) must not freeze this one's screen.
    constexpr int ESPERA_MS = 500, PASO_MS = 10;
    for (int esperado = 0; esperado <= ESPERA_MS; esperado += PASO_MS) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return fd;
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        usleep(PASO_MS * 1000);
    }
    const int error = errno;
    close(fd);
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
    int fd = open(carpeta_de(nativa).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

void suelta_cerrojo(int cerrojo)
{
    if (cerrojo >= 0)
        close(cerrojo); // closing the last descriptor releases the lock
}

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
    const std::string nombre = std::string(nativa).substr(std::string(nativa).rfind('/') + 1);
    const size_t punto = nombre.rfind('.');
    const std::string carpeta = carpeta_de(nativa);
    DIR *d = opendir(carpeta.c_str());
    if (!d || punto == std::string::npos) {
        if (d)
            closedir(d);
        return;
    }
    const std::string extension = nombre.substr(punto);
    while (const struct dirent *e = readdir(d)) {
        // "<name><extension>.nuevo-XXXXXX", of any name with that extension.
        const std::string entrada = e->d_name;
        const size_t fin = entrada.rfind(extension + ".nuevo-");
        if (fin == std::string::npos || fin == 0 ||
            !es_temporal_de(e->d_name, entrada.substr(0, fin + extension.size())))
            continue;
        const std::string ruta_entrada = carpeta + "/" + entrada;
        struct stat st;
        if (lstat(ruta_entrada.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            unlink(ruta_entrada.c_str()) == 0)
            avisa_traza("limpia_temporales: borrado %s, que dejo una escritura interrumpida",
                        ruta_entrada.c_str());
    }
    closedir(d);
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
    struct stat sa, sb;
    if (stat(da.c_str(), &sa) == 0 && stat(db.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return nombre_canonico(da) == nombre_canonico(db);
}

int abre_configuracion_en_memoria(configuracion_en_memoria *c, const std::string &texto)
{
    c->fd = memfd_create("quimbelo-configuracion", MFD_CLOEXEC);
    if (c->fd < 0)
        return -1;
    snprintf(c->ruta, sizeof c->ruta, "/proc/self/fd/%d", c->fd);
    struct stat st;
    if (!escribe_todo(c->fd, texto) || stat(c->ruta, &st) != 0) {
        cierra_configuracion_en_memoria(c);
        return -1;
    }
    return 0;
}

int texto_de_configuracion(const configuracion_en_memoria &c, std::string *texto)
{
    texto->clear();
    return lseek(c.fd, 0, SEEK_SET) == 0 && lee_todo(c.fd, texto) ? 0 : -1;
}

void cierra_configuracion_en_memoria(configuracion_en_memoria *c)
{
    if (c->fd >= 0)
        close(c->fd);
    c->fd = -1;
    c->ruta[0] = '\0';
}
