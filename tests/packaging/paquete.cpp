// paquete.cpp -- the Debian package as a player meets it: unpacked as root into a
// scratch root, laid out in Debian's games folders, and played by an ordinary user who
// finds the settings and records in their own XDG folders.
#include "e2e.h"

#include <filesystem>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

constexpr int ANCHO = 640, ALTO = 480;
constexpr uid_t NOBODY = 65534;
// setpriv, unlike runuser, runs the program in its own process: the test can end it.
const char *const SETPRIV = "/usr/bin/setpriv";
const char *const UNSHARE = "/usr/bin/unshare";
// In a mount namespace of its own, the unpacked tree over the machine's /usr, read-only:
// there the package's commands run by their installed paths, as after apt install.
const char *const SUPERPONE =
    "/bin/mount -t overlay overlay -o \"lowerdir=$0/usr:/usr\" /usr && exec \"$@\"";

// The quimbelo_*.deb that the build made beside this test's build tree, "" when none.
std::string paquete()
{
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(QUIMBELO_DIR_PAQUETE, ec)) {
        std::string nombre = e.path().filename().string();
        if (nombre.rfind("quimbelo_", 0) == 0 && e.path().extension() == ".deb")
            return e.path().string();
    }
    return "";
}

std::string carpeta_temporal(const char *plantilla)
{
    std::string ruta = std::string("/tmp/") + plantilla + "-XXXXXX";
    return mkdtemp(ruta.data()) ? ruta : "";
}

// Makes a folder, or a file and its folders, the player's own.
void del_jugador(const std::string &ruta)
{
    ASSERT_EQ(chown(ruta.c_str(), NOBODY, NOBODY), 0) << ruta;
}

class PaqueteDebian : public ::testing::Test {
protected:
    std::string deb = paquete();
    std::string raiz, casa;
    bool superpuesto = false;

    void SetUp() override
    {
        if (deb.empty())
            GTEST_SKIP() << "no package in " << QUIMBELO_DIR_PAQUETE
                         << " (scripts/paquete.sh builds it when the Debian tools are installed)";
        if (geteuid() != 0 || !fs::exists(SETPRIV))
            GTEST_SKIP() << "needs root and setpriv: the package is unpacked as root and "
                            "played as nobody";
        raiz = carpeta_temporal("quimbelo-raiz");
        casa = carpeta_temporal("quimbelo-casa");
        ASSERT_FALSE(raiz.empty() || casa.empty());
        fs::permissions(raiz, fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
        del_jugador(casa);
        int estado = -1;
        salida_de("dpkg-deb -x '" + deb + "' '" + raiz + "' 2>&1", &estado);
        ASSERT_EQ(estado, 0) << "dpkg-deb -x " << deb;
        salida_de(std::string(UNSHARE) + " -m /bin/sh -c '" + SUPERPONE + "' '" + raiz +
                      "' /usr/bin/test -x /usr/games/quimbelo 2>/dev/null",
                  &estado);
        superpuesto = estado == 0;
        if (!superpuesto)
            printf("no overlay mount here: the programs run from %s\n", raiz.c_str());
    }
    void TearDown() override
    {
        if (getenv("QUIMBELO_CONSERVA_PRUEBAS"))
            return;
        std::error_code ec;
        if (!raiz.empty())
            fs::remove_all(raiz, ec);
        if (!casa.empty())
            fs::remove_all(casa, ec);
    }

    std::string juego() const { return raiz + "/usr/lib/games/quimbelo"; }
    // The command line that runs an installed program (by its path in the package) as
    // nobody, with only its HOME to tell its folders, and no xmessage to reach. Over the
    // real /usr when the machine allows it, else from the unpacked tree.
    std::vector<std::string> como_jugador(const std::string &programa,
                                          const std::vector<std::string> &args = {}) const
    {
        std::vector<std::string> orden;
        if (superpuesto)
            orden = {UNSHARE, "-m", "/bin/sh", "-c", SUPERPONE, raiz};
        std::vector<std::string> jugador{SETPRIV, "--reuid=65534", "--regid=65534",
                                         "--clear-groups", "/usr/bin/env", "-u",
                                         "XDG_CONFIG_HOME", "-u", "XDG_DATA_HOME",
                                         "HOME=" + casa, "PATH=/nonexistent",
                                         superpuesto ? programa : raiz + programa};
        orden.insert(orden.end(), jugador.begin(), jugador.end());
        for (const std::string &a : args)
            orden.push_back(superpuesto || a[0] != '/' ? a : raiz + a);
        return orden;
    }
};

TEST_F(PaqueteDebian, ColocaCadaFicheroComoLosJuegosDeDebian)
{
    // The command is a launcher that starts the real executable by its full path, so
    // that the game sees /usr/lib/games/quimbelo as its folder however it is started.
    const std::string lanzador = raiz + "/usr/games/quimbelo";
    ASSERT_TRUE(fs::is_regular_file(lanzador));
    std::string texto = lee_fichero(lanzador);
    EXPECT_EQ(texto.rfind("#!/bin/sh\n", 0), 0u) << texto;
    EXPECT_NE(texto.find("\nexec \"/usr/lib/games/quimbelo/quimbelo\" \"$@\"\n"), std::string::npos)
        << texto;
    EXPECT_TRUE(fs::is_regular_file(juego() + "/quimbelo"));
    EXPECT_TRUE(fs::is_regular_file(raiz + "/usr/games/quimbelo-niveles"));

    // levels/ beside the executable is a relative link to the shared data, so it holds
    // in any root; it holds every built level.
    const std::string niveles = juego() + "/levels";
    ASSERT_TRUE(fs::is_symlink(niveles));
    EXPECT_TRUE(fs::read_symlink(niveles).is_relative()) << fs::read_symlink(niveles);
    EXPECT_EQ(fs::canonical(niveles), fs::canonical(raiz + "/usr/share/games/quimbelo/levels"));
    int construidos = 0, empaquetados = 0;
    for (const auto &e : fs::directory_iterator(QUIMBELO_NIVELES))
        construidos += e.path().extension() == ".pcx";
    for (const auto &e : fs::directory_iterator(niveles)) {
        EXPECT_EQ(e.path().extension(), ".pcx") << e.path();
        empaquetados++;
    }
    EXPECT_GT(empaquetados, 0);
    EXPECT_EQ(empaquetados, construidos);

    for (const char *f :
         {"/usr/share/man/man6/quimbelo.6.gz", "/usr/share/man/man6/quimbelo-niveles.6.gz",
          "/usr/share/man/en/man6/quimbelo.6.gz", "/usr/share/man/en/man6/quimbelo-niveles.6.gz",
          "/usr/share/applications/quimbelo.desktop",
          "/usr/share/icons/hicolor/scalable/apps/quimbelo.svg",
          "/usr/share/metainfo/example.quimbelo.quimbelo.metainfo.xml",
          "/usr/share/doc/quimbelo/copyright"})
        EXPECT_TRUE(fs::is_regular_file(raiz + f)) << f;

    // Root's, and nobody else may write any of it.
    for (const auto &e : fs::recursive_directory_iterator(raiz + "/usr")) {
        struct stat st;
        ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u) << e.path();
        if (!S_ISLNK(st.st_mode)) {
            EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << e.path();
        }
    }
}

// A level maker with the package checks a shipped level with the installed tool.
TEST_F(PaqueteDebian, LaHerramientaInstaladaCompruebaUnNivel)
{
    servidor_x x;
    auto r = ejecuta(como_jugador("/usr/games/quimbelo-niveles",
                                  {"comprueba", "/usr/lib/games/quimbelo/levels/mapa00.pcx"}),
                     x.display, casa, 30);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
    EXPECT_NE(r.salida.find("  valido\n"), std::string::npos) << r.salida;
}

// An ordinary player, the game's folder root's: the first start keeps its files in the
// player's XDG folders (creating the data folder), a game on the shipped levels sets a
// record there, and the next start shows it. Nothing is written into the installed tree.
TEST_F(PaqueteDebian, UnJugadorJuegaYEncuentraSusRecordsAlVolver)
{
    servidor_x x;
    ASSERT_FALSE(x.display.empty());
    const pantalla p = pantalla::de_tamano(ANCHO, ALTO);
    const std::string config = casa + "/.config/quimbelo", datos = casa + "/.local/share/quimbelo";
    const std::string records = datos + "/quimbelo.rec";
    // A stored 640 x 480 mode, so that no mode dialog opens.
    fs::create_directories(config);
    for (const std::string &c : {casa + "/.config", config})
        del_jugador(c);
    escribe_fichero(config + "/quimbelo.cfg", config_tamano(ANCHO, ALTO));
    del_jugador(config + "/quimbelo.cfg");

    std::unique_ptr<proceso> juego_;
    std::string ventana;
    auto foto = [&] { return captura(x.display, ventana); };
    auto pulsa = [&](const std::string &tecla, int ms = 150) {
        pulsa_tecla(x.display, ventana, tecla, ms);
    };
    auto arranca = [&] {
        juego_ = std::make_unique<proceso>(
            como_jugador(superpuesto ? "/usr/games/quimbelo" : "/usr/lib/games/quimbelo/quimbelo"),
            x.display, casa);
        ventana = ventana_de_tamano(x.display, ANCHO, ALTO);
        return !ventana.empty();
    };
    auto elige = [&](int k) { return e2e::elige(x.display, ventana, p, k); };
    auto sale = [&] {
        EXPECT_TRUE(elige(2));
        pulsa("Return");
        auto r = juego_->espera(20);
        EXPECT_TRUE(r.a_tiempo);
        EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
    };

    // ---- First start: the stored mode is read, and leaving writes the records table
    // into the data folder the game makes.
    ASSERT_TRUE(arranca()) << "no 640x480 window: the stored mode was not read";
    ASSERT_TRUE(elige(0)) << "no menu";
    sale();
    ASSERT_TRUE(fs::is_regular_file(records)) << "no records in " << datos;
    struct stat st;
    ASSERT_EQ(stat(records.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, NOBODY);
    EXPECT_EQ(valor_config(config + "/quimbelo.cfg", "ancho_pantalla"), "640");

    // The built-in table's lowest score is more than a ball nobody steers wins: the
    // player's own table, all zeros, lets any brick in.
    guarda_records(records, {0, 0, 0, 0, 0, 0, 0, 0});
    del_jugador(records);

    // ---- Second start: a game on the shipped levels, the paddle parked at the left so
    // that the balls are lost after the serves have broken some bricks.
    ASSERT_TRUE(arranca());
    ASSERT_TRUE(elige(0));
    pulsa("Return");
    ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) < 0; }, 10)) << "no game";
    baja_tecla(x.display, ventana, "Left");
    ASSERT_TRUE(espera_hasta([&] { return p.muestra_records(foto()); }, 90))
        << "the game did not end";
    suelta_tecla(x.display, ventana, "Left");
    ASSERT_TRUE(escribe_nombre(x.display, ventana, p, 0, "ANA", "ANA"));
    pulsa("Return", 0);
    ASSERT_TRUE(elige(0)) << "no menu after the name entry";
    sale();
    auto tabla = lee_records(records);
    EXPECT_GT(tabla[0].first, 0);
    EXPECT_EQ(tabla[0].second, "ANA");

    // ---- The next start: the records view shows the player's record.
    ASSERT_TRUE(arranca());
    ASSERT_TRUE(elige(1));
    pulsa("Return");
    ASSERT_TRUE(espera_hasta([&] { return p.muestra_records(foto()); }, 15));
    EXPECT_TRUE(espera_hasta([&] { return p.nombre_en_fila(foto(), 0, "ANA"); }, 5));
    ASSERT_TRUE(cierra_records(x.display, ventana, p));
    sale();
    EXPECT_EQ(lee_records(records)[0].second, "ANA");

    // Nothing of the player's went into the installed tree.
    for (const char *f : {"/quimbelo.cfg", "/quimbelo.rec"})
        EXPECT_FALSE(fs::exists(juego() + f)) << f;
}

} // namespace
