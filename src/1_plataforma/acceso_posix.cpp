// acceso_posix.cpp -- single files by descriptor on a POSIX system: the level files
// read in place, the log appended to, a file removed, the running executable's name and
// the system's values for the version report.
#include "ficheros_sistema.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <allegro/platform/aintunix.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int abre_para_leer(const char *nativa)
{
    if (!nativa) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // Never blocking: a FIFO named like the file cannot hang the game.
    return open(nativa, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

long long tam_fichero_regular(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

long long lee_parte(int fd, long long posicion, unsigned char *buf, size_t n)
{
    return pread(fd, buf, n, static_cast<off_t>(posicion));
}

void cierra_fichero(int fd)
{
    if (fd >= 0)
        close(fd);
}

bool es_fichero_regular(const char *nativa)
{
    struct stat st;
    return nativa && stat(nativa, &st) == 0 && S_ISREG(st.st_mode);
}

int borra_fichero(const char *nativa)
{
    return nativa ? unlink(nativa) : -1;
}

std::FILE *abre_para_anadir(const char *nativa, bool *no_regular)
{
    int fd = abre_fichero_regular(nativa, O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (no_regular)
        *no_regular = fd == FICHERO_NO_REGULAR;
    std::FILE *fichero = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (fd >= 0 && !fichero)
        close(fd);
    return fichero;
}

std::string lee_ejecutable(const char *argumento)
{
    char enlace[4 * TAM_RUTA];
    ssize_t n = readlink("/proc/self/exe", enlace, sizeof enlace);
    if (n > 0 && n < static_cast<ssize_t>(sizeof enlace))
        return std::string(enlace, static_cast<size_t>(n));
    std::string ruta;
    if (argumento && strchr(argumento, '/')) {
        char *real = realpath(argumento, nullptr);
        if (real)
            ruta = real;
        free(real);
    }
    return ruta;
}

void lee_valores_del_sistema()
{
    check_cpu();
    _unix_read_os_type();
}
