// ficheros_windows.cpp -- the player's own files (configuration and records) on Windows:
// read whole, and replaced whole (a temporary beside the file, flushed to the disk, moved
// over it with write-through) so that a kill or a power cut leaves the old file or the
// new one; the lock between two copies with LockFileEx.
#include <allegro.h>
#include <winalleg.h>

#include "plataforma.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <io.h>

namespace {

// Room for "<path>.danado.NNN" and "<path>.nuevo-XXXXXX".
constexpr int TAM_RUTA_DERIVADA = TAM_RUTA + 32;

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

bool lee_todo(HANDLE h, std::string *texto)
{
    char bloque[4096];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, bloque, sizeof bloque, &n, nullptr))
            return falla();
        if (n == 0)
            return true;
        texto->append(bloque, n);
    }
}

bool escribe_todo(HANDLE h, const std::string &texto)
{
    for (size_t hecho = 0; hecho < texto.size();) {
        DWORD n = 0;
        if (!WriteFile(h, texto.data() + hecho, static_cast<DWORD>(texto.size() - hecho), &n,
                       nullptr))
            return falla();
        if (n == 0)
            return falla(ERROR_WRITE_FAULT);
        hecho += n;
    }
    return true;
}

// FILE_TYPE_DISK: CON, NUL, COM1 and named pipes are not files to read or replace.
bool es_de_disco(HANDLE h)
{
    return GetFileType(h) == FILE_TYPE_DISK;
}

// Opens a native name for reading; FICHERO_NO_REGULAR for a folder or a device (never
// read), -1 with errno, or 0 with the handle.
int abre_para_lectura(const char *nativa, manejador *m)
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
    m->h = CreateFileW(ancho.c_str(), GENERIC_READ, COMPARTIDO, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m->h == INVALID_HANDLE_VALUE)
        return falla(), -1;
    if (!es_de_disco(m->h))
        return FICHERO_NO_REGULAR;
    return 0;
}

void anota_huella(HANDLE h, huella_fichero *huella)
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

// Every replacement moves a new file in: another file index, another change time.
bool sigue_siendo(const std::wstring &ancho, const huella_fichero &leida)
{
    manejador m;
    m.h = CreateFileW(ancho.c_str(), FILE_READ_ATTRIBUTES, COMPARTIDO, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m.h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && !leida.existe;
    }
    huella_fichero ahora;
    anota_huella(m.h, &ahora);
    return leida.existe && ahora.existe && ahora.dispositivo == leida.dispositivo &&
           ahora.nodo == leida.nodo && ahora.tam == leida.tam &&
           ahora.cambio_s == leida.cambio_s && ahora.cambio_ns == leida.cambio_ns;
}

// "<nativa>.nuevo-" and six characters of this process and moment.
std::string nombre_temporal(const char *nativa, int intento)
{
    static const char letras[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned semilla = GetCurrentProcessId() * 2654435761u ^ GetTickCount() ^
                       static_cast<unsigned>(intento) * 40503u;
    std::string sufijo;
    for (int i = 0; i < 6; i++, semilla = semilla * 1103515245u + 12345u)
        sufijo += letras[(semilla >> 16) % 36];
    return std::string(nativa) + ".nuevo-" + sufijo;
}

// The new file in the same folder, flushed to the disk, then moved over the old one
// with write-through: at every moment the old file or the new one is whole. With
// `leida`, only over the file read (FICHERO_CAMBIADO otherwise).
int reemplaza_fichero(const char *nativa, const std::string &texto, const huella_fichero *leida)
{
    std::wstring temporal;
    manejador m;
    for (int intento = 0; intento < 100 && m.h == INVALID_HANDLE_VALUE; intento++) {
        temporal = ancho_de(nombre_temporal(nativa, intento).c_str());
        m.h = CreateFileW(temporal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m.h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (m.h == INVALID_HANDLE_VALUE)
        return falla(), -1;
    bool bien = escribe_todo(m.h, texto) && (FlushFileBuffers(m.h) || falla());
    int error = errno;
    CloseHandle(m.h);
    m.h = INVALID_HANDLE_VALUE;
    const std::wstring destino = ancho_de(nativa);
    if (bien && leida && !sigue_siendo(destino, *leida)) {
        DeleteFileW(temporal.c_str());
        return FICHERO_CAMBIADO;
    }
    if (bien && !MoveFileExW(temporal.c_str(), destino.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        falla();
        bien = false;
        error = errno;
    }
    if (!bien) {
        DeleteFileW(temporal.c_str());
        errno = error;
        return -1;
    }
    return 0;
}

std::string carpeta_de(const std::string &nativa)
{
    size_t fin = nativa.find_last_of("\\/");
    return fin == std::string::npos ? "." : nativa.substr(0, fin);
}

bool es_temporal_de(const std::string &entrada, const std::string &base)
{
    const std::string prefijo = base + ".nuevo-";
    return entrada.size() == prefijo.size() + 6 && entrada.compare(0, prefijo.size(), prefijo) == 0;
}

void borra_temporales_de(const std::string &nativa)
{
    const std::string carpeta = carpeta_de(nativa);
    const size_t barra = nativa.find_last_of("\\/");
    const std::string base = barra == std::string::npos ? nativa : nativa.substr(barra + 1);
    WIN32_FIND_DATAW datos;
    HANDLE busqueda = FindFirstFileW(ancho_de((nativa + ".nuevo-*").c_str()).c_str(), &datos);
    if (busqueda == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string entrada = utf8_de(datos.cFileName);
        if ((datos.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
            !es_temporal_de(entrada, base))
            continue;
        const std::string ruta = carpeta + "\\" + entrada;
        if (DeleteFileW(ancho_de(ruta.c_str()).c_str()))
            avisa_traza("limpia_temporales: borrado %s, que dejo una escritura interrumpida",
                        ruta.c_str());
    } while (FindNextFileW(busqueda, &datos));
    FindClose(busqueda);
}

// Moves a damaged file to the first free "<ruta>.danado", "<ruta>.danado.1", …;
// an earlier copy is never replaced.
bool aparta_sin_pisar(const char *nativa, char *destino, int tam)
{
    if (!nativa)
        return false;
    for (int n = 0; n < 1000; n++) {
        int escritos = n == 0 ? snprintf(destino, tam, "%s.danado", nativa)
                              : snprintf(destino, tam, "%s.danado.%d", nativa, n);
        if (escritos < 0 || escritos >= tam)
            return false;
        // Without MOVEFILE_REPLACE_EXISTING it fails on an existing name.
        if (MoveFileExW(ancho_de(nativa).c_str(), ancho_de(destino).c_str(),
                        MOVEFILE_WRITE_THROUGH))
            return true;
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

} // namespace

int lee_fichero_texto(const char *funcion, const char *ruta, std::string *texto,
                      huella_fichero *huella)
{
    texto->clear();
    if (huella)
        *huella = {};
    char conversion[TAM_RUTA];
    manejador m;
    const int abierto =
        abre_para_lectura(ruta_para_sistema(ruta, conversion, sizeof conversion), &m);
    if (abierto == FICHERO_NO_REGULAR) {
        avisa_error_una_vez(funcion, "%s no es un fichero regular; no se usa", ruta);
        return FICHERO_RECHAZADO;
    }
    if (abierto < 0 && errno == ENOENT)
        return FICHERO_AUSENTE;
    if (abierto == 0 && huella)
        anota_huella(m.h, huella);
    const bool leido = abierto == 0 && lee_todo(m.h, texto);
    if (!leido) {
        texto->clear();
        avisa_error_una_vez(funcion, "no se pudo leer %s: %s", ruta, strerror(errno));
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
    manejador m;
    const int abierto =
        abre_para_lectura(ruta_para_sistema(ruta, conversion, sizeof conversion), &m);
    if (abierto != 0)
        return abierto;
    LARGE_INTEGER tam;
    if (!GetFileSizeEx(m.h, &tam))
        return falla(), -1;
    if (static_cast<unsigned long long>(tam.QuadPart) > maximo || !lee_todo(m.h, bytes) ||
        bytes->size() > maximo) {
        if (bytes->size() > maximo || static_cast<unsigned long long>(tam.QuadPart) > maximo)
            errno = EFBIG;
        bytes->clear();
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
    const DWORD atributos = GetFileAttributesW(ancho_de(nativa).c_str());
    if (atributos != INVALID_FILE_ATTRIBUTES) {
        if (atributos & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
            avisa_error_una_vez(funcion, "%s no es un fichero regular; no se usa", ruta);
            return -1;
        }
        // A file made read-only is one the player keeps as it is.
        if (atributos & FILE_ATTRIBUTE_READONLY) {
            avisa_error_una_vez(funcion, "%s es de solo lectura; no se modifica", ruta);
            return -1;
        }
    }
    std::string fallida;
    if (crea_carpeta_para(ruta, &fallida) != 0) {
        const int error = errno;
        avisa_error_una_vez(funcion, "no se pudo guardar %s: no se pudo crear la carpeta %s: %s",
                            ruta, fallida.c_str(), strerror(error));
        return -1;
    }
    const int reemplazo = reemplaza_fichero(nativa, texto, leida);
    if (reemplazo == FICHERO_CAMBIADO)
        return FICHERO_CAMBIADO;
    if (reemplazo != 0) {
        avisa_error_una_vez(funcion, "no se pudo guardar %s: %s", ruta, strerror(errno));
        return -1;
    }
    return 0;
}

namespace {

// A folder cannot be locked on Windows: a file of its own in it stands for it, never
// replaced nor removed, so that both copies always lock the same one.
HANDLE abre_cerrojo(const std::string &carpeta)
{
    const std::wstring cerrojo = ancho_de((carpeta + "\\quimbelo.cerrojo").c_str());
    return CreateFileW(cerrojo.c_str(), GENERIC_READ | GENERIC_WRITE, COMPARTIDO, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
}

// The lock on its first byte, now or never; false with the handle left open.
bool bloquea(HANDLE h)
{
    OVERLAPPED zona = {};
    return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &zona);
}

// The handle as a C library descriptor, which suelta_cerrojo closes.
int descriptor_de(HANDLE h)
{
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), 0);
    if (fd < 0)
        CloseHandle(h);
    return fd;
}

} // namespace

int escribe_fichero_binario(const char *ruta, const std::string &bytes)
{
    char conversion[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta, conversion, sizeof conversion);
    if (!nativa) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const DWORD atributos = GetFileAttributesW(ancho_de(nativa).c_str());
    if (atributos != INVALID_FILE_ATTRIBUTES &&
        (atributos &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY))) {
        errno = (atributos & FILE_ATTRIBUTE_DIRECTORY) ? EISDIR
                : (atributos & FILE_ATTRIBUTE_DEVICE)  ? EINVAL
                                                        : EACCES;
        return -1;
    }
    if (crea_carpeta_para(ruta) != 0)
        return -1;
    return reemplaza_fichero(nativa, bytes, nullptr) == 0 ? 0 : -1;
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
    if (!MoveFileExW(ancho_de(nativa_de).c_str(), ancho_de(nativa_a).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return falla(), -1;
    return 0;
}

int toma_cerrojo(const char *funcion, const char *ruta)
{
    char conversion[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta, conversion, sizeof conversion);
    if (!nativa)
        return -1;
    const std::string carpeta = carpeta_de(nativa);
    HANDLE h = abre_cerrojo(carpeta);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    // As on POSIX: half a second at most for a copy that holds it (a stopped one).
    constexpr int ESPERA_MS = 500, PASO_MS = 10;
    for (int esperado = 0; esperado <= ESPERA_MS; esperado += PASO_MS) {
        if (bloquea(h))
            return descriptor_de(h);
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) {
            CloseHandle(h);
            return -1;
        }
        Sleep(PASO_MS);
    }
    CloseHandle(h);
    char texto[TAM_RUTA];
    texto_de_sistema(carpeta.c_str(), texto, sizeof texto);
    avisa_error_una_vez(
        funcion, "otra copia del juego no suelta la carpeta %s; se sigue sin esperarla", texto);
    return -1;
}

int prueba_cerrojo(const char *ruta)
{
    char conversion[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta, conversion, sizeof conversion);
    if (!nativa)
        return -1;
    HANDLE h = abre_cerrojo(carpeta_de(nativa));
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    if (!bloquea(h)) {
        CloseHandle(h);
        return -1;
    }
    return descriptor_de(h);
}

void suelta_cerrojo(int cerrojo)
{
    if (cerrojo >= 0)
        _close(cerrojo); // closing the handle releases the lock
}

void limpia_temporales(const char *ruta)
{
    char conversion[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta, conversion, sizeof conversion);
    if (nativa)
        borra_temporales_de(nativa);
}

void limpia_temporales_de_extension(const char *ruta)
{
    char conversion[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta, conversion, sizeof conversion);
    if (!nativa)
        return;
    const std::string ruta_nativa = nativa;
    const size_t barra = ruta_nativa.find_last_of("\\/");
    const std::string nombre =
        barra == std::string::npos ? ruta_nativa : ruta_nativa.substr(barra + 1);
    const size_t punto = nombre.rfind('.');
    if (punto == std::string::npos)
        return;
    const std::string carpeta = carpeta_de(ruta_nativa);
    const std::string extension = nombre.substr(punto);
    WIN32_FIND_DATAW datos;
    HANDLE busqueda = FindFirstFileW(
        ancho_de((carpeta + "\\*" + extension + ".nuevo-*").c_str()).c_str(), &datos);
    if (busqueda == INVALID_HANDLE_VALUE)
        return;
    do {
        // "<name><extension>.nuevo-XXXXXX", of any name with that extension.
        const std::string entrada = utf8_de(datos.cFileName);
        const size_t fin = entrada.rfind(extension + ".nuevo-");
        if ((datos.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
            fin == std::string::npos || fin == 0 ||
            !es_temporal_de(entrada, entrada.substr(0, fin + extension.size())))
            continue;
        const std::string ruta_entrada = carpeta + "\\" + entrada;
        if (DeleteFileW(ancho_de(ruta_entrada.c_str()).c_str()))
            avisa_traza("limpia_temporales: borrado %s, que dejo una escritura interrumpida",
                        ruta_entrada.c_str());
    } while (FindNextFileW(busqueda, &datos));
    FindClose(busqueda);
}

bool mismo_fichero(const char *a, const char *b)
{
    char ca[TAM_RUTA], cb[TAM_RUTA];
    const char *na = ruta_para_sistema(a, ca, sizeof ca);
    const char *nb = ruta_para_sistema(b, cb, sizeof cb);
    if (!na || !nb || !na[0] || !nb[0])
        return false;
    huella_fichero ha, hb;
    for (auto [nativa, huella] : {std::pair{na, &ha}, std::pair{nb, &hb}}) {
        manejador m;
        m.h = CreateFileW(ancho_de(nativa).c_str(), FILE_READ_ATTRIBUTES, COMPARTIDO, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (m.h != INVALID_HANDLE_VALUE)
            anota_huella(m.h, huella);
    }
    if (ha.existe && hb.existe)
        return ha.dispositivo == hb.dispositivo && ha.nodo == hb.nodo;
    // Not there yet: the same full name, in any letter case, as Windows compares names.
    char fa[TAM_RUTA], fb[TAM_RUTA];
    return ruta_absoluta(fa, na, sizeof fa) && ruta_absoluta(fb, nb, sizeof fb) &&
           CompareStringOrdinal(ancho_de(fa).c_str(), -1, ancho_de(fb).c_str(), -1, TRUE) ==
               CSTR_EQUAL;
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
    manejador m;
    m.h = CreateFileW(nombre, GENERIC_WRITE, COMPARTIDO, nullptr, TRUNCATE_EXISTING,
                      FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (m.h == INVALID_HANDLE_VALUE || !escribe_todo(m.h, texto)) {
        cierra_configuracion_en_memoria(c);
        return -1;
    }
    return 0;
}

int texto_de_configuracion(const configuracion_en_memoria &c, std::string *texto)
{
    texto->clear();
    char conversion[TAM_RUTA];
    manejador m;
    return abre_para_lectura(ruta_para_sistema(c.ruta, conversion, sizeof conversion), &m) == 0 &&
                   lee_todo(m.h, texto)
               ? 0
               : -1;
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
