// ficheros.cpp -- the player's own files (configuration and records): read whole
// without ever blocking, taken as UTF-8 or Latin-1, and replaced whole so that a
// failed write never loses the old file.
#include "platform.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Room for "<path>.danado.NNN" and "<path>.nuevo-XXXXXX".
constexpr int TAM_RUTA_DERIVADA = TAM_RUTA + 32;

// The library's reader copies a line into a buffer of 256 bytes, doubled as it fills,
// checking for room for one byte only: a character of several bytes that covers the
// last byte of the buffer (byte 255, 511, ... of the line) writes past it.
bool linea_legible(const unsigned char *linea, size_t largo)
{
    for (size_t limite = 256; limite <= largo; limite *= 2)
        if (linea[limite - 1] >= 0x80)
            return false;
    return true;
}

// Leading spaces of a line change nothing the library reads (it skips them before a
// key), and shift its characters off those bytes.
bool desplaza_linea(std::string *linea)
{
    constexpr size_t MAX_ESPACIOS = 8;
    for (size_t n = 0; n <= MAX_ESPACIOS; n++) {
        std::string prueba = std::string(n, ' ') + *linea;
        if (linea_legible(reinterpret_cast<const unsigned char *>(prueba.data()), prueba.size())) {
            *linea = prueba;
            return true;
        }
    }
    return false;
}

// Every Latin-1 byte is the character of the same number.
std::string latin1_a_utf8(const std::string &texto)
{
    std::string utf8;
    utf8.reserve(texto.size() * 2);
    for (unsigned char c : texto) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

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

// The new file in the same folder, flushed to the disk, then renamed over the
// old one: at every moment the old file or the new one is whole.
int reemplaza_fichero(const char *nativa, const std::string &texto, mode_t modo)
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

mode_t modo_de_fichero_nuevo()
{
    mode_t mascara = umask(0);
    umask(mascara);
    return 0666 & ~mascara;
}

} // namespace

bool vuelve_legible(std::string *texto)
{
    std::string resultado;
    bool legible = true;
    size_t inicio = 0;
    while (inicio < texto->size()) {
        size_t fin = texto->find_first_of("\r\n", inicio);
        if (fin == std::string::npos)
            fin = texto->size();
        std::string linea = texto->substr(inicio, fin - inicio);
        legible = desplaza_linea(&linea) && legible;
        resultado += linea;
        size_t siguiente = texto->find_first_not_of("\r\n", fin);
        if (siguiente == std::string::npos)
            siguiente = texto->size();
        resultado.append(*texto, fin, siguiente - fin);
        inicio = siguiente;
    }
    *texto = resultado;
    return legible;
}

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

int lee_fichero_texto(const char *funcion, const char *ruta, std::string *texto)
{
    texto->clear();
    char conversion[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta, conversion, sizeof conversion);
    int fd = abre_fichero_regular(nativa, O_RDONLY, 0);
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
    // Older files and Latin-1 editors: every byte is then a character.
    bool convertido = !es_texto_utf8(texto->data(), texto->size());
    if (convertido)
        *texto = latin1_a_utf8(*texto);
    // No text holds a zero byte, and the library would drop what follows it in each
    // line; nor can the library read every long line safely. Such a file is kept
    // aside whole for the player.
    if (texto->find('\0') != std::string::npos || !vuelve_legible(texto)) {
        texto->clear();
        return aparta_fichero_danado(funcion, ruta) == 0 ? FICHERO_AUSENTE : FICHERO_RECHAZADO;
    }
    if (convertido) {
        avisa_traza("%s: %s leido como Latin-1", funcion, ruta);
        return FICHERO_CONVERTIDO;
    }
    return FICHERO_LEIDO;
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

int escribe_fichero_texto(const char *funcion, const char *ruta, const std::string &texto)
{
    char conversion[TAM_RUTA];
    char resuelta[PATH_MAX];
    const char *nativa = ruta_para_sistema(ruta, conversion, sizeof conversion);
    if (!nativa) {
        avisa_error_una_vez(funcion, "no se pudo guardar %s: %s", ruta, strerror(ENAMETOOLONG));
        return -1;
    }
    struct stat st;
    mode_t modo = modo_de_fichero_nuevo();
    if (lstat(nativa, &st) == 0) {
        // A link stays a link: the file it names is the one replaced.
        if (S_ISLNK(st.st_mode) && realpath(nativa, resuelta))
            nativa = resuelta;
        if (stat(nativa, &st) == 0) {
            if (!S_ISREG(st.st_mode)) {
                avisa_error_una_vez(funcion, "%s no es un fichero regular; no se usa", ruta);
                return -1;
            }
            modo = st.st_mode & 07777;
        }
    }
    // A failure here shows as the write's own.
    crea_carpeta_para(ruta);
    if (reemplaza_fichero(nativa, texto, modo) != 0) {
        avisa_error_una_vez(funcion, "no se pudo guardar %s: %s", ruta, strerror(errno));
        return -1;
    }
    return 0;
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
