// instalacion.cpp -- the installed game: cmake --install lays out the executable with
// levels/ beside it, the launcher on PATH starts it, and it keeps its files in its folder.
#include "soporte.h"

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct prefijo_temporal {
    std::string ruta;
    prefijo_temporal()
    {
        char plantilla[] = "/tmp/quimbelo-instala-XXXXXX";
        ruta = mkdtemp(plantilla);
    }
    ~prefijo_temporal()
    {
        std::error_code ec;
        fs::remove_all(ruta, ec);
    }
};

int instala(const std::string &prefijo)
{
    std::string orden = std::string("'") + QUIMBELO_CMAKE + "' --install '" +
                        QUIMBELO_BUILD + "' --prefix '" + prefijo + "' >/dev/null 2>&1";
    return system(orden.c_str());
}

} // namespace

TEST(Instalacion, ColocaJuegoNivelesLanzadorEntradaEIcono)
{
    prefijo_temporal p;
    ASSERT_EQ(instala(p.ruta), 0);

    const std::string juego = p.ruta + "/lib/quimbelo";
    EXPECT_TRUE(fs::is_regular_file(juego + "/quimbelo"));
    EXPECT_TRUE(fs::is_regular_file(p.ruta + "/bin/quimbelo"));
    EXPECT_TRUE(fs::is_regular_file(p.ruta + "/share/icons/hicolor/scalable/apps/quimbelo.svg"));

    // Every built map, and nothing of CMake's own bookkeeping.
    int mapas_construidos = 0;
    for (const auto &e : fs::directory_iterator(QUIMBELO_NIVELES))
        if (e.path().extension() == ".pcx") {
            mapas_construidos++;
            EXPECT_TRUE(fs::is_regular_file(juego + "/levels/" + e.path().filename().string()))
                << e.path();
        }
    int instalados = 0;
    for (const auto &e : fs::directory_iterator(juego + "/levels")) {
        EXPECT_EQ(e.path().extension(), ".pcx") << e.path();
        instalados++;
    }
    EXPECT_EQ(instalados, mapas_construidos);

    std::string entrada = lee_fichero(p.ruta + "/share/applications/quimbelo.desktop");
    for (const char *linea : {"[Desktop Entry]\n", "\nType=Application\n", "\nExec=quimbelo\n",
                              "\nIcon=quimbelo\n", "\nCategories=Game;ArcadeGame;\n"})
        EXPECT_NE(entrada.find(linea), std::string::npos) << linea;
}

// A player who finds the game on PATH, from any folder: the help run succeeds and the
// records file lands beside the real executable, not in the current folder.
TEST(Instalacion, LanzadorEnPathArrancaElJuegoDesdeSuCarpeta)
{
    prefijo_temporal p;
    ASSERT_EQ(instala(p.ruta), 0);
    prefijo_temporal actual;
    servidor_x x;

    auto r = ejecuta({"/bin/sh", "-c", "PATH='" + p.ruta + "/bin'; exec quimbelo -h"}, x.display,
                     actual.ruta, 30);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
    EXPECT_NE(r.salida.find("Parametros de ejecucion:"), std::string::npos) << r.salida;
    EXPECT_TRUE(fs::exists(p.ruta + "/lib/quimbelo/quimbelo.rec"));
    EXPECT_FALSE(fs::exists(actual.ruta + "/quimbelo.rec"));
    EXPECT_FALSE(fs::exists(actual.ruta + "/quimbelo.cfg"));
}

// A system-wide install that the player cannot write: the game still runs and ends
// normally, but keeps nothing (no quimbelo.cfg, no quimbelo.rec) and says nothing.
TEST(Instalacion, CarpetaSinPermisoDeEscrituraParaElJugador)
{
    if (geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs root and setpriv to run the game as another user";
    prefijo_temporal p;
    ASSERT_EQ(instala(p.ruta), 0);
    fs::permissions(p.ruta, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    prefijo_temporal actual;
    servidor_x x;

    auto r = ejecuta({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                      p.ruta + "/bin/quimbelo", "-h"},
                     x.display, actual.ruta, 30);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
    EXPECT_NE(r.salida.find("Parametros de ejecucion:"), std::string::npos) << r.salida;
    EXPECT_FALSE(fs::exists(p.ruta + "/lib/quimbelo/quimbelo.rec"));
    EXPECT_FALSE(fs::exists(p.ruta + "/lib/quimbelo/quimbelo.cfg"));
}
