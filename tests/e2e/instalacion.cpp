// instalacion.cpp -- the installed game: cmake --install lays out the executable with
// levels/ beside it, the launcher on PATH starts it, and it keeps its files in its
// folder, or in the player's own folders when the player cannot write that one.
#include "e2e.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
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

// A system-wide install, root's files, played by an ordinary user with a home of
// their own: the read-only levels load, and the settings and records go to the
// player's own folders (created then, private), where the next start finds them.
TEST(Instalacion, JugadorSinPermisoEnLaCarpetaUsaSusCarpetasXdg)
{
    if (geteuid() != 0 || !fs::exists("/usr/sbin/runuser"))
        GTEST_SKIP() << "needs root and runuser to play as another user";
    prefijo_temporal p;
    ASSERT_EQ(instala(p.ruta), 0);
    const auto abierta = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec;
    prefijo_temporal actual, casa;
    for (const std::string &carpeta : {p.ruta, actual.ruta})
        fs::permissions(carpeta, abierta);
    ASSERT_EQ(chown(casa.ruta.c_str(), 65534, 65534), 0);
    const std::string juego = p.ruta + "/lib/quimbelo";
    const std::string log = casa.ruta + "/juego.log";
    const std::string cfg = casa.ruta + "/.config/quimbelo/quimbelo.cfg";
    const std::string rec = casa.ruta + "/.local/share/quimbelo/quimbelo.rec";
    auto como_jugador = [&](std::vector<std::string> opciones) {
        std::vector<std::string> args = {"/usr/sbin/runuser", "-u",  "nobody", "--", "/usr/bin/env",
                                         "-u", "XDG_CONFIG_HOME", "-u", "XDG_DATA_HOME",
                                         "HOME=" + casa.ruta, p.ruta + "/bin/quimbelo"};
        args.insert(args.end(), opciones.begin(), opciones.end());
        return args;
    };
    servidor_x x;
    ASSERT_FALSE(x.display.empty());

    // First start: no settings yet, so the mode dialog; then a level is played.
    {
        proceso partida(como_jugador({"-l", log}), x.display, actual.ruta);
        const std::string dialogo = espera_dialogo_de_modos(x.display);
        ASSERT_FALSE(dialogo.empty()) << "no mode dialog";
        // "En ventana" and 800x600 come selected: the size list, one up to 640x480, ENTER.
        for (const char *tecla : {"Tab", "Up", "Return"})
            pulsa_tecla(x.display, dialogo, tecla);
        e2e::juega_un_nivel_y_sale(x.display, 640, 480, log);
        auto r = partida.espera(20);
        ASSERT_TRUE(r.a_tiempo);
        EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
        EXPECT_EQ(r.salida, "");
    }
    EXPECT_EQ(e2e::valor_config(cfg, "ancho_pantalla"), "640");
    EXPECT_EQ(e2e::valor_config(cfg, "fichero_log"), log);
    EXPECT_EQ(e2e::lee_records(rec)[7], (std::pair<int, std::string>{24, "Zoilo Trax"}));
    for (const char *carpeta :
         {"/.config", "/.config/quimbelo", "/.local", "/.local/share", "/.local/share/quimbelo"}) {
        struct stat st {};
        ASSERT_EQ(stat((casa.ruta + carpeta).c_str(), &st), 0) << carpeta;
        EXPECT_EQ(st.st_uid, 65534u) << carpeta;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << carpeta;
    }
    std::vector<std::string> en_el_juego;
    for (const auto &e : fs::directory_iterator(juego))
        en_el_juego.push_back(e.path().filename().string());
    std::sort(en_el_juego.begin(), en_el_juego.end());
    EXPECT_EQ(en_el_juego, (std::vector<std::string>{"levels", "quimbelo"}));

    // The next start reads both from there: the stored mode opens at once (the dialog
    // would come up at 320 x 200), the configured log file is used again, the stored
    // record stays and the table is written back whole.
    escribe_fichero(rec, "[hiscore]\nscore1 = 900\nname1 = Ana\n");
    proceso segunda(como_jugador({}), x.display, actual.ruta);
    e2e::juega_un_nivel_y_sale(x.display, 640, 480, log);
    auto r = segunda.espera(20);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
    auto tabla = e2e::lee_records(rec);
    EXPECT_EQ(tabla[0], (std::pair<int, std::string>{900, "Ana"}));
    EXPECT_EQ(tabla[7], (std::pair<int, std::string>{24, "Zoilo Trax"}));
    EXPECT_EQ(e2e::cuenta(lee_fichero(log), "Comenzando logging."), 2);
}
