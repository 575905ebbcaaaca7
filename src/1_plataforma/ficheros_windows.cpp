// ficheros_windows.cpp -- what the player's files ask of Windows (ficheros_sistema.h):
// wide names at every call, the temporary flushed and moved over the file with
// write-through, the lock with LockFileEx; and the configuration text in a file of the run.
#include <allegro.h>
#include <winalleg.h>

#include "ficheros_sistema.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <io.h>
#include <winioctl.h>

namespace {

// Shared as a POSIX file is: another copy may read, replace or remove it meanwhile.
constexpr DWORD COMPARTIDO = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct manejador {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~manejador()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

bool falla(DWORD error = GetLastError())
{
    errno = errno_de(error);
    return false;
}

HANDLE manejador_de(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// The handle as a C library descriptor, which cierra_fichero closes; -1, the handle
// closed, when it cannot be one.
int descriptor_de(HANDLE h)
{
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), 0);
    if (fd < 0)
        CloseHandle(h);
    return fd;
}

void anota_informacion(HANDLE h, huella_fichero *huella)
{
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basica;
    if (!GetFileInformationByHandle(h, &info) ||
        !GetFileInformationByHandleEx(h, FileBasicInfo, &basica, sizeof basica))
        return;
    huella->existe = true;
    huella->dispositivo = info.dwVolumeSerialNumber;
    huella->nodo = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    huella->tam = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    huella->cambio_s = basica.ChangeTime.QuadPart;
    huella->cambio_ns = basica.LastWriteTime.QuadPart;
}

// Six characters of this process and moment, for a temporary's name.
std::string sufijo_temporal(int intento)
{
    static const char letras[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned semilla = GetCurrentProcessId() * 2654435761u ^ GetTickCount() ^
                       static_cast<unsigned>(intento) * 40503u;
    std::string sufijo;
    for (int i = 0; i < 6; i++, semilla = semilla * 1103515245u + 12345u)
        sufijo += letras[(semilla >> 16) % 36];
    return sufijo;
}

// A symbolic link's reparse data: the first arm of REPARSE_DATA_BUFFER, which only the
// driver kit's headers declare.
struct datos_de_enlace {
    ULONG etiqueta;
    USHORT largo_datos, reservado;
    USHORT sustituto_inicio, sustituto_largo, impreso_inicio, impreso_largo;
    ULONG banderas;
    WCHAR nombres[1];
};

// A name as the system's own paths give it (\??\C:\…, \\?\UNC\servidor\…) as a
// program writes it (C:\…, \\servidor\…).
std::wstring sin_prefijo(std::wstring nombre)
{
    for (const wchar_t *prefijo : {L"\\??\\UNC\\", L"\\\\?\\UNC\\"})
        if (nombre.compare(0, 8, prefijo) == 0)
            return L"\\\\" + nombre.substr(8);
    for (const wchar_t *prefijo : {L"\\??\\", L"\\\\?\\"})
        if (nombre.compare(0, 4, prefijo) == 0)
            return nombre.substr(4);
    return nombre;
}

// The full name of what a handle has open, as the system resolved it; empty when unknown.
std::wstring nombre_final(HANDLE h)
{
    const DWORD banderas = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    DWORD n = GetFinalPathNameByHandleW(h, nullptr, 0, banderas);
    if (n == 0)
        return {};
    std::wstring nombre(n, L'\0');
    n = GetFinalPathNameByHandleW(h, nombre.data(), n, banderas);
    nombre.resize(n < nombre.size() ? n : 0);
    return sin_prefijo(nombre);
}

// A link the system follows without showing it as one (Wine shows a Unix symbolic link
// as the file it leads to): the file, opened, lies elsewhere than under its name in its
// own folder. Its target is then the file's full name.
bool enlace_oculto(const std::string &nativa, std::string *objetivo)
{
    manejador fichero, carpeta;
    fichero.h = CreateFileW(ancho_de(nativa.c_str()).c_str(), FILE_READ_ATTRIBUTES, COMPARTIDO,
                            nullptr, OPEN_EXISTING, 0, nullptr);
    carpeta.h = CreateFileW(ancho_de(carpeta_de(nativa).c_str()).c_str(), FILE_READ_ATTRIBUTES,
                            COMPARTIDO, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                            nullptr);
    if (fichero.h == INVALID_HANDLE_VALUE || carpeta.h == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring final = nombre_final(fichero.h), suya = nombre_final(carpeta.h);
    if (final.empty() || suya.empty())
        return false;
    const size_t barra = nativa.find_last_of(SEPARADORES);
    const std::string nombre = barra == std::string::npos ? nativa : nativa.substr(barra + 1);
    const std::wstring bajo_su_nombre = ancho_de(une(utf8_de(suya.c_str()), nombre).c_str());
    if (CompareStringOrdinal(final.c_str(), -1, bajo_su_nombre.c_str(), -1, TRUE) == CSTR_EQUAL)
        return false;
    *objetivo = utf8_de(final.c_str());
    return true;
}

} // namespace

// A relative target as stored, an absolute one as a program writes it; a folder's junction
// or a program's alias is no file link.
bool objetivo_de_enlace(const unsigned char *datos, unsigned long leidos, std::string *objetivo)
{
    const auto *enlace = reinterpret_cast<const datos_de_enlace *>(datos);
    const size_t cabecera = offsetof(datos_de_enlace, nombres);
    if (leidos < cabecera || enlace->etiqueta != IO_REPARSE_TAG_SYMLINK)
        return false;
    const bool impreso = enlace->impreso_largo > 0;
    const size_t inicio = impreso ? enlace->impreso_inicio : enlace->sustituto_inicio;
    const size_t largo = impreso ? enlace->impreso_largo : enlace->sustituto_largo;
    if (largo == 0 || cabecera + inicio + largo > leidos)
        return false;
    const std::wstring nombre(enlace->nombres + inicio / sizeof(WCHAR), largo / sizeof(WCHAR));
    *objetivo = utf8_de(sin_prefijo(nombre).c_str());
    return !objetivo->empty();
}

int abre_para_lectura(const char *nativa)
{
    if (!nativa) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const std::wstring ancho = ancho_de(nativa);
    const DWORD atributos = GetFileAttributesW(ancho.c_str());
    if (atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EISDIR;
        return -1;
    }
    HANDLE h = CreateFileW(ancho.c_str(), GENERIC_READ, COMPARTIDO, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return falla(), -1;
    // FILE_TYPE_DISK: CON, NUL, COM1 and named pipes are not files to read or replace.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return FICHERO_NO_REGULAR;
    }
    return descriptor_de(h);
}

bool lee_todo(int fd, std::string *texto)
{
    char bloque[4096];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(manejador_de(fd), bloque, sizeof bloque, &n, nullptr))
            return falla();
        if (n == 0)
            return true;
        texto->append(bloque, n);
    }
}

void anota_huella(int fd, huella_fichero *huella)
{
    anota_informacion(manejador_de(fd), huella);
}

int huella_de(const char *nativa, huella_fichero *huella)
{
    manejador m;
    m.h = CreateFileW(ancho_de(nativa).c_str(), FILE_READ_ATTRIBUTES, COMPARTIDO, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (m.h == INVALID_HANDLE_VALUE)
        return falla(), -1;
    anota_informacion(m.h, huella);
    if (!huella->existe)
        return falla(), -1;
    return 0;
}

vistazo_fichero mira_fichero(const char *nativa)
{
    vistazo_fichero v;
    const DWORD atributos = GetFileAttributesW(ancho_de(nativa).c_str());
    if (atributos == INVALID_FILE_ATTRIBUTES)
        return v;
    v.existe = true;
    v.carpeta = atributos & FILE_ATTRIBUTE_DIRECTORY;
    v.regular = !(atributos & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
    v.solo_lectura = v.regular && (atributos & FILE_ATTRIBUTE_READONLY);
    return v;
}

bool lee_enlace(const std::string &nativa, std::string *objetivo)
{
    manejador m;
    m.h = CreateFileW(ancho_de(nativa.c_str()).c_str(), FILE_READ_ATTRIBUTES, COMPARTIDO, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                      nullptr);
    if (m.h == INVALID_HANDLE_VALUE)
        return false;
    alignas(8) unsigned char datos[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    DWORD leidos = 0;
    if (DeviceIoControl(m.h, FSCTL_GET_REPARSE_POINT, nullptr, 0, datos, sizeof datos, &leidos,
                        nullptr))
        return objetivo_de_enlace(datos, leidos, objetivo);
    return GetLastError() == ERROR_NOT_A_REPARSE_POINT && enlace_oculto(nativa, objetivo);
}

bool es_ruta_absoluta(const std::string &nativa)
{
    return (nativa.size() >= 2 && nativa[1] == ':') ||
           (!nativa.empty() && (nativa[0] == '\\' || nativa[0] == '/'));
}

// The same full name, in any letter case, as Windows compares names.
bool mismo_nombre(const std::string &a, const std::string &b)
{
    char fa[TAM_RUTA], fb[TAM_RUTA];
    return ruta_absoluta(fa, a.c_str(), sizeof fa) && ruta_absoluta(fb, b.c_str(), sizeof fb) &&
           CompareStringOrdinal(ancho_de(fa).c_str(), -1, ancho_de(fb).c_str(), -1, TRUE) ==
               CSTR_EQUAL;
}

int crea_temporal(const std::string &prefijo, unsigned, std::string *temporal)
{
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int intento = 0; intento < 100 && h == INVALID_HANDLE_VALUE; intento++) {
        *temporal = prefijo + sufijo_temporal(intento);
        h = CreateFileW(ancho_de(temporal->c_str()).c_str(), GENERIC_WRITE, 0, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE)
        return falla(), -1;
    return descriptor_de(h);
}

bool escribe_todo(int fd, const std::string &texto)
{
    for (size_t hecho = 0; hecho < texto.size();) {
        DWORD n = 0;
        if (!WriteFile(manejador_de(fd), texto.data() + hecho,
                       static_cast<DWORD>(texto.size() - hecho), &n, nullptr))
            return falla();
        if (n == 0)
            return falla(ERROR_WRITE_FAULT);
        hecho += n;
    }
    return true;
}

bool vacia_a_disco(int fd)
{
    return FlushFileBuffers(manejador_de(fd)) || falla();
}

bool cierra_escrito(int fd)
{
    return _close(fd) == 0;
}

int renombra_encima(const char *de, const char *a)
{
    if (!MoveFileExW(ancho_de(de).c_str(), ancho_de(a).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return falla(), -1;
    return 0;
}

int renombra_sin_pisar(const char *de, const char *a)
{
    // Without MOVEFILE_REPLACE_EXISTING it fails on an existing name.
    if (!MoveFileExW(ancho_de(de).c_str(), ancho_de(a).c_str(), MOVEFILE_WRITE_THROUGH))
        return falla(), -1;
    return 0;
}

std::vector<entrada_carpeta> entradas_de(const std::string &carpeta)
{
    std::vector<entrada_carpeta> entradas;
    WIN32_FIND_DATAW datos;
    HANDLE busqueda = FindFirstFileW(ancho_de(une(carpeta, "*").c_str()).c_str(), &datos);
    if (busqueda == INVALID_HANDLE_VALUE)
        return entradas;
    do {
        const bool regular =
            !(datos.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
        entradas.push_back({utf8_de(datos.cFileName), regular});
    } while (FindNextFileW(busqueda, &datos));
    FindClose(busqueda);
    return entradas;
}

// A folder cannot be locked on Windows: a file of its own in it stands for it, never
// replaced nor removed, so that both copies always lock the same one.
int abre_cerrojo(const std::string &carpeta)
{
    const std::wstring cerrojo = ancho_de(une(carpeta, "quimbelo.cerrojo").c_str());
    HANDLE h = CreateFileW(cerrojo.c_str(), GENERIC_READ | GENERIC_WRITE, COMPARTIDO, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    return h == INVALID_HANDLE_VALUE ? -1 : descriptor_de(h);
}

// The lock on the file's first byte.
int intenta_cerrojo(int fd)
{
    OVERLAPPED zona = {};
    if (LockFileEx(manejador_de(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &zona))
        return 0;
    const DWORD error = GetLastError();
    errno = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK
                                                                       : errno_de(error);
    return -1;
}

int abre_configuracion_en_memoria(configuracion_en_memoria *c, const std::string &texto)
{
    // No memory file the library could open by name: a temporary file of this run.
    wchar_t carpeta[MAX_PATH + 1], nombre[MAX_PATH + 1];
    if (!GetTempPathW(MAX_PATH + 1, carpeta) || !GetTempFileNameW(carpeta, L"qmb", 0, nombre))
        return -1;
    const std::string ruta = utf8_de(nombre);
    if (!ruta_de_sistema(ruta.c_str(), c->ruta, sizeof c->ruta)) {
        DeleteFileW(nombre);
        return -1;
    }
    c->fd = 0;
    HANDLE h = CreateFileW(nombre, GENERIC_WRITE, COMPARTIDO, nullptr, TRUNCATE_EXISTING,
                           FILE_ATTRIBUTE_TEMPORARY, nullptr);
    const int fd = h == INVALID_HANDLE_VALUE ? -1 : descriptor_de(h);
    const bool escrito = fd >= 0 && escribe_todo(fd, texto);
    cierra_fichero(fd);
    if (!escrito) {
        cierra_configuracion_en_memoria(c);
        return -1;
    }
    return 0;
}

int texto_de_configuracion(const configuracion_en_memoria &c, std::string *texto)
{
    texto->clear();
    char conversion[TAM_RUTA];
    const int fd = abre_para_lectura(ruta_para_sistema(c.ruta, conversion, sizeof conversion));
    const bool leido = fd >= 0 && lee_todo(fd, texto);
    cierra_fichero(fd);
    return leido ? 0 : -1;
}

void cierra_configuracion_en_memoria(configuracion_en_memoria *c)
{
    if (c->fd >= 0 && c->ruta[0]) {
        char conversion[TAM_RUTA];
        DeleteFileW(ancho_de(ruta_para_sistema(c->ruta, conversion, sizeof conversion)).c_str());
    }
    c->fd = -1;
    c->ruta[0] = '\0';
}
