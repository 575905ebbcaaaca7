// rutas_windows.cpp -- file names on Windows: UTF-8 inside the game, wide at every call
// to the system; absolute names, and the player's folder %APPDATA%\Quimbelo\.
#include <allegro.h>
#include <winalleg.h>

#include "plataforma.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <shellapi.h>
#include <shlobj.h>

namespace {

constexpr const char *CARPETA_JUGADOR = "Quimbelo";

bool es_separador(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The known folder, in library text.
bool carpeta_conocida(REFKNOWNFOLDERID id, char *carpeta, int tam)
{
    PWSTR ancha = nullptr;
    // KF_FLAG_CREATE has the system make the folder if it is missing. The wide name is turned to
    // UTF-8 before ruta_de_sistema writes it into the caller's buffer.
    bool bien = SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &ancha) == S_OK &&
                ruta_de_sistema(utf8_de(ancha).c_str(), carpeta, tam);
    // Freed on failure too; CoTaskMemFree takes a null pointer.
    CoTaskMemFree(ancha);
    return bien;
}

} // namespace

// Measures with a first call, then converts. The count of -1 takes in the final zero: "año" is 4
// bytes and gives n = 4, then a string of 3. Null or failed input comes back empty.
std::wstring ancho_de(const char *utf8)
{
    if (!utf8)
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring ancho(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, ancho.data(), n);
    // Drops the counted zero; left in, text appended later would lie behind it and c_str() would
    // end too soon.
    ancho.resize(static_cast<size_t>(n - 1));
    return ancho;
}

std::string utf8_de(const wchar_t *ancho)
{
    if (!ancho)
        return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, ancho, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, ancho, -1, utf8.data(), n, nullptr, nullptr);
    utf8.resize(static_cast<size_t>(n - 1));
    return utf8;
}

// Puts system errors in errno terms, as crea_carpeta_para reports them; a code not listed becomes
// EIO.
int errno_de(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    default:
        return EIO;
    }
}

bool ruta_absoluta(char *destino, const char *nombre, int tam)
{
    if (!destino || !nombre || !nombre[0])
        return false;
    const std::wstring ancho = ancho_de(nombre);
    // With no buffer the answer counts the final zero, with one it does not: "C:\a" gives 5 here
    // and 4 below, hence the resize.
    DWORD n = GetFullPathNameW(ancho.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return false;
    std::wstring entera(n, L'\0');
    n = GetFullPathNameW(ancho.c_str(), n, entera.data(), nullptr);
    entera.resize(n);
    const std::string texto = utf8_de(entera.c_str());
    // Checked before and after fix_filename_path, which may change the length; a false from the
    // second check leaves destino already written.
    if (!cabe_en(texto.c_str(), tam))
        return false;
    fix_filename_path(destino, texto.c_str(), tam);
    return cabe_en(destino, tam);
}

bool carpeta_escribible(const char *carpeta)
{
    // The only sure test on Windows, whose permissions are lists: making a file there.
    std::wstring prueba = ancho_de(carpeta);
    // An empty name has no last character for back() to read.
    if (prueba.empty())
        return false;
    if (!es_separador(prueba.back()))
        prueba += L'\\';
    // The process number keeps two running copies of the game from trying the same name.
    prueba += L"quimbelo-prueba-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    // CREATE_NEW never touches a file already there, and the system deletes this one when its
    // handle closes.
    HANDLE h = CreateFileW(prueba.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

bool carpeta_del_jugador(const char *, const char *, char *carpeta, int tam)
{
    char base[TAM_RUTA];
    if (!carpeta_conocida(FOLDERID_RoamingAppData, base, sizeof base))
        return false;
    // Only builds the name, without making the folder. snprintf returns the full length wanted, so
    // n >= tam means it was cut.
    int n = snprintf(carpeta, tam, "%s\\%s", base, CARPETA_JUGADOR);
    return n >= 0 && n < tam;
}

bool carpetas_del_jugador(char *configuracion, char *datos, int tam)
{
    return carpeta_del_jugador(nullptr, nullptr, configuracion, tam) &&
           carpeta_del_jugador(nullptr, nullptr, datos, tam);
}

bool ficheros_siempre_del_jugador()
{
    return true;
}

// Makes each missing folder above the file, from the left. "C:\a\b\f.txt" is cut to "C:\a\b"; i
// starts at 3 and stops at 4 and 6, making "C:\a" and then "C:\a\b". A bare file name needs
// nothing and gives 0.
int crea_carpeta_para(const char *fichero, std::string *fallida)
{
    std::wstring ruta = ancho_de(fichero);
    size_t ultima = ruta.find_last_of(L"\\/");
    if (ultima == std::wstring::npos)
        return 0;
    ruta.resize(ultima);
    // Past the drive ("C:") or the server and share ("\\servidor\recurso").
    size_t desde = 0;
    if (ruta.size() >= 2 && ruta[1] == L':')
        desde = 3;
    else if (ruta.size() >= 2 && es_separador(ruta[0]) && es_separador(ruta[1]))
        desde = ruta.find_first_of(L"\\/", ruta.find_first_of(L"\\/", 2) + 1);
    for (size_t i = desde; i != std::wstring::npos && i <= ruta.size(); i++) {
        if (i < ruta.size() && !es_separador(ruta[i]))
            continue;
        const std::wstring parte = ruta.substr(0, i);
        // The part is empty when the path begins with a single separator. A folder already there
        // is the usual case, not a failure.
        if (!parte.empty() && !CreateDirectoryW(parte.c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            errno = errno_de(GetLastError());
            if (fallida)
                *fallida = utf8_de(parte.c_str());
            return -1;
        }
        if (i == ruta.size())
            return 0;
    }
    return 0;
}

void fija_nombres_de_ficheros()
{
    set_filename_encoding(U_UNICODE);
}

int codificacion_nativa()
{
    return U_UTF8;
}

char **argumentos_del_sistema(int argc, char **argv)
{
    int n = 0;
    LPWSTR *anchos = CommandLineToArgvW(GetCommandLineW(), &n);
    // Split otherwise than the library did: its own, whatever they are.
    if (!anchos || n != argc) {
        LocalFree(anchos);
        return argv;
    }
    // Static, since the caller keeps pointers into them; another call would invalidate those.
    static std::vector<std::string> textos;
    static std::vector<char *> punteros;
    textos.clear();
    for (int i = 0; i < n; i++)
        textos.push_back(utf8_de(anchos[i]));
    LocalFree(anchos);
    punteros.clear();
    // Only once textos is complete: growing it can move the strings, and with them the characters
    // pointed to.
    for (std::string &t : textos)
        punteros.push_back(t.data());
    // argv ends in a null pointer, and so must this.
    punteros.push_back(nullptr);
    return punteros.data();
}
