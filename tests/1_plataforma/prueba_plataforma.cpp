// prueba_plataforma.cpp -- the platform layer's own cases, one table run against either
// half: the POSIX one on Linux and the Windows one under Wine, so that a difference
// between the two shows as a failure on one side. Linked with the platform layer alone.
//
//   prueba_plataforma CARPETA PROGRAMA
//
// CARPETA is an empty folder the player may write; PROGRAMA a folder the player may not
// write holding a copy of this program and levels/mapa00.pcx (as an installed game's
// folder is). The copies started by the cases run it as `--hijo MODO ARGUMENTO`.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>
#if defined(_WIN32)
#include <winalleg.h>
#else
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "ficheros_sistema.h"
#include "plataforma.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

#if defined(_WIN32)
constexpr char SEP = '\\';
#else
constexpr char SEP = '/';
#endif

std::string programa;            // this program's own file
std::vector<std::string> avisos; // the platform's reports during a case
int fallos_del_caso = 0;

#define COMPRUEBA(condicion, ...)                                                     \
    do {                                                                              \
        if (!(condicion)) {                                                           \
            std::printf("  %s:%d: falla %s: ", __FILE__, __LINE__, #condicion);       \
            std::printf(__VA_ARGS__);                                                 \
            std::printf("\n");                                                        \
            fallos_del_caso++;                                                        \
        }                                                                             \
    } while (0)

std::string junta(const std::string &a, const std::string &b)
{
    return a + SEP + b;
}

void espera_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool espera_hasta(const std::function<bool()> &condicion, int segundos)
{
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
    while (!condicion()) {
        if (std::chrono::steady_clock::now() > fin)
            return false;
        espera_ms(1);
    }
    return true;
}

// The folder's entries as the library lists them (the game's own listing of the levels),
// in library text.
std::set<std::string> lista(const std::string &carpeta)
{
    std::set<std::string> nombres;
    al_ffblk info;
    if (al_findfirst(junta(carpeta, "*").c_str(), &info, FA_ALL) != 0)
        return nombres;
    do {
        if (std::strcmp(info.name, ".") != 0 && std::strcmp(info.name, "..") != 0)
            nombres.insert(info.name);
    } while (al_findnext(&info) == 0);
    al_findclose(&info);
    return nombres;
}

bool es_temporal_de(const std::string &entrada, const std::string &nombre)
{
    const std::string prefijo = nombre + ".nuevo-";
    return entrada.size() == prefijo.size() + 6 && entrada.compare(0, prefijo.size(), prefijo) == 0;
}

// The folder's entries but the lock's own file, which on Windows stands for the folder
// and is kept for good.
std::set<std::string> lista_sin_cerrojo(const std::string &carpeta)
{
    std::set<std::string> nombres = lista(carpeta);
    nombres.erase("quimbelo.cerrojo");
    return nombres;
}

// The platform's last report, for a failure's message.
std::string ultimo_aviso()
{
    return avisos.empty() ? "" : avisos.back();
}

std::string nativa_de(const std::string &ruta)
{
    char conversion[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta.c_str(), conversion, sizeof conversion);
    return nativa ? nativa : "";
}

// ---- Copies of this program ------------------------------------------------------------
struct copia {
#if defined(_WIN32)
    HANDLE proceso = nullptr;
#else
    pid_t pid = -1;
#endif
};

copia arranca_copia(const std::string &ejecutable, const std::string &modo,
                    const std::string &argumento)
{
    copia c;
#if defined(_WIN32)
    std::wstring orden = L"\"" + ancho_de(ejecutable.c_str()) + L"\" --hijo " +
                         ancho_de(modo.c_str()) + L" \"" + ancho_de(argumento.c_str()) + L"\"";
    STARTUPINFOW inicio = {};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION info = {};
    if (CreateProcessW(nullptr, orden.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &inicio,
                       &info)) {
        CloseHandle(info.hThread);
        c.proceso = info.hProcess;
    }
#else
    c.pid = fork();
    if (c.pid == 0) {
        execl(ejecutable.c_str(), ejecutable.c_str(), "--hijo", modo.c_str(), argumento.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
#endif
    return c;
}

bool arrancada(const copia &c)
{
#if defined(_WIN32)
    return c.proceso != nullptr;
#else
    return c.pid > 0;
#endif
}

// Waits for the copy's end: its exit status, or -1 when it was killed or did not end in
// 30 seconds (then it is killed).
int espera_copia(copia &c)
{
#if defined(_WIN32)
    DWORD estado = static_cast<DWORD>(-1);
    if (WaitForSingleObject(c.proceso, 30000) != WAIT_OBJECT_0)
        TerminateProcess(c.proceso, 255);
    else
        GetExitCodeProcess(c.proceso, &estado);
    CloseHandle(c.proceso);
    c.proceso = nullptr;
    return static_cast<int>(estado);
#else
    int estado = 0;
    for (int i = 0; i < 30000 && waitpid(c.pid, &estado, WNOHANG) == 0; i++)
        espera_ms(1);
    if (waitpid(c.pid, &estado, WNOHANG) == 0) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, &estado, 0);
        return -1;
    }
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
#endif
}

// Killed at once, as the system's task manager or a power cut ends it: no handler runs.
void mata_copia(copia &c)
{
#if defined(_WIN32)
    TerminateProcess(c.proceso, 137);
    WaitForSingleObject(c.proceso, INFINITE);
    CloseHandle(c.proceso);
    c.proceso = nullptr;
#else
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
#endif
}

// ---- What the copies do -----------------------------------------------------------------
// Two different texts, big enough that most of each save is spent writing the temporary.
std::string texto_de_escritura(char letra)
{
    return std::string("[records]\nversion = ") + letra + "\n" + std::string(8 << 20, letra) + "\n";
}

// Saves the file again and again, alternating the two texts, until killed.
int hijo_escribe(const std::string &ruta)
{
    for (int i = 0;; i++) {
        const std::string texto = texto_de_escritura(i % 2 ? 'B' : 'A');
        if (escribe_fichero_texto("hijo_escribe", ruta.c_str(), texto) != 0)
            return 1;
    }
}

// Holds the lock on the file's folder, says so by a file "<ruta>.tomado", and lets it go
// once "<ruta>.suelta" appears.
int hijo_cerrojo(const std::string &ruta)
{
    const int cerrojo = toma_cerrojo("hijo_cerrojo", ruta.c_str());
    if (cerrojo < 0)
        return 1;
    if (escribe_fichero_binario((ruta + ".tomado").c_str(), "") != 0)
        return 2;
    if (!espera_hasta([&] { return es_fichero_regular(nativa_de(ruta + ".suelta").c_str()); }, 30))
        return 3;
    suelta_cerrojo(cerrojo);
    return 0;
}

// Run from the read-only folder: the folder of its own executable is `esperada`, the
// player cannot write there, and its levels are read there as the game reads them.
int hijo_programa(const std::string &esperada)
{
    char ruta[TAM_RUTA], carpeta[TAM_RUTA];
    if (!ruta_de_sistema(lee_ejecutable(programa.c_str()).c_str(), ruta, sizeof ruta))
        return 1;
    replace_filename(carpeta, ruta, "", sizeof carpeta);
    std::string sin_separador = carpeta;
    while (!sin_separador.empty() && (sin_separador.back() == '/' || sin_separador.back() == '\\'))
        sin_separador.pop_back();
    if (!mismo_fichero(sin_separador.c_str(), esperada.c_str()))
        return 2;
    if (carpeta_escribible(carpeta))
        return 3;
    const std::string nivel = junta(junta(sin_separador, "levels"), "mapa00.pcx");
    const int fd = abre_para_leer(nativa_de(nivel).c_str());
    unsigned char cabecera[4] = {};
    const bool leido = fd >= 0 && tam_fichero_regular(fd) == 4 && lee_en(fd, 0, cabecera, 4) &&
                       std::memcmp(cabecera, "\x0a\x05\x01\x08", 4) == 0;
    cierra_fichero(fd);
    return leido ? 0 : 4;
}

// ---- The cases ----------------------------------------------------------------------------

// A folder and a file named with Spanish letters made, written safely, read back, listed
// under those very names, appended to (as the log is), read by descriptor (as a level
// is) and removed.
void nombres_con_letras_espanolas(const std::string &base)
{
    const std::string carpeta = junta(base, "Juegos de Begoña");
    const std::string fichero = junta(carpeta, "récords.rec");
    const std::string texto = "[records]\nnombre1 = Begoña Muñoz\n";
    COMPRUEBA(escribe_fichero_texto("prueba", fichero.c_str(), texto) == 0, "%s",
              ultimo_aviso().c_str());
    COMPRUEBA(lista(base) == std::set<std::string>{"Juegos de Begoña"}, "%s", "la carpeta");
    COMPRUEBA(lista(carpeta) == std::set<std::string>{"récords.rec"}, "%s", "el fichero");
    std::string leido;
    COMPRUEBA(lee_fichero_texto("prueba", fichero.c_str(), &leido) == FICHERO_LEIDO &&
                  leido == texto,
              "leido '%s'", leido.c_str());
    COMPRUEBA(escribe_fichero_texto("prueba", fichero.c_str(), texto + "nombre2 = Íñigo\n") == 0,
              "%s", "segunda escritura");
    COMPRUEBA(lee_fichero_texto("prueba", fichero.c_str(), &leido) == FICHERO_LEIDO &&
                  leido == texto + "nombre2 = Íñigo\n",
              "leido '%s'", leido.c_str());
    COMPRUEBA(lista(carpeta) == std::set<std::string>{"récords.rec"}, "%s", "sin temporales");

    const std::string registro = nativa_de(junta(carpeta, "señales.log"));
    for (const char *linea : {"uno\n", "dos\n"}) {
        std::FILE *f = abre_para_anadir(registro.c_str(), nullptr);
        COMPRUEBA(f != nullptr, "%s", registro.c_str());
        if (f) {
            std::fputs(linea, f);
            std::fclose(f);
        }
    }
    std::string bytes;
    COMPRUEBA(lee_fichero_binario(junta(carpeta, "señales.log").c_str(), &bytes, 100) == 0 &&
                  bytes == "uno\ndos\n",
              "registro '%s'", bytes.c_str());
    const int fd = abre_para_leer(nativa_de(fichero).c_str());
    unsigned char principio[9] = {};
    COMPRUEBA(fd >= 0 && tam_fichero_regular(fd) == static_cast<long long>(leido.size()) &&
                  lee_en(fd, 0, principio, 9) && std::memcmp(principio, "[records]", 9) == 0,
              "%s", "leido por descriptor");
    cierra_fichero(fd);

    COMPRUEBA(borra_fichero(nativa_de(fichero).c_str()) == 0, "%s", "borrado");
    COMPRUEBA(borra_fichero(registro.c_str()) == 0, "%s", "borrado");
    COMPRUEBA(lista(carpeta).empty(), "%s", "vacia");
    COMPRUEBA(lee_fichero_texto("prueba", fichero.c_str(), &leido) == FICHERO_AUSENTE, "%s",
              "ausente");
}

// Takes the write permission from a file, as a player makes it read-only, or gives it back.
void permite_escritura(const std::string &ruta, bool permitida)
{
#if defined(_WIN32)
    SetFileAttributesW(ancho_de(nativa_de(ruta).c_str()).c_str(),
                       permitida ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY);
#else
    chmod(nativa_de(ruta).c_str(), permitida ? 0644 : 0444);
#endif
}

// How crea_enlace made a link.
enum tipo_enlace {
    SIN_ENLACE,       // none could be made
    ENLACE_VISIBLE,   // one the system's calls show as a link (POSIX; Windows' own)
    ENLACE_UNIX_WINE, // a Unix link inside Wine's prefix, which Windows calls see as its file
};

#if defined(_WIN32)
// Wine 8's CreateSymbolicLinkW makes nothing and says it did; the nearest link Wine has is
// a Unix one made inside its prefix, here by the system's ln, which Wine starts as it
// starts any Unix program (without waiting for it: the link is waited for).
tipo_enlace enlace_unix(const std::string &objetivo, const std::string &enlace)
{
    using a_unix = char *(CDECL *)(const wchar_t *);
    // Through a function type of no arguments, as a looked-up function is given.
    const auto nombre_unix = reinterpret_cast<a_unix>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (!nombre_unix)
        return SIN_ENLACE;
    auto unix_de = [&](const std::string &ruta) {
        char *u = nombre_unix(ancho_de(nativa_de(ruta).c_str()).c_str());
        const std::string texto = u ? u : "";
        HeapFree(GetProcessHeap(), 0, u);
        return texto;
    };
    std::string destino = objetivo;
    if (objetivo.size() > 1 && objetivo[1] == ':')
        destino = unix_de(objetivo);
    else
        for (char &c : destino)
            c = c == '\\' ? '/' : c;
    std::wstring orden = L"Z:\\bin\\ln -s -- \"" + ancho_de(destino.c_str()) + L"\" \"" +
                         ancho_de(unix_de(enlace).c_str()) + L"\"";
    STARTUPINFOW inicio = {};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, orden.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &inicio, &info))
        return SIN_ENLACE;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    const std::wstring ancho = ancho_de(nativa_de(enlace).c_str());
    const bool visto =
        espera_hasta([&] { return GetFileAttributesW(ancho.c_str()) != INVALID_FILE_ATTRIBUTES; },
                     10);
    return visto ? ENLACE_UNIX_WINE : SIN_ENLACE;
}
#endif

// A symbolic link `enlace` to `objetivo`, written as the link stores it (relative to the
// link's folder, or absolute). Under Wine only to a file that is there: its Unix link to
// nothing could not be seen made.
tipo_enlace crea_enlace(const std::string &objetivo, const std::string &enlace)
{
#if defined(_WIN32)
    const std::wstring ancho = ancho_de(nativa_de(enlace).c_str());
    constexpr DWORD SIN_PRIVILEGIO = 2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    CreateSymbolicLinkW(ancho.c_str(), ancho_de(nativa_de(objetivo).c_str()).c_str(),
                        SIN_PRIVILEGIO);
    const DWORD atributos = GetFileAttributesW(ancho.c_str());
    if (atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_REPARSE_POINT))
        return ENLACE_VISIBLE;
    return enlace_unix(objetivo, enlace);
#else
    return symlink(nativa_de(objetivo).c_str(), nativa_de(enlace).c_str()) == 0 ? ENLACE_VISIBLE
                                                                                : SIN_ENLACE;
#endif
}

std::string lee(const std::string &ruta)
{
    std::string bytes;
    return lee_fichero_binario(ruta.c_str(), &bytes, 1000) == 0 ? bytes : "(sin leer)";
}

// Whether the name still leads to that file: a new text given to the file shows through it.
bool lleva_a(const std::string &enlace, const std::string &fichero)
{
    const std::string prueba = "[" + std::to_string(std::rand()) + "]";
    return escribe_fichero_binario(fichero.c_str(), prueba) == 0 && lee(enlace) == prueba;
}

// A file the player made read-only is kept as it is, with one report; a damaged one (a
// zero byte in it) is moved aside whole, a second one beside the first, never over it.
void solo_lectura_y_danados(const std::string &base)
{
    const std::string carpeta = junta(base, "Juegos de Begoña");
    const std::string fichero = junta(carpeta, "récords.rec");
    const std::string danado("[records]\0uno", 14), otro_danado("[records]\0dos", 14);
    for (const std::string &bytes : {danado, otro_danado}) {
        COMPRUEBA(escribe_fichero_binario(fichero.c_str(), bytes) == 0, "%s", "escrito");
        std::string leido = "algo";
        COMPRUEBA(lee_fichero_texto("prueba", fichero.c_str(), &leido) == FICHERO_AUSENTE &&
                      leido.empty(),
                  "%s", "el danado no se aparta");
    }
    COMPRUEBA(lista(carpeta) ==
                  (std::set<std::string>{"récords.rec.danado", "récords.rec.danado.1"}),
              "%zu entradas", lista(carpeta).size());
    std::string apartado;
    COMPRUEBA(lee_fichero_binario(junta(carpeta, "récords.rec.danado").c_str(), &apartado, 100) ==
                      0 &&
                  apartado == danado,
              "%s", "el primero apartado, pisado");

    const std::string cfg = junta(carpeta, "configuración.cfg");
    COMPRUEBA(escribe_fichero_texto("prueba", cfg.c_str(), "[Proyecto_Quimbelo]\n") == 0, "%s",
              "cfg");
    permite_escritura(cfg, false);
    avisos.clear();
    COMPRUEBA(escribe_fichero_texto("prueba", cfg.c_str(), "[otra]\n") == -1 &&
                  escribe_fichero_texto("prueba", cfg.c_str(), "[otra]\n") == -1,
              "%s", "reemplazado el de solo lectura");
    COMPRUEBA(avisos.size() == 1 && avisos[0].find("configuración.cfg") != std::string::npos,
              "%zu avisos: %s", avisos.size(), ultimo_aviso().c_str());
    std::string leido;
    COMPRUEBA(lee_fichero_texto("prueba", cfg.c_str(), &leido) == FICHERO_LEIDO &&
                  leido == "[Proyecto_Quimbelo]\n",
              "leido '%s'", leido.c_str());
    COMPRUEBA(escribe_fichero_binario(cfg.c_str(), "[otra]\n") == -1 && errno == EACCES, "%s",
              "binario sobre el de solo lectura");
}

// A save that merged with the file it read replaces it only while it is still that file:
// one another copy replaced meanwhile (even by the same bytes), or made where there was
// none, is left as it is, with nothing reported and nothing left beside it.
void reemplazo_solo_de_lo_leido(const std::string &base)
{
    const std::string carpeta = junta(base, "Juegos de Begoña");
    const std::string fichero = junta(carpeta, "récords.rec");
    struct {
        const char *antes;   // the file when read; null: missing
        const char *despues; // what another copy saved meanwhile; null: nothing
        int resultado;
        const char *queda;
    } const tabla[] = {
        {"[uno]", nullptr, 0, "[nuevo]"},
        {"[uno]", "[dos]", FICHERO_CAMBIADO, "[dos]"},
        {"[uno]", "[uno]", FICHERO_CAMBIADO, "[uno]"},
        {nullptr, nullptr, 0, "[nuevo]"},
        {nullptr, "[dos]", FICHERO_CAMBIADO, "[dos]"},
    };
    for (const auto &t : tabla) {
        borra_fichero(nativa_de(fichero).c_str());
        if (t.antes)
            escribe_fichero_texto("prueba", fichero.c_str(), t.antes);
        std::string leido;
        huella_fichero huella;
        lee_fichero_texto("prueba", fichero.c_str(), &leido, &huella);
        if (t.despues)
            escribe_fichero_texto("otra_copia", fichero.c_str(), t.despues);
        avisos.clear();
        const int r = escribe_fichero_texto("prueba", fichero.c_str(), "[nuevo]", &huella);
        lee_fichero_texto("prueba", fichero.c_str(), &leido);
        COMPRUEBA(r == t.resultado && leido == t.queda && avisos.empty(),
                  "%s, luego %s: %d, queda '%s'", t.antes ? t.antes : "ninguno",
                  t.despues ? t.despues : "nada", r, leido.c_str());
        COMPRUEBA(lista(carpeta) == std::set<std::string>{"récords.rec"}, "%s",
                  "queda un temporal");
    }
}

// A save through a symbolic link (relative, absolute, a chain of two) replaces the file the
// link leads to and keeps the link; a link to a read-only file is refused as that file is;
// the clean-up of a killed copy's temporaries looks beside the link and beside its file.
void enlaces_seguidos(const std::string &base)
{
    const std::string carpeta = junta(base, "Juegos de Begoña"), unidad = junta(base, "unidad");
    const std::string fichero = junta(unidad, "récords.rec");
    COMPRUEBA(escribe_fichero_binario(fichero.c_str(), "[viejo]") == 0 &&
                  escribe_fichero_binario(junta(carpeta, "nada").c_str(), "") == 0,
              "%s", "las carpetas");
    borra_fichero(nativa_de(junta(carpeta, "nada")).c_str());
    const std::string relativo = junta(carpeta, "relativo.rec");
    const struct {
        const char *nombre;
        std::string objetivo; // as the link stores it
    } tabla[] = {
        {"relativo.rec", junta(junta("..", "unidad"), "récords.rec")},
        {"absoluto.rec", fichero},
        {"cadena.rec", "relativo.rec"},
    };
    for (const auto &t : tabla) {
        const std::string enlace = junta(carpeta, t.nombre);
        const tipo_enlace tipo = crea_enlace(t.objetivo, enlace);
        COMPRUEBA(tipo != SIN_ENLACE, "no se pudo crear el enlace %s", t.nombre);
        if (tipo == SIN_ENLACE)
            return;
        const std::string nuevo = std::string("[records]\nde = ") + t.nombre + "\n";
        avisos.clear();
        COMPRUEBA(escribe_fichero_texto("prueba", enlace.c_str(), nuevo) == 0, "%s: %s", t.nombre,
                  ultimo_aviso().c_str());
        COMPRUEBA(lee(fichero) == nuevo, "%s: el fichero tiene '%s'", t.nombre,
                  lee(fichero).c_str());
        COMPRUEBA(lleva_a(enlace, fichero), "%s: ya no es un enlace", t.nombre);
        COMPRUEBA(mismo_fichero(enlace.c_str(), fichero.c_str()), "%s", t.nombre);
        COMPRUEBA(lista(unidad) == std::set<std::string>{"récords.rec"}, "%s: temporales junto al "
                  "fichero", t.nombre);
    }
    COMPRUEBA(lista_sin_cerrojo(carpeta).size() == 3, "%zu entradas junto a los enlaces",
              lista_sin_cerrojo(carpeta).size());

    escribe_fichero_binario(fichero.c_str(), "[records]\n");
    permite_escritura(fichero, false);
    avisos.clear();
    COMPRUEBA(escribe_fichero_texto("prueba", relativo.c_str(), "[otra]\n") == -1, "%s",
              "reemplazado por el enlace el de solo lectura");
    COMPRUEBA(avisos.size() == 1 && avisos[0] == "prueba: " + relativo +
                                                     " es de solo lectura; no se modifica",
              "%zu avisos: %s", avisos.size(), ultimo_aviso().c_str());
    COMPRUEBA(lee(relativo) == "[records]\n", "queda '%s'", lee(relativo).c_str());
    permite_escritura(fichero, true);
    COMPRUEBA(lleva_a(relativo, fichero), "%s", "el enlace de solo lectura ya no lo es");

    // What a copy killed while it saved through the link left, beside the link and beside
    // its file.
    const std::string junto_al_enlace = relativo + ".nuevo-abc123";
    const std::string junto_al_fichero = fichero + ".nuevo-xyz789";
    escribe_fichero_binario(junto_al_enlace.c_str(), "medio");
    escribe_fichero_binario(junto_al_fichero.c_str(), "medio");
    const int cerrojo = toma_cerrojo("prueba", relativo.c_str());
    limpia_temporales(relativo.c_str());
    suelta_cerrojo(cerrojo);
    COMPRUEBA(lista(unidad) == std::set<std::string>{"récords.rec"}, "%zu junto al fichero",
              lista(unidad).size());
    COMPRUEBA(lista_sin_cerrojo(carpeta).size() == 3, "%zu junto al enlace",
              lista_sin_cerrojo(carpeta).size());
}

// A dangling link (a drive not mounted): the save makes the file it leads to and keeps the
// link, where its folder is there; where it is not, no folder is made and the report
// names the link's file.
void enlace_colgante(const std::string &base)
{
    const std::string carpeta = junta(base, "Juegos de Begoña"), unidad = junta(base, "unidad");
    COMPRUEBA(escribe_fichero_binario(junta(carpeta, "nada").c_str(), "") == 0 &&
                  escribe_fichero_binario(junta(unidad, "nada").c_str(), "") == 0,
              "%s", "las carpetas");
    borra_fichero(nativa_de(junta(carpeta, "nada")).c_str());
    borra_fichero(nativa_de(junta(unidad, "nada")).c_str());
    const std::string fichero = junta(unidad, "récords.rec");
    const std::string enlace = junta(carpeta, "colgante.rec");
    // Made to a file that is there, which then goes: a link to nothing could not be seen
    // to be made on every system.
    escribe_fichero_binario(fichero.c_str(), "[antes]");
    const tipo_enlace tipo = crea_enlace(junta(junta("..", "unidad"), "récords.rec"), enlace);
    if (tipo == ENLACE_UNIX_WINE) {
        std::printf("  sin enlace colgante en Wine: Windows no ve un enlace de Unix que no "
                    "lleva a nada (ni lo abre ni lo lista)\n");
        return;
    }
    COMPRUEBA(tipo == ENLACE_VISIBLE, "%s", "no se pudo crear el enlace");
    borra_fichero(nativa_de(fichero).c_str());
    COMPRUEBA(escribe_fichero_texto("prueba", enlace.c_str(), "[records]\n") == 0, "%s",
              ultimo_aviso().c_str());
    COMPRUEBA(lee(fichero) == "[records]\n" && lleva_a(enlace, fichero), "%s",
              "el enlace colgante no se siguio");

    const std::string sin_montar = junta(junta("..", "sin_montar"), "récords.rec");
    const std::string otro = junta(carpeta, "sin_montar.rec");
    COMPRUEBA(crea_enlace(sin_montar, otro) == ENLACE_VISIBLE, "%s", "el enlace a otra unidad");
    avisos.clear();
    COMPRUEBA(escribe_fichero_texto("prueba", otro.c_str(), "[records]\n") == -1, "%s",
              "guardado en una carpeta que no esta");
    const std::string esperado = "prueba: no se pudo guardar " + otro + ", enlace a " +
                                 junta(carpeta, sin_montar) + ": " + std::strerror(ENOENT);
    COMPRUEBA(avisos.size() == 1 && avisos[0] == esperado, "'%s', no '%s'",
              ultimo_aviso().c_str(), esperado.c_str());
    COMPRUEBA(lista(base).count("sin_montar") == 0, "%s", "se creo la carpeta del enlace");
}

#if defined(_WIN32)
// A file symbolic link's reparse data as Windows stores it: the tag, the data's length, a
// reserved word, the substitute name's and the print name's place (bytes from the names'
// start), the flags, then the names, all little-endian.
std::vector<unsigned char> datos_de_reparacion(uint32_t etiqueta, const std::wstring &sustituto,
                                               const std::wstring &impreso, uint32_t banderas)
{
    std::vector<unsigned char> datos;
    auto pon = [&](uint32_t valor, int bytes) {
        for (int i = 0; i < bytes; i++)
            datos.push_back(static_cast<unsigned char>(valor >> (8 * i)));
    };
    const uint32_t largo_s = 2 * sustituto.size(), largo_i = 2 * impreso.size();
    pon(etiqueta, 4);
    pon(12 + largo_s + largo_i, 2);
    pon(0, 2);
    pon(0, 2);
    pon(largo_s, 2);
    pon(largo_s, 2);
    pon(largo_i, 2);
    pon(banderas, 4);
    for (const std::wstring *nombre : {&sustituto, &impreso})
        for (wchar_t c : *nombre)
            pon(static_cast<uint32_t>(c), 2);
    return datos;
}
#endif

// A Windows file link's target as its reparse data holds it, which no Wine can make
// (its FSCTL_SET_REPARSE_POINT is not supported): relative as stored, absolute as a
// program writes it, whatever the system's prefix; no other kind of reparse point, and
// no name cut short.
void datos_de_enlaces_de_windows(const std::string &)
{
#if defined(_WIN32)
    constexpr uint32_t ENLACE = IO_REPARSE_TAG_SYMLINK, UNION = IO_REPARSE_TAG_MOUNT_POINT;
    struct {
        uint32_t etiqueta;
        const wchar_t *sustituto, *impreso;
        uint32_t banderas;
        size_t recorte; // bytes cut from the end
        const char *objetivo; // null: no file link
    } const tabla[] = {
        {ENLACE, L"..\\unidad\\récords.rec", L"..\\unidad\\récords.rec", 1, 0,
         "..\\unidad\\récords.rec"},
        {ENLACE, L"\\??\\C:\\Juegos de Begoña\\récords.rec", L"", 0, 0,
         "C:\\Juegos de Begoña\\récords.rec"},
        {ENLACE, L"\\??\\UNC\\servidor\\juegos\\r.rec", L"", 0, 0, "\\\\servidor\\juegos\\r.rec"},
        {ENLACE, L"\\??\\C:\\a\\r.rec", L"C:\\a\\r.rec", 0, 0, "C:\\a\\r.rec"},
        {UNION, L"\\??\\C:\\a", L"C:\\a", 0, 0, nullptr},
        {ENLACE, L"\\??\\C:\\a\\r.rec", L"C:\\a\\r.rec", 0, 2, nullptr},
        {ENLACE, L"", L"", 0, 0, nullptr},
    };
    for (const auto &t : tabla) {
        std::vector<unsigned char> datos =
            datos_de_reparacion(t.etiqueta, t.sustituto, t.impreso, t.banderas);
        datos.resize(datos.size() - t.recorte);
        std::string objetivo;
        const bool enlace = objetivo_de_enlace(datos.data(), datos.size(), &objetivo);
        COMPRUEBA(enlace == (t.objetivo != nullptr) && (!enlace || objetivo == t.objetivo),
                  "%ls: %s '%s'", t.sustituto, enlace ? "enlace a" : "sin enlace",
                  objetivo.c_str());
    }
#else
    std::printf("  sin caso en POSIX: un enlace de POSIX no tiene datos de reparacion\n");
#endif
}

// How long one save of the big text takes here, in microseconds.
long long duracion_de_escritura(const std::string &ruta)
{
    const auto antes = std::chrono::steady_clock::now();
    escribe_fichero_texto("prueba", ruta.c_str(), texto_de_escritura('A'));
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - antes)
                        .count();
    borra_fichero(nativa_de(ruta).c_str());
    return us;
}

// A copy killed while it saves, at moments spread over a whole save once its temporary
// exists: the file is the old one or a new one, whole; and what is left beside it is only
// temporaries, which the start-up's clean-up removes.
void escritura_segura_matada_a_medias(const std::string &base)
{
    const std::string carpeta = junta(base, "Juegos de Begoña");
    const std::string fichero = junta(carpeta, "récords.rec");
    const std::string viejo = "[records]\nversion = viejo\n";
    COMPRUEBA(escribe_fichero_texto("prueba", fichero.c_str(), viejo) == 0, "%s", "el viejo");
    const long long duracion = duracion_de_escritura(junta(carpeta, "medida.rec"));
    constexpr int MOMENTOS = 12;
    int con_temporal = 0;
    for (int momento = 0; momento < MOMENTOS; momento++) {
        copia c = arranca_copia(programa, "escribe", fichero);
        COMPRUEBA(arrancada(c), "%s", "la copia");
        if (!arrancada(c))
            return;
        const bool visto = espera_hasta(
            [&] {
                for (const std::string &e : lista(carpeta))
                    if (es_temporal_de(e, "récords.rec"))
                        return true;
                return false;
            },
            30);
        COMPRUEBA(visto, "%s", "el temporal de la copia");
        const long long espera = duracion * momento / MOMENTOS;
        std::this_thread::sleep_for(std::chrono::microseconds(espera));
        mata_copia(c);
        std::string leido;
        COMPRUEBA(lee_fichero_binario(fichero.c_str(), &leido, 64 << 20) == 0 &&
                      (leido == viejo || leido == texto_de_escritura('A') ||
                       leido == texto_de_escritura('B')),
                  "tras %lld us de %lld: %zu bytes, ni el viejo ni uno nuevo entero", espera,
                  duracion, leido.size());
        std::set<std::string> quedan = lista_sin_cerrojo(carpeta);
        quedan.erase("récords.rec");
        for (const std::string &e : quedan)
            COMPRUEBA(es_temporal_de(e, "récords.rec"), "queda %s", e.c_str());
        con_temporal += !quedan.empty();
        const int cerrojo = toma_cerrojo("prueba", fichero.c_str());
        limpia_temporales(fichero.c_str());
        suelta_cerrojo(cerrojo);
        COMPRUEBA(lista_sin_cerrojo(carpeta) == std::set<std::string>{"récords.rec"}, "%s",
                  "limpia tras matarla");
    }
    // Otherwise no kill came during a save, and the case showed nothing.
    COMPRUEBA(con_temporal > 0, "%s", "ninguna muerte a medias de una escritura");
}

// One copy holds the lock: the other's try fails at once, its wait gives up after half
// a second with one report; released, or its holder killed, the lock is free again.
void cerrojo_entre_dos_copias(const std::string &base)
{
    const std::string fichero = junta(junta(base, "Juegos de Begoña"), "récords.rec");
    COMPRUEBA(escribe_fichero_texto("prueba", fichero.c_str(), "[records]\n") == 0, "%s",
              "fichero");
    for (bool matada : {false, true}) {
        borra_fichero(nativa_de(fichero + ".tomado").c_str());
        borra_fichero(nativa_de(fichero + ".suelta").c_str());
        copia c = arranca_copia(programa, "cerrojo", fichero);
        COMPRUEBA(arrancada(c) && espera_hasta(
                                      [&] {
                                          return es_fichero_regular(
                                              nativa_de(fichero + ".tomado").c_str());
                                      },
                                      30),
                  "%s", "la copia no tomo el cerrojo");
        const int probado = prueba_cerrojo(fichero.c_str());
        COMPRUEBA(probado < 0, "%s", "tomado por las dos");
        suelta_cerrojo(probado);
        avisos.clear();
        const auto antes = std::chrono::steady_clock::now();
        const int esperado = toma_cerrojo("prueba", fichero.c_str());
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - antes)
                            .count();
        COMPRUEBA(esperado < 0 && ms >= 450 && ms < 5000, "tomado o esperado %lld ms",
                  static_cast<long long>(ms));
        suelta_cerrojo(esperado);
        COMPRUEBA(avisos.size() == 1 && avisos[0].find("otra copia del juego") != std::string::npos,
                  "%zu avisos", avisos.size());
        if (matada) {
            mata_copia(c);
        } else {
            COMPRUEBA(escribe_fichero_binario((fichero + ".suelta").c_str(), "") == 0, "%s",
                      "suelta");
            COMPRUEBA(espera_copia(c) == 0, "%s", "la copia no acabo bien");
        }
        const int libre = prueba_cerrojo(fichero.c_str());
        COMPRUEBA(libre >= 0, "%s",
                  matada ? "matada la copia, sigue tomado" : "soltado, sigue tomado");
        suelta_cerrojo(libre);
    }
}

// The player's folder (on Windows %APPDATA%\Quimbelo for both kinds of file), missing at
// first, is made by the first save into it.
void carpeta_del_jugador_creada(const std::string &base)
{
#if defined(_WIN32)
    const char *appdata = std::getenv("APPDATA");
    COMPRUEBA(appdata != nullptr, "%s", "sin APPDATA");
    const std::string raiz = appdata ? appdata : "", esperada = junta(raiz, "Quimbelo");
    const std::string esperada_datos = esperada;
    (void)base;
#else
    const std::string raiz = junta(base, "config"), raiz_datos = junta(base, "datos");
    setenv("XDG_CONFIG_HOME", raiz.c_str(), 1);
    setenv("XDG_DATA_HOME", raiz_datos.c_str(), 1);
    const std::string esperada = junta(raiz, NOMBRE_JUEGO);
    const std::string esperada_datos = junta(raiz_datos, NOMBRE_JUEGO);
#endif
    char configuracion[TAM_RUTA], datos[TAM_RUTA];
    COMPRUEBA(carpetas_del_jugador(configuracion, datos, TAM_RUTA), "%s", "sin carpetas");
    COMPRUEBA(esperada == configuracion && esperada_datos == datos, "'%s' y '%s'", configuracion,
              datos);
    COMPRUEBA(lista(raiz).count(esperada.substr(raiz.size() + 1)) == 0, "%s",
              "la carpeta ya estaba");
    const std::string cfg = junta(configuracion, "quimbelo.cfg");
    COMPRUEBA(escribe_fichero_texto("prueba", cfg.c_str(), "[Proyecto_Quimbelo]\n") == 0, "%s",
              ultimo_aviso().c_str());
    std::string leido;
    COMPRUEBA(lee_fichero_texto("prueba", cfg.c_str(), &leido) == FICHERO_LEIDO &&
                  leido == "[Proyecto_Quimbelo]\n",
              "%s", "leido");
    COMPRUEBA(carpeta_escribible(configuracion), "%s", configuracion);
}

// An installed game's folder, which the player cannot write: the program there finds its
// levels beside itself.
void niveles_junto_al_programa_de_solo_lectura(const std::string &carpeta_programa)
{
#if defined(_WIN32)
    const std::string exe = junta(carpeta_programa, "prueba_plataforma.exe");
#else
    const std::string exe = junta(carpeta_programa, "prueba_plataforma");
#endif
    copia c = arranca_copia(exe, "programa", carpeta_programa);
    COMPRUEBA(arrancada(c), "%s", exe.c_str());
    const int estado = arrancada(c) ? espera_copia(c) : -1;
    static const char *const motivos[] = {"", "sin ejecutable", "otra carpeta", "escribible",
                                          "niveles no leidos"};
    COMPRUEBA(estado == 0, "%d: %s", estado, estado > 0 && estado < 5 ? motivos[estado] : "");
}

struct caso {
    const char *nombre;
    void (*prueba)(const std::string &carpeta);
    bool en_carpeta_del_programa; // given PROGRAMA instead of a folder of its own
};

const caso CASOS[] = {
    {"nombres_con_letras_espanolas", nombres_con_letras_espanolas, false},
    {"solo_lectura_y_danados", solo_lectura_y_danados, false},
    {"reemplazo_solo_de_lo_leido", reemplazo_solo_de_lo_leido, false},
    {"enlaces_seguidos", enlaces_seguidos, false},
    {"enlace_colgante", enlace_colgante, false},
    {"datos_de_enlaces_de_windows", datos_de_enlaces_de_windows, false},
    {"escritura_segura_matada_a_medias", escritura_segura_matada_a_medias, false},
    {"cerrojo_entre_dos_copias", cerrojo_entre_dos_copias, false},
    {"carpeta_del_jugador_creada", carpeta_del_jugador_creada, false},
    {"niveles_junto_al_programa_de_solo_lectura", niveles_junto_al_programa_de_solo_lectura, true},
};

void anota(const char *texto)
{
    avisos.push_back(texto);
}

void anota_una_vez(const char *funcion, const char *cuerpo)
{
    const std::string texto = std::string(funcion) + ": " + cuerpo;
    for (const std::string &a : avisos)
        if (a == texto)
            return;
    avisos.push_back(texto);
}

void traza(const char *) {}

} // namespace

int main(int argc, char **argv)
{
    install_allegro(SYSTEM_NONE, &errno, atexit);
    fija_nombres_de_ficheros();
    fija_canales_aviso({anota, anota_una_vez, traza});
    char **args = argumentos_del_sistema(argc, argv);
    programa = lee_ejecutable(args[0]);
    if (argc == 4 && std::strcmp(args[1], "--hijo") == 0) {
        const std::string modo = args[2], argumento = args[3];
        return modo == "escribe"   ? hijo_escribe(argumento)
               : modo == "cerrojo" ? hijo_cerrojo(argumento)
               : modo == "programa" ? hijo_programa(argumento)
                                    : 127;
    }
    if (argc != 3) {
        std::fprintf(stderr, "uso: prueba_plataforma CARPETA PROGRAMA\n");
        return 2;
    }
    int fallidos = 0;
    for (const caso &c : CASOS) {
        const std::string carpeta =
            c.en_carpeta_del_programa ? std::string(args[2]) : junta(args[1], c.nombre);
        fallos_del_caso = 0;
        avisos.clear();
        c.prueba(carpeta);
        std::printf("%s %s\n", fallos_del_caso ? "[FALLA]" : "[  OK ]", c.nombre);
        std::fflush(stdout);
        fallidos += fallos_del_caso > 0;
    }
    std::printf("%d de %zu casos fallidos\n", fallidos, sizeof CASOS / sizeof CASOS[0]);
    return fallidos ? 1 : 0;
}
