// rutas_posix.cpp -- file names on a POSIX system: absolute names, and the folders that
// hold a player's own files.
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

namespace {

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

bool carpetas_del_jugador(char *configuracion, char *datos, int tam)
{
    // The configuration and data folders of the desktop's base-directory convention.
    return carpeta_del_jugador("XDG_CONFIG_HOME", ".config", configuracion, tam) &&
           carpeta_del_jugador("XDG_DATA_HOME", ".local/share", datos, tam);
}

bool ficheros_siempre_del_jugador()
{
    return false;
}

void fija_nombres_de_ficheros()
{
    // The library picks 8-bit file names at start-up unless LC_ALL, LC_CTYPE or LANG
    // names UTF-8, yet its file search always compares UTF-8: in any other locale it
    // would open one name and look for another. UTF-8 throughout, byte for byte.
    set_filename_encoding(U_UTF8);
}

int codificacion_nativa()
{
    return get_filename_encoding();
}

char **argumentos_del_sistema(int, char **argv)
{
    return argv;
}
