// acceso_windows.cpp -- single files by descriptor on Windows (the C library's, opened
// by wide names): the level files read in place, the log appended to, a file removed, the
// running executable's name and the system's values for the version report.
#include <allegro.h>
#include <winalleg.h>

#include "ficheros_sistema.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace {

// Regular files are on a disk; CON, NUL, COM1 and pipes are not.
bool es_de_disco(int fd)
{
    // A descriptor with no handle behind it gives INVALID_HANDLE_VALUE, tested before GetFileType
    // is asked.
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK;
}

} // namespace

// Fails in two ways: -1 with errno set, or FICHERO_NO_REGULAR for something that opened but is not
// on a disk, which abre_para_anadir reports to its caller.
int abre_fichero_regular(const char *nativa, int banderas, int modo)
{
    if (!nativa) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const std::wstring ancho = ancho_de(nativa);
    DWORD atributos = GetFileAttributesW(ancho.c_str());
    // INVALID_FILE_ATTRIBUTES has all its bits set, the directory one too; without the first test
    // a file still to be created would be refused as a folder.
    if (atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EISDIR;
        return -1;
    }
    int fd = _wopen(ancho.c_str(), banderas | _O_BINARY | _O_NOINHERIT, modo);
    if (fd < 0)
        return -1;
    if (!es_de_disco(fd)) {
        _close(fd);
        // Set after _close, which may change errno itself.
        errno = EISDIR;
        return FICHERO_NO_REGULAR;
    }
    return fd;
}

int abre_para_leer(const char *nativa)
{
    if (!nativa) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // Devices are not refused here; tam_fichero_regular answers -1 for them.
    return _wopen(ancho_de(nativa).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

long long tam_fichero_regular(int fd)
{
    struct _stat64 st;
    if (!es_de_disco(fd) || _fstat64(fd, &st) != 0 || !(st.st_mode & _S_IFREG))
        return -1;
    return st.st_size;
}

// Moves the descriptor's own position, so two threads must not read through one descriptor at
// once. It may return fewer bytes than asked, and 0 at the end of the file; lee_en loops until it
// has them all.
long long lee_parte(int fd, long long posicion, unsigned char *buf, size_t n)
{
    if (_lseeki64(fd, posicion, SEEK_SET) != posicion)
        return -1;
    // _read takes an unsigned count but returns an int, so one call is capped at 1 GiB.
    return _read(fd, buf, static_cast<unsigned>(std::min<size_t>(n, 1u << 30)));
}

void cierra_fichero(int fd)
{
    if (fd >= 0)
        _close(fd);
}

bool es_fichero_regular(const char *nativa)
{
    if (!nativa)
        return false;
    DWORD atributos = GetFileAttributesW(ancho_de(nativa).c_str());
    return atributos != INVALID_FILE_ATTRIBUTES &&
           !(atributos & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

int borra_fichero(const char *nativa)
{
    if (nativa && DeleteFileW(ancho_de(nativa).c_str()))
        return 0;
    // DeleteFileW reports through GetLastError, not errno, so the code is translated for callers
    // that print strerror.
    errno = nativa ? errno_de(GetLastError()) : ENOENT;
    return -1;
}

std::FILE *abre_para_anadir(const char *nativa, bool *no_regular)
{
    int fd = abre_fichero_regular(nativa, _O_WRONLY | _O_APPEND | _O_CREAT, _S_IREAD | _S_IWRITE);
    if (no_regular)
        *no_regular = fd == FICHERO_NO_REGULAR;
    std::FILE *fichero = fd >= 0 ? _fdopen(fd, "ab") : nullptr;
    // Once _fdopen succeeds the stream owns the descriptor and fclose closes it; only on failure
    // is it closed here.
    if (fd >= 0 && !fichero)
        _close(fd);
    return fichero;
}

std::string lee_ejecutable(const char *)
{
    std::wstring ruta(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, ruta.data(), static_cast<DWORD>(ruta.size()));
    // A name that does not fit is cut and n comes back as the buffer's size, so that counts as
    // failure too.
    if (n == 0 || n >= ruta.size())
        return {};
    ruta.resize(n);
    return utf8_de(ruta.c_str());
}

void lee_valores_del_sistema()
{
    check_cpu();
    // As the library's start-up reads it.
    const DWORD version = GetVersion();
    // The major number is in the low byte and the minor in the next: a low word of 0x0106 gives 6
    // and 1, hence OSTYPE_WIN7. The top bit marks the systems not based on NT.
    const int mayor = version & 0xFF, menor = (version >> 8) & 0xFF;
    if (version >= 0x80000000)
        os_type = mayor == 4 ? (menor == 90   ? OSTYPE_WINME
                                : menor == 10 ? OSTYPE_WIN98
                                              : OSTYPE_WIN95)
                             : OSTYPE_WIN3;
    else if (mayor >= 6)
        os_type = menor >= 1 ? OSTYPE_WIN7 : OSTYPE_WINVISTA;
    else if (mayor == 5)
        os_type = menor >= 2 ? OSTYPE_WIN2003 : menor == 1 ? OSTYPE_WINXP : OSTYPE_WIN2000;
    else
        os_type = OSTYPE_WINNT;
}
