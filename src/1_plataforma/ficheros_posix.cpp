// ficheros_posix.cpp -- what the player's files ask of a POSIX system (ficheros_sistema.h),
// and the configuration text in a memory file.
#include "ficheros_sistema.h"

#include <allegro.h>

#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// No write permission for this player, or none for anybody: root may write it, yet a
// file made read-only is one the player keeps as it is.
bool de_solo_lectura(const char *nativa, const struct stat &st)
{
    // access is asked only when some write bit is set, and only EACCES counts: a failure for
    // another reason, such as a file system mounted read-only (EROFS), does not mark the file as
    // read-only.
    return (st.st_mode & 0222) == 0 || (access(nativa, W_OK) != 0 && errno == EACCES);
}

mode_t modo_de_fichero_nuevo()
{
    // The mask can only be read by setting another, so the old one is put back at once. With a
    // mask of 022 the result is 0666 & ~022 = 0644.
    mode_t mascara = umask(0);
    umask(mascara);
    return 0666 & ~mascara;
}

// Makes a rename last; a folder that cannot be synced only loses that.
void sincroniza_carpeta(const char *nativa)
{
    int fd = open(carpeta_de(nativa).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

void anota_estado(const struct stat &st, huella_fichero *h)
{
    h->existe = true;
    h->dispositivo = st.st_dev;
    h->nodo = st.st_ino;
    h->tam = static_cast<uint64_t>(st.st_size);
    // The change time, not the modification time: writing, chmod and renaming may all move it, and
    // a program cannot set it back with utimes.
    h->cambio_s = st.st_ctim.tv_sec;
    h->cambio_ns = st.st_ctim.tv_nsec;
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
        // errno matters only for the folder's -1; a caller tells FICHERO_NO_REGULAR by the value
        // itself.
        errno = EISDIR;
        return S_ISDIR(s.st_mode) ? -1 : FICHERO_NO_REGULAR;
    };
    // A failed stat is not an error yet: open below either creates the file, if banderas ask for
    // it, or fails with its own errno.
    if (stat(nativa, &st) == 0 && !S_ISREG(st.st_mode))
        return rechaza(st);
    // Non-blocking too, in case the name was replaced by a FIFO in between.
    int fd = open(nativa, banderas | O_NONBLOCK | O_CLOEXEC, modo);
    if (fd < 0)
        return -1;
    // Asks about what was really opened, since the name may lead elsewhere by now.
    bool visto = fstat(fd, &st) == 0;
    if (!visto || !S_ISREG(st.st_mode)) {
        // close may change errno, so the reason fstat failed is kept across it.
        int error = errno;
        close(fd);
        errno = error;
        return visto ? rechaza(st) : -1;
    }
    // O_NONBLOCK was only for the opening; the caller gets a descriptor with ordinary blocking
    // reads and writes.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int abre_para_lectura(const char *nativa)
{
    return abre_fichero_regular(nativa, O_RDONLY, 0);
}

bool lee_todo(int fd, std::string *texto)
{
    char bloque[4096];
    for (;;) {
        ssize_t n = read(fd, bloque, sizeof bloque);
        if (n == 0)
            return true;
        // An interrupted read (EINTR) passes both this test and the next and is tried again. After
        // a real failure, texto keeps the blocks already appended.
        if (n < 0 && errno != EINTR)
            return false;
        if (n > 0)
            texto->append(bloque, static_cast<size_t>(n));
    }
}

void anota_huella(int fd, huella_fichero *huella)
{
    struct stat st;
    if (fstat(fd, &st) == 0)
        anota_estado(st, huella);
}

int huella_de(const char *nativa, huella_fichero *huella)
{
    struct stat st;
    if (stat(nativa, &st) != 0)
        return -1;
    anota_estado(st, huella);
    return 0;
}

vistazo_fichero mira_fichero(const char *nativa)
{
    vistazo_fichero v;
    struct stat st;
    // Set before stat, so that a missing name still returns with the mode a new file would get.
    v.modo = modo_de_fichero_nuevo();
    if (stat(nativa, &st) != 0)
        return v;
    v.existe = true;
    v.carpeta = S_ISDIR(st.st_mode);
    v.regular = S_ISREG(st.st_mode);
    v.solo_lectura = v.regular && de_solo_lectura(nativa, st);
    // Drops the file type and keeps the permissions with setuid, setgid and sticky: 0100644
    // becomes 0644.
    v.modo = st.st_mode & 07777;
    return v;
}

bool lee_enlace(const std::string &nativa, std::string *objetivo)
{
    struct stat st;
    if (lstat(nativa.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    char texto[PATH_MAX];
    // readlink writes no final zero, so n alone marks where the target ends.
    ssize_t n = readlink(nativa.c_str(), texto, sizeof texto - 1);
    if (n <= 0)
        return false;
    objetivo->assign(texto, static_cast<size_t>(n));
    return true;
}

bool es_ruta_absoluta(const std::string &nativa)
{
    return !nativa.empty() && nativa[0] == '/';
}

// A name with its folder resolved (links, "..", "."), for comparing names of files
// that are not there yet.
bool mismo_nombre(const std::string &a, const std::string &b)
{
    // Only the folder goes through realpath, which fails on a missing file. If x is a plain
    // folder, /a/x/../f and /a/f both give /a/f. A folder that cannot be resolved is compared as
    // written.
    auto canonico = [](const std::string &nativa) {
        std::string carpeta = carpeta_de(nativa);
        char *real = realpath(carpeta.c_str(), nullptr);
        std::string resultado = (real ? std::string(real) : carpeta) + "/" +
                                nativa.substr(nativa.rfind('/') + 1);
        free(real);
        return resultado;
    };
    return canonico(a) == canonico(b);
}

int crea_temporal(const std::string &prefijo, unsigned modo, std::string *temporal)
{
    char nombre[TAM_RUTA_DERIVADA];
    int escritos = snprintf(nombre, sizeof nombre, "%sXXXXXX", prefijo.c_str());
    // snprintf returns the length it wanted, so a cut name shows here; without its six X at the
    // end mkostemp would refuse it.
    if (escritos < 0 || escritos >= static_cast<int>(sizeof nombre)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = mkostemp(nombre, O_CLOEXEC);
    if (fd < 0)
        return -1;
    // mkostemp creates the file as 0600, and fchmod, unlike open, ignores the umask, so the file
    // ends with exactly modo.
    if (fchmod(fd, static_cast<mode_t>(modo)) != 0) {
        const int error = errno;
        close(fd);
        unlink(nombre);
        errno = error;
        return -1;
    }
    *temporal = nombre;
    return fd;
}

bool escribe_todo(int fd, const std::string &texto)
{
    size_t hecho = 0;
    while (hecho < texto.size()) {
        ssize_t n = write(fd, texto.data() + hecho, texto.size() - hecho);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no errno and could repeat forever, so it ends as EIO.
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        // A write may take only part: if 4096 of 10000 bytes go, the next one starts at 4096 with
        // 5904 left.
        hecho += static_cast<size_t>(n);
    }
    return true;
}

bool vacia_a_disco(int fd)
{
    return fsync(fd) == 0;
}

bool cierra_escrito(int fd)
{
    return close(fd) == 0;
}

int renombra_encima(const char *de, const char *a)
{
    if (rename(de, a) != 0)
        return -1;
    // Only after the rename, which is what changes the folder's entries; its outcome does not
    // alter the result, as the file is already in place.
    sincroniza_carpeta(a);
    return 0;
}

int renombra_sin_pisar(const char *de, const char *a)
{
    // A hard link never replaces what is there: it fails on an existing name.
    if (link(de, a) != 0)
        return -1;
    // Between the two calls both names lead to the same file, so it is never without a name. If
    // this fails, both remain and the result is -1.
    return unlink(de);
}

std::vector<entrada_carpeta> entradas_de(const std::string &carpeta)
{
    std::vector<entrada_carpeta> entradas;
    DIR *d = opendir(carpeta.c_str());
    if (!d)
        return entradas;
    while (const struct dirent *e = readdir(d)) {
        struct stat st;
        // lstat does not follow links, so a link counts as not regular, as do "." and "..", which
        // are listed too, and an entry that vanished meanwhile.
        const bool regular =
            lstat(une(carpeta, e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        entradas.push_back({e->d_name, regular});
    }
    closedir(d);
    return entradas;
}

int abre_cerrojo(const std::string &carpeta)
{
    // flock accepts a folder opened for reading, so no lock file is needed. The lock belongs to
    // this opening and lasts until it is closed.
    return open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int intenta_cerrojo(int fd)
{
    return flock(fd, LOCK_EX | LOCK_NB);
}

int abre_configuracion_en_memoria(configuracion_en_memoria *c, const std::string &texto)
{
    c->fd = memfd_create("quimbelo-configuracion", MFD_CLOEXEC);
    if (c->fd < 0)
        return -1;
    // The path, such as /proc/self/fd/7, works only while the descriptor stays open, so c->fd is
    // kept until cierra_configuracion_en_memoria.
    snprintf(c->ruta, sizeof c->ruta, "/proc/self/fd/%d", c->fd);
    struct stat st;
    // stat proves that the path can be reached, which needs /proc mounted, before anyone is given
    // it.
    if (!escribe_todo(c->fd, texto) || stat(c->ruta, &st) != 0) {
        cierra_configuracion_en_memoria(c);
        return -1;
    }
    return 0;
}

int texto_de_configuracion(const configuracion_en_memoria &c, std::string *texto)
{
    texto->clear();
    // Writing left the position at the end, so it goes back to the start before lee_todo, which
    // appends to the emptied texto.
    return lseek(c.fd, 0, SEEK_SET) == 0 && lee_todo(c.fd, texto) ? 0 : -1;
}

void cierra_configuracion_en_memoria(configuracion_en_memoria *c)
{
    if (c->fd >= 0)
        close(c->fd);
    // With fd at -1 a second call closes nothing, and cannot hit a descriptor that has since
    // reused the number.
    c->fd = -1;
    c->ruta[0] = '\0';
}
