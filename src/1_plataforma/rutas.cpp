// rutas.cpp -- file names: the one crossing between the system's bytes and the
// library's text, absolute names, and the folders that hold a player's own files.
#include "plataforma.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

char ruta_programa[TAM_RUTA];
char directorio_programa[TAM_RUTA];
char fichero_configuracion[TAM_RUTA];
char fichero_records[TAM_RUTA];
bool ficheros_sin_sitio = false;

namespace {

// Length of the well-formed UTF-8 sequence at t (n bytes left), 0 when it is not one.
size_t secuencia_utf8(const unsigned char *t, size_t n)
{
    auto sigue = [&](size_t i, unsigned char min, unsigned char max) {
        return i < n && t[i] >= min && t[i] <= max;
    };
    unsigned char c = t[0];
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return sigue(1, 0x80, 0xBF) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        unsigned char min = c == 0xE0 ? 0xA0 : 0x80, max = c == 0xED ? 0x9F : 0xBF;
        return sigue(1, min, max) && sigue(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        unsigned char min = c == 0xF0 ? 0x90 : 0x80, max = c == 0xF4 ? 0x8F : 0xBF;
        return sigue(1, min, max) && sigue(2, 0x80, 0xBF) && sigue(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// Joins up to three pieces with a separator between each; false when it does not fit.
bool junta(char *destino, int tam, const char *a, const char *b, const char *c = nullptr)
{
    int n = c ? snprintf(destino, tam, "%s/%s/%s", a, b, c) : snprintf(destino, tam, "%s/%s", a, b);
    return n >= 0 && n < tam;
}

// An absolute folder named by the system (an environment value, the password
// database) in the library's text; false when it is missing, relative or unusable.
bool carpeta_absoluta(const char *nativa, char *carpeta, int tam)
{
    return nativa && nativa[0] == '/' && ruta_de_sistema(nativa, carpeta, tam);
}

// Without HOME, the password database's home counts only when it is there: system
// users are given homes such as /nonexistent, where nothing can ever be kept.
bool carpeta_personal(char *carpeta, int tam)
{
    if (carpeta_absoluta(getenv("HOME"), carpeta, tam))
        return true;
    const struct passwd *usuario = getpwuid(getuid());
    struct stat st;
    return usuario && usuario->pw_dir && stat(usuario->pw_dir, &st) == 0 &&
           S_ISDIR(st.st_mode) && carpeta_absoluta(usuario->pw_dir, carpeta, tam);
}

bool carpeta_actual(char *carpeta, int tam)
{
    // The C library sizes the buffer itself: a current folder of any length is read
    // whole, and then refused here when it does not fit.
    char *nativa = getcwd(nullptr, 0);
    bool bien = nativa && ruta_de_sistema(nativa, carpeta, tam);
    free(nativa);
    return bien;
}

} // namespace

bool es_texto_utf8(const char *texto, size_t n)
{
    const auto *t = reinterpret_cast<const unsigned char *>(texto);
    for (size_t i = 0; i < n;) {
        size_t l = secuencia_utf8(t + i, n - i);
        if (l == 0)
            return false;
        i += l;
    }
    return true;
}

bool cabe_en(const char *texto, int tam)
{
    return texto && ustrsizez(texto) < tam;
}

bool ruta_de_sistema(const char *nativa, char *ruta, int tam)
{
    if (!nativa || !ruta || tam <= 0)
        return false;
    const int formato = get_filename_encoding();
    // Malformed UTF-8 would send the library's string routines past the text's end.
    if (formato == U_UTF8 && !es_texto_utf8(nativa, strlen(nativa)))
        return false;
    if (uconvert_size(nativa, formato, U_CURRENT) > tam)
        return false;
    // uconvert hands back the text itself when no conversion is needed.
    const char *texto = uconvert(nativa, formato, ruta, U_CURRENT, tam);
    if (texto != ruta)
        memmove(ruta, texto, strlen(texto) + 1);
    return true;
}

const char *ruta_para_sistema(const char *ruta, char *nativa, int tam)
{
    if (!ruta || !nativa || uconvert_size(ruta, U_CURRENT, get_filename_encoding()) > tam)
        return nullptr;
    return uconvert(ruta, U_CURRENT, nativa, get_filename_encoding(), tam);
}

void texto_de_sistema(const char *nativa, char *texto, int tam)
{
    if (ruta_de_sistema(nativa, texto, tam))
        return;
    // Not UTF-8, or too long: every byte as a Latin-1 character, cut to fit.
    char convertido[TAM_RUTA];
    ustrzcpy(texto, tam, uconvert(nativa, U_ASCII, convertido, U_CURRENT, sizeof convertido));
}

bool ruta_absoluta(char *destino, const char *nombre, int tam)
{
    if (!destino || !nombre)
        return false;
    char base[TAM_RUTA] = "";
    const char *resto = nombre;
    if (nombre[0] == '~' && (nombre[1] == '/' || nombre[1] == '\0')) {
        if (!carpeta_personal(base, sizeof base))
            return false;
        resto = nombre[1] ? nombre + 2 : "";
    } else if (nombre[0] != '/' && !carpeta_actual(base, sizeof base)) {
        return false;
    }
    const char *entera = nombre;
    char junto[2 * TAM_RUTA];
    if (nombre[0] != '/') {
        if (!junta(junto, sizeof junto, base, resto))
            return false;
        entera = junto;
    }
    if (!cabe_en(entera, tam))
        return false;
    // The library's own tidying of "." and ".." reads no current folder for an
    // absolute name; given a relative one it would put "/" in front when it
    // cannot read a long current folder.
    fix_filename_path(destino, entera, tam);
    return cabe_en(destino, tam);
}

bool carpeta_escribible(const char *carpeta)
{
    char nativa[TAM_RUTA];
    const char *ruta = ruta_para_sistema(carpeta, nativa, sizeof nativa);
    return ruta && access(ruta, W_OK | X_OK) == 0;
}

bool carpeta_del_jugador(const char *variable, const char *por_defecto, char *carpeta, int tam)
{
    char base[TAM_RUTA];
    // A relative value is no folder of the player's: it would follow the current one.
    if (carpeta_absoluta(getenv(variable), base, sizeof base))
        return junta(carpeta, tam, base, NOMBRE_JUEGO);
    char personal[TAM_RUTA];
    return carpeta_personal(personal, sizeof personal) &&
           junta(carpeta, tam, personal, por_defecto, NOMBRE_JUEGO);
}

int crea_carpeta_para(const char *fichero, std::string *fallida)
{
    char nativa[TAM_RUTA];
    const char *ruta = ruta_para_sistema(fichero, nativa, sizeof nativa);
    if (!ruta)
        return -1;
    char carpeta[TAM_RUTA];
    snprintf(carpeta, sizeof carpeta, "%s", ruta);
    char *ultima = strrchr(carpeta, '/');
    if (!ultima || ultima == carpeta)
        return 0;
    *ultima = '\0';
    // Each missing folder on the way, private to the player as new ones are.
    for (char *p = carpeta + 1;; p++) {
        if (*p != '/' && *p != '\0')
            continue;
        const char fin = *p;
        *p = '\0';
        if (mkdir(carpeta, 0700) != 0 && errno != EEXIST) {
            if (fallida)
                *fallida = carpeta;
            return -1;
        }
        *p = fin;
        if (fin == '\0')
            return 0;
    }
}
