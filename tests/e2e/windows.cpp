// windows.cpp -- the Windows build (scripts/windows.sh) run under Wine, each test in a
// private X server with a window manager (the library's window waits for the focus it
// gives) and a Wine prefix of its own: one game played on each system replays line for
// line on the other, every screen of the installed game looks as the Linux build draws it,
// a game sounds as on Linux, a close request in play and in name entry writes both
// files, and the focus lost and regained pauses play once each time.
#include "e2e.h"
#include "escucha.h"

#include "sonido.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

constexpr int ANCHO = 640, ALTO = 480;
const std::string WINDOWS = QUIMBELO_WINDOWS "/juego";

// The lines of the first game of a log, each path of a level file cut to the file's name:
// the folders differ between the systems, nothing else may.
std::vector<std::string> partida_sin_rutas(const std::string &log)
{
    std::vector<std::string> r = lineas_partida(log);
    for (auto &l : r) {
        const size_t comilla = l.find('\'');
        const size_t nivel = comilla == std::string::npos ? comilla : l.find("mapa", comilla);
        if (nivel != std::string::npos)
            l.erase(comilla + 1, nivel - comilla - 1);
    }
    return r;
}

// Pixels that differ between two screenshots; every one when their sizes differ.
long pixeles_distintos(const imagen &a, const imagen &b)
{
    if (a.ancho != b.ancho || a.alto != b.alto)
        return long(std::max(a.ancho * a.alto, b.ancho * b.alto));
    long n = 0;
    for (int y = 0; y < a.alto; y++)
        for (int x = 0; x < a.ancho; x++)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// A screenshot of the window once two in a row are the same.
imagen foto_quieta(const std::string &display, const std::string &ventana)
{
    imagen anterior, img;
    espera_hasta(
        [&] {
            anterior = std::move(img);
            img = captura(display, ventana);
            return img.ancho > 0 && img.rgb == anterior.rgb;
        },
        10);
    return img;
}

struct pantalla_vista {
    std::string nombre;
    imagen img;
};

// What Wine's console shows on a terminal, as text: its cursor moves over blank cells
// become spaces; its other control sequences and the carriage returns go.
std::string texto_de_consola(const std::string &crudo)
{
    std::string r;
    for (size_t i = 0; i < crudo.size(); i++) {
        if (crudo[i] == '\r')
            continue;
        if (crudo[i] != '\x1b' || i + 1 == crudo.size()) {
            r += crudo[i];
            continue;
        }
        if (crudo[i + 1] == ']') { // a title, up to its BEL
            i = crudo.find('\x07', i);
            if (i == std::string::npos)
                break;
            continue;
        }
        size_t fin = i + 2;
        int n = 0;
        while (fin < crudo.size() && (std::isdigit(static_cast<unsigned char>(crudo[fin])) ||
                                      crudo[fin] == ';' || crudo[fin] == '?'))
            n = std::isdigit(static_cast<unsigned char>(crudo[fin])) ? n * 10 + crudo[fin] - '0'
                                                                     : 0,
            fin++;
        if (fin < crudo.size() && crudo[fin] == 'C')
            r.append(n ? n : 1, ' ');
        i = fin;
    }
    return r;
}

class JuegoEnWine : public ::testing::Test {
protected:
    servidor_x x{1024, 768};
    directorio_juego d{true};
    std::string prefijo = d.fichero("prefijo");
    // Where the game keeps the player's files in this prefix, and its own folder, with
    // Spanish letters in its name.
    std::string appdata, carpeta_windows = d.fichero("Juegos de Begoña");
    pid_t gestor = -1;
    std::string alsa; // ALSA_CONFIG_PATH for the Windows game, when set

    void SetUp() override
    {
        gestor = fork();
        if (gestor == 0) {
            setenv("DISPLAY", x.display.c_str(), 1);
            int nulo = open("/dev/null", O_RDWR);
            dup2(nulo, 1);
            dup2(nulo, 2);
            execl("/usr/bin/openbox", "openbox", static_cast<char *>(nullptr));
            _exit(127);
        }
        int estado = -1;
        salida_de(entorno() + " /usr/bin/wineboot -i >/dev/null 2>&1", &estado);
        ASSERT_EQ(estado, 0) << "wineboot";
        std::string usuario = salida_de("id -un");
        usuario.erase(usuario.find_last_not_of('\n') + 1);
        appdata = prefijo + "/drive_c/users/" + usuario + "/AppData/Roaming/Quimbelo";
        fs::create_directories(appdata);
        escribe_fichero(appdata + "/quimbelo.cfg", config_tamano(ANCHO, ALTO));
        fs::create_directories(carpeta_windows);
        fs::copy_file(WINDOWS + "/quimbelo.exe", carpeta_windows + "/quimbelo.exe");
        fs::copy(WINDOWS + "/levels", carpeta_windows + "/levels", fs::copy_options::recursive);
        escribe_fichero(d.fichero("quimbelo.cfg"), config_tamano(ANCHO, ALTO));
    }

    void TearDown() override
    {
        salida_de(entorno() + " /usr/bin/wineserver -k >/dev/null 2>&1");
        if (gestor > 0) {
            kill(gestor, SIGTERM);
            waitpid(gestor, nullptr, 0);
        }
    }

    std::string entorno() const
    {
        return "DISPLAY=" + x.display + " WINEPREFIX='" + prefijo + "' WINEDEBUG=-all";
    }

    // A Windows program started from the game's folder under Wine.
    std::unique_ptr<proceso> arranca_wine(std::vector<std::string> args)
    {
        std::vector<std::string> orden = {"/usr/bin/env", "PATH=/usr/bin:/bin",
                                          "WINEPREFIX=" + prefijo, "WINEDEBUG=-all",
                                          "/usr/bin/wine"};
        orden.insert(orden.end(), args.begin(), args.end());
        return std::make_unique<proceso>(orden, x.display, carpeta_windows);
    }
    // The Windows game (that one, or the copy in its folder), with a log file there.
    std::unique_ptr<proceso> arranca_windows(std::vector<std::string> args,
                                             const std::string &exe = "quimbelo.exe")
    {
        std::vector<std::string> orden = {"/usr/bin/env", "PATH=/usr/bin:/bin",
                                          "WINEPREFIX=" + prefijo, "WINEDEBUG=-all"};
        if (!alsa.empty())
            orden.push_back("ALSA_CONFIG_PATH=" + alsa);
        for (const char *a : {"/usr/bin/wine", exe.c_str(), "-l", "juego.log"})
            orden.emplace_back(a);
        orden.insert(orden.end(), args.begin(), args.end());
        return std::make_unique<proceso>(orden, x.display, carpeta_windows);
    }
    // A Windows program in a console (Wine's, on a pseudo-terminal, wide enough for the
    // longest line), started in the game's folder: what the console showed, as text, and
    // the exit status.
    std::unique_ptr<proceso> arranca_en_consola(const std::string &orden)
    {
        return std::make_unique<proceso>(
            std::vector<std::string>{"/usr/bin/script", "-qec",
                                     "/usr/bin/stty cols 250; exec /usr/bin/env PATH=/usr/bin:/bin "
                                     "LC_ALL=C.UTF-8 WINEPREFIX='" +
                                         prefijo + "' WINEDEBUG=-all /usr/bin/wine " + orden,
                                     "/dev/null"},
            x.display, carpeta_windows);
    }
    resultado_proceso en_consola(const std::string &orden, double plazo = 60)
    {
        auto r = arranca_en_consola(orden)->espera(plazo);
        r.salida = texto_de_consola(r.salida);
        return r;
    }
    std::unique_ptr<proceso> arranca_linux(std::vector<std::string> args)
    {
        std::vector<std::string> orden = {d.exe(), "-l", "juego.log"};
        orden.insert(orden.end(), args.begin(), args.end());
        return std::make_unique<proceso>(orden, x.display, d.ruta);
    }
    std::string log_windows() const { return lee_fichero(carpeta_windows + "/juego.log"); }
    std::string log_linux() const { return lee_fichero(d.fichero("juego.log")); }

    // The window's close message, as the close button or Alt+F4 send it.
    void cierra_windows()
    {
        salida_de(entorno() + " /usr/bin/wine taskkill /im quimbelo.exe >/dev/null 2>&1");
    }

    // The screens a player meets from a start, each photographed whole once still: the menu
    // as it comes up (nothing pressed yet), the records table uncovered, and play with the
    // serve held on the paddle (the rules con efecto hold it until SPACE).
    std::vector<pantalla_vista> mira_pantallas(const std::function<std::string()> &log)
    {
        std::vector<pantalla_vista> r;
        const pantalla p = pantalla::de_tamano(ANCHO, ALTO);
        const std::string v = ventana_de_tamano(x.display, ANCHO, ALTO, 60);
        EXPECT_FALSE(v.empty()) << "sin ventana";
        if (v.empty())
            return r;
        EXPECT_TRUE(espera_hasta([&] { return p.seleccion_menu(captura(x.display, v)) == 0; }, 60))
            << "the menu never showed";
        r.push_back({"menu", foto_quieta(x.display, v)});
        EXPECT_TRUE(elige(x.display, v, p, 1));
        pulsa_tecla(x.display, v, "Return");
        EXPECT_TRUE(espera_records_descubiertos(x.display, v, p, 60));
        r.push_back({"records", foto_quieta(x.display, v)});
        EXPECT_TRUE(cierra_records(x.display, v, p));
        EXPECT_TRUE(elige(x.display, v, p, 0));
        pulsa_tecla(x.display, v, "Return");
        EXPECT_TRUE(
            espera_hasta([&] { return log().find(NIVEL_CARGADO) != std::string::npos; }, 60))
            << log();
        EXPECT_TRUE(espera_hasta([&] { return p.seleccion_menu(captura(x.display, v)) < 0; }, 10));
        r.push_back({"juego", foto_quieta(x.display, v)});
        return r;
    }

    // JUGAR pressed until the level is loaded: the first keys may come before the window
    // has the focus.
    bool empieza_partida(const std::string &ventana, const std::function<std::string()> &log,
                         double plazo)
    {
        return espera_hasta(
            [&] {
                pulsa_tecla(x.display, ventana, "Return");
                return log().find("carga_mapa_ladrillos: mapa obtenido") != std::string::npos;
            },
            plazo);
    }

    // JUGAR in the game's window, then the paddle moved at irregular moments for a few
    // seconds, until the log shows the ball on the bricks; ESC ends the game.
    void juega(const std::function<std::string()> &log)
    {
        const std::string ventana = ventana_de_tamano(x.display, ANCHO, ALTO, 60);
        ASSERT_FALSE(ventana.empty()) << "sin ventana";
        ASSERT_TRUE(empieza_partida(ventana, log, 60)) << log();
        for (int k = 0; k < 8; k++) {
            pulsa_tecla(x.display, ventana, k % 2 ? "Left" : "Right", 150 + 90 * (k % 3));
            espera_ms(200 + 70 * (k % 4));
        }
        ASSERT_TRUE(
            espera_hasta([&] { return log().find("elimina_ladrillo") != std::string::npos; }, 60))
            << log();
        ASSERT_TRUE(termina_partida(x.display, ventana, pantalla::de_tamano(ANCHO, ALTO)));
        ASSERT_TRUE(espera_hasta([&] { return log().find(FIN_PARTIDA) != std::string::npos; }, 60))
            << log();
    }
};

// A game played on Linux replays on Windows (-p) with the same trace, line for line, and
// one played on Windows replays so on Linux: the same rules, the same fixed-point
// arithmetic, the same serves, on the shipped levels.
TEST_F(JuegoEnWine, UnaPartidaDeCadaSistemaSeReproduceIgualEnElOtro)
{
    auto linux = arranca_linux({});
    juega([&] { return log_linux(); });
    kill(linux->pid(), SIGTERM);
    ASSERT_TRUE(linux->espera(20).a_tiempo);
    const auto jugada_linux = partida_sin_rutas(log_linux());
    ASSERT_GT(jugada_linux.size(), 10u);
    fs::copy_file(d.fichero("repeticiones/ultima.qrp"), carpeta_windows + "/de_linux.qrp");

    auto windows = arranca_windows({"-p", "de_linux.qrp"});
    auto r = windows->espera(120);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
    EXPECT_EQ(partida_sin_rutas(log_windows()), jugada_linux);

    fs::remove(carpeta_windows + "/juego.log");
    windows = arranca_windows({});
    juega([&] { return log_windows(); });
    cierra_windows();
    r = windows->espera(30);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
    const auto jugada_windows = partida_sin_rutas(log_windows());
    ASSERT_GT(jugada_windows.size(), 10u);
    ASSERT_TRUE(existe_fichero(appdata + "/repeticiones/ultima.qrp"));

    fs::remove(d.fichero("juego.log"));
    linux = arranca_linux({"-p", appdata + "/repeticiones/ultima.qrp"});
    r = linux->espera(120);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida;
    EXPECT_EQ(partida_sin_rutas(log_linux()), jugada_windows);
}

// The installer run silently, the installed game played to name entry, its record shown
// at the next start, and the uninstaller: the program gone, the player's files kept.
TEST_F(JuegoEnWine, InstaladoSeJuegaYAlDesinstalarQuedanLosRecords)
{
    guarda_records(appdata + "/quimbelo.rec", {0, 0, 0, 0, 0, 0, 0, 0});
    const std::string instalador = QUIMBELO_WINDOWS "/paquete/quimbelo-1.0-instalar.exe";
    auto r = arranca_wine({instalador, "/S"})->espera(120);
    ASSERT_TRUE(r.a_tiempo);
    ASSERT_EQ(r.estado, 0) << r.salida << r.errores;
    const std::string programa = prefijo + "/drive_c/Program Files/Quimbelo";
    EXPECT_TRUE(existe_fichero(programa + "/quimbelo.exe"));
    EXPECT_TRUE(existe_fichero(programa + "/levels/mapa00.pcx"));
    EXPECT_TRUE(existe_fichero(programa + "/LEEME.txt"));
    EXPECT_TRUE(existe_fichero(prefijo + "/drive_c/ProgramData/Microsoft/Windows/Start Menu/"
                                         "Programs/Proyecto Quimbelo.lnk"));
    const std::string clave =
        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quimbelo";
    EXPECT_NE(salida_de(entorno() + " /usr/bin/wine reg query '" + clave + "' 2>/dev/null")
                  .find("Proyecto Quimbelo"),
              std::string::npos);

    const std::string exe = "C:\\Program Files\\Quimbelo\\quimbelo.exe";
    auto juego = arranca_windows({}, exe);
    juega([&] { return log_windows(); });
    const pantalla p = pantalla::de_tamano(ANCHO, ALTO);
    std::string v = ventana_de_tamano(x.display, ANCHO, ALTO, 10);
    // Wine beside the rest of the suite is slow to bring the table up.
    ASSERT_TRUE(espera_entrada_de_nombre(x.display, v, p, 0, 60));
    ASSERT_TRUE(escribe_nombre(x.display, v, p, 0, "Ana", "Ana"));
    pulsa_tecla(x.display, v, "Return");
    ASSERT_TRUE(espera_hasta(
        [&] { return lee_records(appdata + "/quimbelo.rec")[0].second == "Ana"; }, 20));
    cierra_windows();
    ASSERT_TRUE(juego->espera(30).a_tiempo);

    // The next start shows the record, and every screen as the Linux build draws it from the
    // same files: the same frames of the same code and palette, pixel for pixel, through
    // the DirectDraw window's colour conversion.
    fs::remove(carpeta_windows + "/juego.log");
    const std::string cfg = config_tamano(ANCHO, ALTO) + "reglas = con_efecto\n";
    escribe_fichero(appdata + "/quimbelo.cfg", cfg);
    juego = arranca_windows({}, exe);
    ASSERT_TRUE(espera_hasta(
        [&] { return log_windows().find("Comenzando juego") != std::string::npos; }, 120))
        << (captura(x.display).guarda_png(carpeta_windows + "/arranque.png"), log_windows());
    const auto en_windows = mira_pantallas([&] { return log_windows(); });
    cierra_windows();
    ASSERT_TRUE(juego->espera(30).a_tiempo);
    ASSERT_EQ(en_windows.size(), 3u);
    EXPECT_TRUE(p.nombre_en_fila(en_windows[1].img, 0, "Ana"));
    EXPECT_EQ(lee_records(appdata + "/quimbelo.rec")[0].second, "Ana");

    // The records and their recordings (a record that has one offers to show it).
    fs::copy_file(appdata + "/quimbelo.rec", d.fichero("quimbelo.rec"),
                  fs::copy_options::overwrite_existing);
    fs::create_directories(d.fichero("repeticiones"));
    for (const auto &f : fs::directory_iterator(appdata + "/repeticiones"))
        if (f.path().extension() == ".qrp")
            fs::copy_file(f.path(), d.fichero("repeticiones") / f.path().filename(),
                          fs::copy_options::overwrite_existing);
    escribe_fichero(d.fichero("quimbelo.cfg"), cfg);
    auto linux = arranca_linux({});
    const auto en_linux = mira_pantallas([&] { return log_linux(); });
    kill(linux->pid(), SIGTERM);
    ASSERT_TRUE(linux->espera(20).a_tiempo);
    ASSERT_EQ(en_linux.size(), en_windows.size());
    for (size_t k = 0; k < en_windows.size(); k++) {
        const auto &w = en_windows[k], &l = en_linux[k];
        EXPECT_EQ(pixeles_distintos(w.img, l.img), 0)
            << w.nombre << ": " << d.fichero(w.nombre + "_windows.png") << " "
            << (w.img.guarda_png(d.fichero(w.nombre + "_windows.png")),
                l.img.guarda_png(d.fichero(w.nombre + "_linux.png")), "");
    }

    r = arranca_wine({"C:\\Program Files\\Quimbelo\\desinstalar.exe", "/S"})->espera(60);
    ASSERT_TRUE(r.a_tiempo);
    // The uninstaller goes on from a copy of itself, after this one has ended.
    EXPECT_TRUE(espera_hasta([&] { return !fs::exists(programa); }, 30));
    EXPECT_FALSE(existe_fichero(prefijo + "/drive_c/ProgramData/Microsoft/Windows/Start Menu/"
                                          "Programs/Proyecto Quimbelo.lnk"));
    EXPECT_EQ(lee_records(appdata + "/quimbelo.rec")[0].second, "Ana");
    EXPECT_TRUE(existe_fichero(appdata + "/quimbelo.cfg"));
}

// A game on Windows sounds as on Linux: DirectSound, through Wine's ALSA driver, into a
// capture taken at a sound card's pace; each event of the game heard whole as the Linux
// build's own sound, at its pitch and loudness (its waveform, brought to Wine's rate), in
// the order of the game. With `sonido = 0` stored the first move is silent; S in the menu
// turns the sound on, and the choice is stored in the player's folder.
TEST_F(JuegoEnWine, UnaPartidaSuenaComoEnLinuxYSEnciendeElSonido)
{
    prepara_niveles(carpeta_windows, false, appdata + "/quimbelo.rec");
    escribe_fichero(appdata + "/quimbelo.cfg", config_tamano(ANCHO, ALTO) + "sonido = 0\n");
    const std::string wav = d.fichero("captura.wav");
    alsa = d.fichero("asound.conf");
    escribe_fichero(alsa, asound_de_captura(wav, true));
    auto juego = arranca_windows({});
    const pantalla p = pantalla::de_tamano(ANCHO, ALTO);
    const std::string v = ventana_de_tamano(x.display, ANCHO, ALTO, 60);
    ASSERT_FALSE(v.empty()) << "sin ventana";
    auto muestra = [&](int k) {
        return espera_hasta([&] { return p.seleccion_menu(captura(x.display, v)) == k; }, 20);
    };
    ASSERT_TRUE(muestra(0));
    pulsa_tecla(x.display, v, "Down"); // silent
    ASSERT_TRUE(muestra(1));
    pulsa_tecla(x.display, v, "s");
    pulsa_tecla(x.display, v, "Up"); // heard
    ASSERT_TRUE(muestra(0));
    pulsa_tecla(x.display, v, "Return");
    ASSERT_TRUE(
        espera_hasta([&] { return log_windows().find(FIN_PARTIDA) != std::string::npos; }, 60))
        << log_windows();
    ASSERT_TRUE(espera_hasta([&] { return p.muestra_records(captura(x.display, v)); }, 30));
    for (int i = 0; i < 20 && juego->vivo(); i++) {
        pulsa_tecla(x.display, v, "Escape");
        espera_ms(300);
    }
    auto r = juego->espera(30);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
    EXPECT_EQ(cuenta(log_windows(), "inicializa_sonido: sin dispositivo"), 0) << log_windows();
    EXPECT_NE(log_windows().find("; sonido desactivado"), std::string::npos) << log_windows();
    EXPECT_EQ(valor_config(appdata + "/quimbelo.cfg", "sonido"), "1");

    // The capture is whole once the device was closed.
    ASSERT_TRUE(espera_hasta([&] { return existe_fichero(wav); }, 20)) << "nothing captured";
    int tasa = 0;
    const auto c = lee_wav(wav, &tasa);
    ASSERT_GT(c.size(), size_t(tasa)) << "under a second captured";
    double resto = 1;
    const auto s = descompone(c, &resto, tasa);
    const int R50 = REGION + clase_region(50), R100 = REGION + clase_region(100);
    EXPECT_EQ(oidos(s), (std::multiset<int>{SONIDO_MENU_MUEVE, SONIDO_MENU_ELIGE,
                                            SONIDO_NIVEL_SUPERADO, R50, SONIDO_VICTORIA, R100}))
        << lista(s);
    // Nothing cut short, played at another pitch or loudness, or garbled: the sounds
    // explain the capture.
    EXPECT_LT(resto, 0.01) << lista(s);
    EXPECT_LT(donde(s, SONIDO_MENU_MUEVE), donde(s, SONIDO_MENU_ELIGE));
    EXPECT_LT(donde(s, SONIDO_MENU_ELIGE), donde(s, R50));
    EXPECT_LT(donde(s, R50), donde(s, R100));
    // Each region and its level's jingle start together (within a mixing fragment).
    EXPECT_NEAR(double(donde(s, R50)), double(donde(s, SONIDO_NIVEL_SUPERADO)), tasa / 40.0);
    EXPECT_NEAR(double(donde(s, R100)), double(donde(s, SONIDO_VICTORIA)), tasa / 40.0);
}

// The window's close message during play and during name entry: the game ends through
// its normal end, the configuration and the records written in the player's folder,
// which is AppData\Roaming\Quimbelo whatever folder the game runs from.
TEST_F(JuegoEnWine, CerrarEnPartidaYEnNombreEscribeLosDosFicheros)
{
    guarda_records(appdata + "/quimbelo.rec", {0, 0, 0, 0, 0, 0, 0, 0});
    auto juego = arranca_windows({});
    const std::string ventana = ventana_de_tamano(x.display, ANCHO, ALTO, 60);
    ASSERT_FALSE(ventana.empty());
    ASSERT_TRUE(empieza_partida(
        ventana, [&] { return log_windows(); }, 30));
    fs::remove(appdata + "/quimbelo.cfg");
    cierra_windows();
    auto r = juego->espera(30);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
    EXPECT_NE(lee_fichero(appdata + "/quimbelo.cfg").find("ancho_pantalla = 640"),
              std::string::npos);
    EXPECT_FALSE(existe_fichero(carpeta_windows + "/quimbelo.cfg"));
    EXPECT_FALSE(existe_fichero(carpeta_windows + "/quimbelo.rec"));

    // A game that scores beats the empty table: name entry, and the close message there.
    fs::remove(carpeta_windows + "/juego.log");
    fs::remove(appdata + "/quimbelo.cfg");
    escribe_fichero(appdata + "/quimbelo.cfg", config_tamano(ANCHO, ALTO));
    juego = arranca_windows({});
    const auto antes = lee_fichero(appdata + "/quimbelo.rec");
    juega([&] { return log_windows(); });
    const pantalla p = pantalla::de_tamano(ANCHO, ALTO);
    const std::string v = ventana_de_tamano(x.display, ANCHO, ALTO, 10);
    ASSERT_TRUE(espera_entrada_de_nombre(x.display, v, p, 0, 60));
    escribe_teclas(x.display, v, "Ana");
    espera_ms(500);
    cierra_windows();
    r = juego->espera(30);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
    EXPECT_TRUE(existe_fichero(appdata + "/quimbelo.cfg"));
    EXPECT_NE(lee_fichero(appdata + "/quimbelo.rec"), antes);
    const auto records = lee_records(appdata + "/quimbelo.rec");
    ASSERT_FALSE(records.empty());
    EXPECT_GT(records[0].first, 0) << lee_fichero(appdata + "/quimbelo.rec");
}

// Typed in a console: the version, the help and a refused command line are written
// there, with the exit status of each, and no message box waits for a click. A window
// program started from a console's command line has no standard handles (start /wait)
// and takes the console; one given handles writes to them, its errors to its standard
// error. The folder's "ñ" reaches the console whole, whatever its code page.
TEST_F(JuegoEnWine, DesdeUnaConsolaAyudaVersionYLineaRechazadaSeEscribenEnElla)
{
    const std::string OPCIONES = "Parametros de ejecucion:\n"
                                 "-h, --help         Muestra version, ayuda y sale.\n"
                                 "-l xxx,            Almacena mensajes de logging en el fichero "
                                 "xxx. Si se usa\n"
                                 " --log xxx         NULL como nombre xxx, se desactivan los "
                                 "loggings.\n"
                                 "-r, --res          Solicita un cambio de resolucion.\n"
                                 "-p xxx,            Reproduce la partida grabada en el fichero "
                                 "xxx y sale.\n"
                                 " --repeticion xxx\n";
    const std::string TITULO =
        "Proyecto Quimbelo, version 1.0: un juego de romper ladrillos del equipo Quimbelo.\n";
    std::string uno = "z:" + carpeta_windows + "/uno.log";
    std::replace(uno.begin(), uno.end(), '/', '\\');
    struct caso {
        std::string orden;
        int estado;
        std::string consola, errores; // errores: what 2>errores.txt holds
        bool ayuda = false;           // then the report, ending with the options
    } casos[] = {
        {"cmd /c start /wait quimbelo.exe --version", 0, TITULO, ""},
        {"cmd /c start /wait quimbelo.exe --HELP", 0, "", "", true},
        {"cmd /c start /wait quimbelo.exe -l", 1,
         "decodifica_linea_de_comandos: tienes que especificar un fichero de logging\n", ""},
        {"cmd /c start /wait quimbelo.exe -l uno.log -l dos.log", 2,
         "comprueba_validez_fichero_log: no se puede usar dos.log\n"
         "comprueba_validez_fichero_log: " +
             uno + " ya esta siendo usado\n",
         ""},
        {"cmd /c quimbelo.exe -p 2>errores.txt", 7, "",
         "decodifica_linea_de_comandos: tienes que especificar un fichero de repeticion\n"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.orden);
        fs::remove(carpeta_windows + "/errores.txt");
        auto r = en_consola(c.orden);
        ASSERT_TRUE(r.a_tiempo) << r.salida;
        EXPECT_EQ(r.estado, c.estado) << r.salida;
        if (c.ayuda) {
            EXPECT_EQ(r.salida.rfind(TITULO, 0), 0u) << r.salida;
            ASSERT_GE(r.salida.size(), OPCIONES.size());
            EXPECT_EQ(r.salida.substr(r.salida.size() - OPCIONES.size()), OPCIONES) << r.salida;
        } else {
            EXPECT_EQ(r.salida, c.consola);
        }
        if (!c.errores.empty()) {
            EXPECT_EQ(lee_fichero(carpeta_windows + "/errores.txt"), c.errores);
        }
    }
    EXPECT_FALSE(existe_fichero(appdata + "/quimbelo.rec"));
}

// A console's Ctrl+C in play (the console's event, sent to every program in it, as the
// keys pressed there send it) ends the game through its normal end: status 0, the
// configuration and the records written in the player's folder.
TEST_F(JuegoEnWine, CtrlCDeLaConsolaEnPartidaEscribeLosDosFicheros)
{
    guarda_records(appdata + "/quimbelo.rec", {0, 0, 0, 0, 0, 0, 0, 0});
    fs::copy_file(WINDOWS + "/pulsa_ctrl_c.exe", carpeta_windows + "/pulsa_ctrl_c.exe");
    auto juego = arranca_en_consola("pulsa_ctrl_c.exe marca quimbelo.exe -l juego.log");
    const std::string ventana = ventana_de_tamano(x.display, ANCHO, ALTO, 60);
    ASSERT_FALSE(ventana.empty());
    ASSERT_TRUE(empieza_partida(
        ventana, [&] { return log_windows(); }, 30));
    fs::remove(appdata + "/quimbelo.cfg");
    fs::remove(appdata + "/quimbelo.rec");
    escribe_fichero(carpeta_windows + "/marca", "");
    auto r = juego->espera(30);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << texto_de_consola(r.salida);
    EXPECT_NE(lee_fichero(appdata + "/quimbelo.cfg").find("ancho_pantalla = 640"),
              std::string::npos);
    EXPECT_EQ(lee_records(appdata + "/quimbelo.rec").size(), 8u);
    EXPECT_NE(log_windows().find("finaliza_logging: Cerrando"), std::string::npos) << log_windows();
}

// A first start on Windows (no quimbelo.cfg in the player's folder) opens the mode dialog
// as on Linux: the system's drivers named in Spanish, none in the library's English, and
// the largest size that fits the work area below a title bar selected (640x480 where a
// 168-pixel panel leaves 1024x600; the desktop less 64 pixels would give 800x600). A
// driver chosen by keys is stored in AppData with that size, and the next start opens
// them without the dialog.
TEST_F(JuegoEnWine, PrimerArranqueDialogoEnEspanolYEleccionGuardada)
{
    fs::remove(appdata + "/quimbelo.cfg");
    ASSERT_TRUE(pon_area_de_trabajo(x.display, 0, 0, 1024, 600));
    // Wine reads the work area as its server starts.
    salida_de(entorno() + " /usr/bin/wineserver -k >/dev/null 2>&1");
    auto juego = arranca_windows({});
    const std::string dialogo = espera_dialogo_de_modos(x.display, 60);
    ASSERT_FALSE(dialogo.empty()) << "no dialog";
    imagen img = captura(x.display, dialogo);
    img.guarda_png(d.fichero("dialogo.png"));
    const uint32_t blanco = color_en_pantalla(255, 255, 255);
    for (const char *texto :
         {"Autodetectar", "Pantalla completa", "En ventana", "DirectDraw acelerado",
          "DirectDraw por software", "DirectDraw seguro", "DirectDraw en ventana",
          "DirectDraw superpuesto", "GDI en ventana", "800x600"})
        EXPECT_TRUE(busca_texto(img, texto, blanco, 0, 0, img.ancho, img.alto))
            << texto << " missing: " << d.fichero("dialogo.png");
    for (const char *texto :
         {"DirectDraw accel", "DirectDraw soft", "DirectDraw safe", "window", "overlay"})
        EXPECT_FALSE(busca_texto(img, texto, blanco, 0, 0, img.ancho, img.alto)) << texto;

    // From the last driver (GDI) two up to the DirectDraw window, then to the size list.
    // Each key pressed again until the dialog shows it: the first may come before the
    // window has the focus.
    for (const char *tecla : {"End", "Up", "Up", "Tab"}) {
        SCOPED_TRACE(tecla);
        ASSERT_TRUE(espera_hasta(
            [&] {
                pulsa_tecla(x.display, dialogo, tecla);
                return espera_hasta([&] { return captura(x.display, dialogo).rgb != img.rgb; }, 2);
            },
            20));
        img = foto_quieta(x.display, dialogo);
    }
    pulsa_tecla(x.display, dialogo, "Return");
    const pantalla p = pantalla::de_tamano(ANCHO, ALTO);
    for (int arranque = 0; arranque < 2; arranque++) {
        SCOPED_TRACE(arranque);
        if (arranque == 1)
            juego = arranca_windows({});
        const std::string v = ventana_de_tamano(x.display, ANCHO, ALTO, 60);
        ASSERT_FALSE(v.empty()) << "no 640x480 window";
        ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(captura(x.display, v)) == 0; }, 60))
            << "no menu";
        for (int i = 0; i < 20 && juego->vivo(); i++) {
            pulsa_tecla(x.display, v, "Escape");
            espera_ms(300);
        }
        auto r = juego->espera(30);
        ASSERT_TRUE(r.a_tiempo) << "the game did not end";
        EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
        const std::string cfg = appdata + "/quimbelo.cfg";
        EXPECT_EQ(valor_config(cfg, "ancho_pantalla") + "x" + valor_config(cfg, "alto_pantalla"),
                  "640x480");
        EXPECT_EQ(valor_config(cfg, "tarjeta_grafica"), "DXWN");
    }
}

// The library's shutdown waits for its window thread by a handle of its own: one the C
// library closed as the thread ended, taken since by other objects, would keep the wait
// from ever returning (tests/1_plataforma/hilos_libreria.cpp makes that order sure).
TEST_F(JuegoEnWine, LaLibreriaTerminaAunqueSuHiloDeVentanaHayaAcabadoAntes)
{
    auto r = arranca_wine({WINDOWS + "/tests/1_plataforma/hilos_libreria.exe"})->espera(60);
    ASSERT_TRUE(r.a_tiempo) << "the shutdown waited for a thread that had ended";
    EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
}

// Another window taken and the game's given back, as Alt+Tab or a click elsewhere does,
// again and again: in the menu the game still draws and answers its keys; in play each
// loss pauses it once, coming back alone leaves it paused, and ENTER goes on. The library's
// lock for drawing in the background once stopped its render timer inside the section
// that timer's callback takes: now and then the game froze at a loss, for good.
// QUIMBELO_VUELTAS_FOCO sets how many turns of each: that freeze came within the first
// few on a loaded machine, within about fifty on an idle one.
TEST_F(JuegoEnWine, PerderYRecuperarElFocoPausaUnaVezYElJuegoSigue)
{
    const char *n = std::getenv("QUIMBELO_VUELTAS_FOCO");
    const int vueltas = n ? std::atoi(n) : 10;
    // The serve held on the paddle until SPACE: play waits however long the test takes.
    escribe_fichero(appdata + "/quimbelo.cfg",
                    config_tamano(ANCHO, ALTO) + "reglas = con_efecto\n");
    auto juego = arranca_windows({});
    const pantalla p = pantalla::de_tamano(ANCHO, ALTO);
    const std::string v = ventana_de_tamano(x.display, ANCHO, ALTO, 60);
    ASSERT_FALSE(v.empty()) << "sin ventana";
    ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(captura(x.display, v)) == 0; }, 60));
    proceso otra({"/usr/bin/xlogo", "-geometry", "100x100+800+600"}, x.display, d.ruta);
    const std::string logo = busca_ventana(x.display, 10, "xlogo");
    ASSERT_FALSE(logo.empty());
    auto activa = [&](const std::string &w) {
        salida_de("DISPLAY=" + x.display + " xdotool windowactivate --sync " + w + " 2>/dev/null");
    };
    auto muestra = [&](const std::function<bool(const imagen &)> &c) {
        return espera_hasta([&] { return c(captura(x.display, v)); }, 20);
    };
    // The turn that went wrong, and whether the game was frozen then: a close request
    // ends a live one.
    auto fallo = [&](int k) {
        cierra_windows();
        return "turn " + std::to_string(k) +
               (juego->espera(20).a_tiempo ? "" : ": frozen, a close request does not end it");
    };

    for (int k = 0; k < vueltas; k++) {
        activa(logo);
        activa(v);
        pulsa_tecla(x.display, v, k % 2 ? "Up" : "Down");
        ASSERT_TRUE(muestra([&](const imagen &i) { return p.seleccion_menu(i) == 1 - k % 2; }))
            << "the menu stopped answering, " << fallo(k);
    }
    if (vueltas % 2)
        pulsa_tecla(x.display, v, "Up");
    ASSERT_TRUE(muestra([&](const imagen &i) { return p.seleccion_menu(i) == 0; }));
    pulsa_tecla(x.display, v, "Return");
    ASSERT_TRUE(
        espera_hasta([&] { return log_windows().find(NIVEL_CARGADO) != std::string::npos; }, 60));
    ASSERT_TRUE(muestra([&](const imagen &i) { return p.seleccion_menu(i) < 0; }));
    for (int k = 0; k < vueltas; k++) {
        espera_ms(500); // play goes on a moment, as a player's would
        activa(logo);
        ASSERT_TRUE(muestra([&](const imagen &i) { return p.muestra_pausa(i); }))
            << "no pause on the loss, " << fallo(k);
        activa(v);
        espera_ms(300);
        ASSERT_TRUE(p.muestra_pausa(captura(x.display, v))) << "coming back resumed, turn " << k;
        pulsa_tecla(x.display, v, "Return");
        ASSERT_TRUE(muestra([&](const imagen &i) { return !p.muestra_pausa(i); }))
            << "ENTER did not go on, " << fallo(k);
    }
    // One pause per loss: none left over once play went on.
    espera_ms(1000);
    EXPECT_FALSE(p.muestra_pausa(captura(x.display, v)));
    EXPECT_TRUE(termina_partida(x.display, v, p));
    EXPECT_TRUE(
        espera_hasta([&] { return log_windows().find(FIN_PARTIDA) != std::string::npos; }, 30));
    cierra_windows();
    auto r = juego->espera(30);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
}

} // namespace
