// prueba_dos_sistemas.cpp -- the platform layer's promises that both halves keep, built
// for Linux into the suite and cross-built for Windows (scripts/windows.sh), where the
// suite runs it under Wine: names with Spanish letters, the safe write and a copy killed
// while writing, the lock between two copies, the player's own folder. Its own main: a
// copy of this program started with "--escribe" or "--cierra" is the other copy.
#include "plataforma.h"

// A console program with its own main, not the library's WinMain.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <winalleg.h>
#else
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string programa; // this executable, for the other copy
constexpr size_t TAM_GRANDE = 8 << 20;

// Library text of a path: UTF-8 on both systems.
std::string texto_de(const fs::path &p)
{
    const auto u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
}
fs::path ruta_de(const std::string &texto)
{
    return fs::path(std::u8string(texto.begin(), texto.end()));
}

std::string lee(const fs::path &p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The other copy, started and ended as the system does it.
struct otra_copia {
#if defined(_WIN32)
    PROCESS_INFORMATION pi = {};
    otra_copia(const std::string &orden, const std::string &ruta)
    {
        std::wstring linea = ancho_de(("\"" + programa + "\" " + orden + " \"" + ruta + "\"").c_str());
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        CreateProcessW(nullptr, linea.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    }
    void mata() { TerminateProcess(pi.hProcess, 9); }
    void espera()
    {
        WaitForSingleObject(pi.hProcess, INFINITE);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        pi = {};
    }
    ~otra_copia()
    {
        if (pi.hProcess)
            mata(), espera();
    }
#else
    pid_t pid = -1;
    otra_copia(const std::string &orden, const std::string &ruta)
    {
        pid = fork();
        if (pid == 0) {
            execl(programa.c_str(), programa.c_str(), orden.c_str(), ruta.c_str(),
                  static_cast<char *>(nullptr));
            _exit(127);
        }
    }
    void mata() { kill(pid, SIGKILL); }
    void espera()
    {
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~otra_copia()
    {
        if (pid > 0)
            mata(), espera();
    }
#endif
};

class DosSistemas : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("quimbelo-plataforma-" + std::to_string(std::chrono::steady_clock::now()
                                                           .time_since_epoch()
                                                           .count()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
};

// Written, read back, found and removed by names of letters beyond ASCII, folders made
// on the way; the names are the same bytes on disk as inside the game.
TEST_F(DosSistemas, NombresConLetrasEspanolas)
{
    for (const char *nombre : {"Juegos de Begoña/ñandú.cfg", "Acción/Ü ¡olé!/récords.rec",
                               "simple/quimbelo.cfg"}) {
        const std::string ruta = texto_de(dir) + "/" + nombre;
        const std::string texto = std::string("[Proyecto_Quimbelo]\nnombre = ") + nombre + "\n";
        ASSERT_EQ(escribe_fichero_texto("prueba", ruta.c_str(), texto), 0) << nombre;
        EXPECT_TRUE(fs::is_regular_file(ruta_de(ruta))) << nombre;
        std::string leido;
        EXPECT_EQ(lee_fichero_texto("prueba", ruta.c_str(), &leido), FICHERO_LEIDO) << nombre;
        EXPECT_EQ(leido, texto);
        char nativa[TAM_RUTA];
        EXPECT_TRUE(es_fichero_regular(ruta_para_sistema(ruta.c_str(), nativa, sizeof nativa)));
        EXPECT_TRUE(mismo_fichero(ruta.c_str(), ruta.c_str()));
        EXPECT_EQ(borra_fichero(ruta_para_sistema(ruta.c_str(), nativa, sizeof nativa)), 0);
        EXPECT_EQ(lee_fichero_texto("prueba", ruta.c_str(), &leido), FICHERO_AUSENTE) << nombre;
    }
}

// A copy killed at some moment of a long series of writes leaves the old file or a new
// one, whole; what it left half-written beside it is removed by the next copy.
TEST_F(DosSistemas, UnaCopiaMatadaAlEscribirDejaElViejoOElNuevo)
{
    const std::string ruta = texto_de(dir) + "/Begoña.rec";
    ASSERT_EQ(escribe_fichero_texto("prueba", ruta.c_str(), std::string(TAM_GRANDE, 'A')), 0);
    for (int espera_ms : {150, 400, 900}) {
        otra_copia copia("--escribe", ruta);
        std::this_thread::sleep_for(std::chrono::milliseconds(espera_ms));
        copia.mata();
        copia.espera();
        const std::string queda = lee(ruta_de(ruta));
        ASSERT_EQ(queda.size(), TAM_GRANDE) << espera_ms;
        EXPECT_TRUE(queda == std::string(TAM_GRANDE, queda[0])) << espera_ms;
    }
    limpia_temporales(ruta.c_str());
    for (const auto &e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename(), ruta_de("Begoña.rec").filename()) << texto_de(e.path());
}

// A file the player made read-only is left as it is, and said so.
TEST_F(DosSistemas, UnFicheroDeSoloLecturaNoSeReemplaza)
{
    const fs::path fichero = dir / ruta_de("sólo.cfg");
    std::ofstream(fichero, std::ios::binary) << "viejo\n";
    fs::permissions(fichero, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(escribe_fichero_texto("prueba", texto_de(fichero).c_str(), "nuevo\n"), -1);
    EXPECT_EQ(lee(fichero), "viejo\n");
    fs::permissions(fichero, fs::perms::owner_write, fs::perm_options::add);
}

// While another copy holds the lock of a folder, this one does not get it; once that
// copy has ended, it does.
TEST_F(DosSistemas, ElCerrojoEsDeUnaSolaCopia)
{
    const std::string ruta = texto_de(dir) + "/Begoña.rec";
    otra_copia copia("--cierra", ruta);
    const fs::path tomado = ruta_de(ruta + ".tomado");
    for (int i = 0; i < 200 && !fs::exists(tomado); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(tomado));
    EXPECT_EQ(prueba_cerrojo(ruta.c_str()), -1);
    copia.espera();
    const int cerrojo = prueba_cerrojo(ruta.c_str());
    EXPECT_GE(cerrojo, 0);
    suelta_cerrojo(cerrojo);
}

// The player's own folders: %APPDATA%\Quimbelo on Windows, used even beside a writable
// executable; $XDG_CONFIG_HOME/quimbelo and $XDG_DATA_HOME/quimbelo on POSIX.
TEST_F(DosSistemas, LaCarpetaDelJugador)
{
    char configuracion[TAM_RUTA], datos[TAM_RUTA];
#if defined(_WIN32)
    ASSERT_TRUE(carpetas_del_jugador(configuracion, datos, TAM_RUTA));
    EXPECT_TRUE(ficheros_siempre_del_jugador());
    const std::string esperada = texto_de(fs::path(_wgetenv(L"APPDATA")) / "Quimbelo");
    EXPECT_EQ(fs::path(ruta_de(configuracion)), ruta_de(esperada));
    EXPECT_EQ(std::string(datos), configuracion);
#else
    setenv("XDG_CONFIG_HOME", (texto_de(dir) + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (texto_de(dir) + "/datos").c_str(), 1);
    ASSERT_TRUE(carpetas_del_jugador(configuracion, datos, TAM_RUTA));
    EXPECT_FALSE(ficheros_siempre_del_jugador());
    EXPECT_EQ(std::string(configuracion), texto_de(dir) + "/config/quimbelo");
    EXPECT_EQ(std::string(datos), texto_de(dir) + "/datos/quimbelo");
#endif
}

} // namespace

int main(int argc, char **argv)
{
    install_allegro(SYSTEM_NONE, &errno, atexit);
    fija_nombres_de_ficheros();
    argv = argumentos_del_sistema(argc, argv);
    programa = lee_ejecutable(argv[0]);
    if (argc == 3 && std::string(argv[1]) == "--escribe") {
        for (char c = 'B';; c = c == 'Z' ? 'B' : c + 1)
            escribe_fichero_texto("copia", argv[2], std::string(TAM_GRANDE, c));
    }
    if (argc == 3 && std::string(argv[1]) == "--cierra") {
        int cerrojo = toma_cerrojo("copia", argv[2]);
        std::ofstream(ruta_de(std::string(argv[2]) + ".tomado")) << cerrojo;
        std::this_thread::sleep_for(std::chrono::seconds(2));
        suelta_cerrojo(cerrojo);
        return cerrojo >= 0 ? 0 : 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
