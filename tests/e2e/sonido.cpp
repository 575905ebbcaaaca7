// sonido.cpp -- the game's sound as a player hears it, captured with no sound card: ALSA's
// file plugin writes what the game plays into a WAV file. Each event's own sound in a real
// game, silence and S, the choice kept in quimbelo.cfg, and a missing device that changes
// nothing but the sound: the trace of a game is the same every way.
#include "e2e.h"
#include "escucha.h"

#include "sonido.h"

#include <allegro.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include <csignal>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

constexpr int ANCHO = 640, ALTO = 480;

// ---- The captured sound -------------------------------------------------------------------

// A default device that does not exist.
std::string asound_sin_dispositivo()
{
    return "</usr/share/alsa/alsa.conf>\npcm.!default \"quimbelo_ningun_dispositivo\"\n";
}

class SonidoEnVentana : public EnVentana {
protected:
    SonidoEnVentana() : EnVentana(ANCHO, ALTO) {}
    const pantalla p = pantalla::de_tamano(ANCHO, ALTO);

    void SetUp() override
    {
        EnVentana::SetUp();
        asegura_allegro();
    }
    void TearDown() override
    {
        if (HasFailure() && !ventana.empty())
            captura(x.display, ventana).guarda_png(d.fichero("fallo.png"));
        unsetenv("ALSA_CONFIG_PATH");
    }

    std::string wav() const { return d.fichero("captura.wav"); }

    // The game with this ALSA configuration and `sonido` stored as given ("" for none).
    void arranca(const std::string &asound, const std::string &sonido)
    {
        fs::remove(wav());
        fs::remove(d.fichero("juego.log"));
        std::string cfg = config_tamano(ANCHO, ALTO);
        if (!sonido.empty())
            cfg += "sonido = " + sonido + "\n";
        escribe_fichero(d.fichero("quimbelo.cfg"), cfg);
        escribe_fichero(d.fichero("asound.conf"), asound);
        setenv("ALSA_CONFIG_PATH", d.fichero("asound.conf").c_str(), 1);
        juego = std::make_unique<proceso>(std::vector<std::string>{d.exe(), "-l", "juego.log"},
                                          x.display, d.ruta);
        ventana = ventana_de_tamano(x.display, ANCHO, ALTO);
        ASSERT_FALSE(ventana.empty());
        ASSERT_TRUE(
            espera_hasta([&] { return p.seleccion_menu(captura(x.display, ventana)) == 0; }, 15));
    }

    // Down and Up in the menu, then JUGAR; the two levels cleared and the third skipped
    // with F10 (pressed until it takes, since "NIVEL SUPERADO" drops presses), the records
    // screen closed, and the menu left.
    resultado_proceso juega_partida()
    {
        pulsa("Down");
        EXPECT_TRUE(
            espera_hasta([&] { return p.seleccion_menu(captura(x.display, ventana)) == 1; }, 5));
        pulsa("Up");
        EXPECT_TRUE(
            espera_hasta([&] { return p.seleccion_menu(captura(x.display, ventana)) == 0; }, 5));
        pulsa("Return");
        EXPECT_TRUE(espera_hasta([&] { return en_log(NIVEL_CARGADO, 3); }, 30)) << log();
        EXPECT_TRUE(espera_hasta(
            [&] {
                if (en_log(FIN_PARTIDA))
                    return true;
                pulsa("F10");
                espera_ms(250);
                return false;
            },
            15))
            << log();
        EXPECT_TRUE(
            espera_hasta([&] { return p.muestra_records(captura(x.display, ventana)); }, 10));
        return sal();
    }

    resultado_proceso sal()
    {
        for (int i = 0; i < 20 && juego->vivo(); i++) {
            pulsa("Escape");
            espera_ms(300);
        }
        return juego->espera(10);
    }

    // The lines of the game, from its start to its last line.
    std::vector<std::string> lineas_partida() const { return ::lineas_partida(log()); }
};

// A whole game with sound: every event found in the capture in the order it happened, two
// that start together both heard, nothing that did not happen (no wall, paddle or lost
// ball is certain in it). Then the same game with
// `sonido = 0` stored (silence) and with no device at all (status 0, no message): the
// trace of the game is the same all three ways.
TEST_F(SonidoEnVentana, CadaSucesoSuenaYLaPartidaEsLaMismaConSinYSinDispositivo)
{
    prepara_niveles(d.ruta, true);
    arranca(asound_de_captura(wav()), "");
    auto r = juega_partida();
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida;
    EXPECT_TRUE(en_log("inicializa_sonido: ")) << log();
    EXPECT_TRUE(en_log("; sonido activado")) << log();
    const auto con_sonido = lineas_partida();
    ASSERT_FALSE(con_sonido.empty());
    auto c = lee_wav(wav());
    ASSERT_GT(c.size(), 44100u) << "nothing captured";

    double resto = 1;
    auto s = descompone(c, &resto);
    const int R50 = REGION + clase_region(50), R100 = REGION + clase_region(100);
    EXPECT_EQ(oidos(s), (std::multiset<int>{SONIDO_MENU_MUEVE, SONIDO_MENU_MUEVE,
                                            SONIDO_MENU_ELIGE, SONIDO_NIVEL_SUPERADO, R50,
                                            SONIDO_NIVEL_SUPERADO, R100, SONIDO_FIN_PARTIDA}))
        << lista(s);
    // Everything explained by whole sounds: none was cut off under another.
    EXPECT_LT(resto, 0.01) << lista(s);
    // In the order of the game; each region and its level's jingle start together.
    EXPECT_LT(donde(s, SONIDO_MENU_MUEVE, 1), donde(s, SONIDO_MENU_ELIGE));
    EXPECT_LT(donde(s, SONIDO_MENU_ELIGE), donde(s, R50));
    EXPECT_LT(donde(s, R50), donde(s, R100));
    EXPECT_LE(donde(s, R100), donde(s, SONIDO_FIN_PARTIDA));
    EXPECT_NEAR(double(donde(s, R50)), double(donde(s, SONIDO_NIVEL_SUPERADO, 0)), 1024);
    EXPECT_NEAR(double(donde(s, R100)), double(donde(s, SONIDO_NIVEL_SUPERADO, 1)), 1024);
    // A single sound peaks under -3 dBFS with its voice at half scale; nothing clips.
    EXPECT_LT(pico(c, 0, donde(s, SONIDO_MENU_ELIGE) + 8000), 32767 * 0.708 / 2 + 2);
    EXPECT_LT(pico(c), 32767);

    // ---- The stored choice off: the same game, silent.
    arranca(asound_de_captura(wav()), "0");
    r = juega_partida();
    EXPECT_EQ(r.estado, 0) << r.salida;
    EXPECT_TRUE(en_log("; sonido desactivado")) << log();
    EXPECT_EQ(lineas_partida(), con_sonido);
    EXPECT_EQ(pico(lee_wav(wav())), 0) << "sound off, yet something played";
    EXPECT_EQ(valor_config(d.fichero("quimbelo.cfg"), "sonido"), "0");

    // ---- No device: the same game; one line in the log, no message, status 0.
    arranca(asound_sin_dispositivo(), "");
    r = juega_partida();
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0);
    EXPECT_EQ(r.salida, "");
    EXPECT_EQ(cuenta(log(), "inicializa_sonido: sin dispositivo de sonido, se juega en silencio"),
              1)
        << log();
    EXPECT_EQ(cuenta(log(), "inicializa_sonido"), 1) << log();
    EXPECT_EQ(lineas_partida(), con_sonido);
    EXPECT_FALSE(fs::exists(wav()));
}

// S in the menu, in the pause and in play, starting from `sonido = 0`: only what played
// while it was on is heard, and the last choice is what the next start finds.
TEST_F(SonidoEnVentana, SApagaYEnciendeEnElMenuLaPausaYElJuegoYSeGuarda)
{
    prepara_niveles(d.ruta, false);
    arranca(asound_de_captura(wav()), "0");
    pulsa("Down"); // silent
    ASSERT_TRUE(
        espera_hasta([&] { return p.seleccion_menu(captura(x.display, ventana)) == 1; }, 5));
    pulsa("s");    // on, in the menu
    pulsa("Up");   // heard
    ASSERT_TRUE(
        espera_hasta([&] { return p.seleccion_menu(captura(x.display, ventana)) == 0; }, 5));
    pulsa("s");    // off
    pulsa("Return");
    ASSERT_TRUE(espera_hasta([&] { return en_log(NIVEL_CARGADO); }, 10));
    // In the pause during the first serve: on, shown on the scoreboard; then resumed.
    pulsa("p");
    espera_ms(300);
    int x0, y0, w, h;
    p.rect_puntos(x0, y0, w, h);
    const uint32_t gris = color_en_pantalla(192, 192, 192);
    auto aviso_visible = [&] {
        // The notice's row on the scoreboard: thirteen text heights down, blue letters on grey.
        imagen img = captura(x.display, ventana);
        int a = ALTO / 20, n = 0;
        for (int j = 13 * a; j < 14 * a; j++)
            for (int i = ANCHO - w * 2; i < ANCHO; i++)
                n += img.pixel(i, j) != gris;
        return n > 50;
    };
    EXPECT_TRUE(aviso_visible()) << "no SONIDO: NO while off";
    pulsa("s");
    EXPECT_TRUE(espera_hasta([&] { return !aviso_visible(); }, 3)) << "SONIDO: NO stayed";
    pulsa("p");
    EXPECT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA); }, 30)) << log();
    EXPECT_TRUE(espera_hasta([&] { return p.muestra_records(captura(x.display, ventana)); }, 10));
    auto r = sal();
    EXPECT_EQ(r.estado, 0);
    EXPECT_EQ(valor_config(d.fichero("quimbelo.cfg"), "sonido"), "1");

    double resto = 1;
    auto s = descompone(lee_wav(wav()), &resto);
    // The move made while on; the game from its pause on, to its victory. The first move
    // and the choice were made with the sound off.
    const int R50 = REGION + clase_region(50), R100 = REGION + clase_region(100);
    EXPECT_EQ(oidos(s), (std::multiset<int>{SONIDO_MENU_MUEVE, SONIDO_NIVEL_SUPERADO, R50,
                                            SONIDO_VICTORIA, R100}))
        << lista(s);
    EXPECT_LT(resto, 0.01) << lista(s);

    // The next start takes the stored choice.
    arranca(asound_de_captura(wav()), "1");
    EXPECT_TRUE(en_log("; sonido activado"));
    pulsa("s");
    pulsa("Escape");
    r = juego->espera(10);
    EXPECT_EQ(r.estado, 0);
    EXPECT_EQ(valor_config(d.fichero("quimbelo.cfg"), "sonido"), "0");
}

// A device that stops taking data (a hung sound server: a pipe nobody reads, filled within
// a second) and an ALSA configuration that never comes (a FIFO nobody writes): each costs
// the sound alone. The menu comes, Down moves it after the device has stopped, and SIGTERM
// ends the run within seconds with both files written, the choice S made stored.
TEST_F(SonidoEnVentana, DispositivoQueNoRespondeSoloCuestaElSonido)
{
    const std::string pid_tubo = d.fichero("tubo.pid");
    for (bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "ALSA_CONFIG_PATH a FIFO" : "a pipe nobody reads");
        fs::remove(d.fichero("quimbelo.rec"));
        escribe_fichero(d.fichero("quimbelo.cfg"), config_tamano(ANCHO, ALTO));
        const std::string asound = d.fichero(fifo ? "asound.fifo" : "asound.conf");
        if (fifo) {
            ASSERT_EQ(mkfifo(asound.c_str(), 0644), 0);
        } else {
            escribe_fichero(asound, "</usr/share/alsa/alsa.conf>\n"
                                    "pcm.!default { type file slave.pcm \"null\" format \"raw\" "
                                    "file \"|echo $$ > " +
                                        pid_tubo + "; exec /bin/sleep 1000\" }\n");
        }
        setenv("ALSA_CONFIG_PATH", asound.c_str(), 1);
        juego = std::make_unique<proceso>(std::vector<std::string>{d.exe(), "-l", "juego.log"},
                                          x.display, d.ruta);
        ventana = ventana_de_tamano(x.display, ANCHO, ALTO);
        ASSERT_FALSE(ventana.empty());
        ASSERT_TRUE(
            espera_hasta([&] { return p.seleccion_menu(captura(x.display, ventana)) == 0; }, 15))
            << "no menu\n"
            << log();
        espera_ms(1500); // the pipe full, the device stopped
        pulsa("Down");
        EXPECT_TRUE(
            espera_hasta([&] { return p.seleccion_menu(captura(x.display, ventana)) == 1; }, 5))
            << "the keys stopped with the sound";
        pulsa("s");
        espera_ms(300);
        kill(juego->pid(), SIGTERM);
        auto r = juego->espera(10);
        EXPECT_TRUE(r.a_tiempo) << "SIGTERM did not end it";
        EXPECT_EQ(r.estado, 0) << r.salida;
        EXPECT_EQ(valor_config(d.fichero("quimbelo.cfg"), "sonido"), "0");
        EXPECT_TRUE(fs::exists(d.fichero("quimbelo.rec")));
        if (fifo) {
            EXPECT_TRUE(
                en_log("inicializa_sonido: sin dispositivo de sonido, se juega en silencio: "
                       "el dispositivo no responde"))
                << log();
        }
        // The hung sound server, which outlives the game.
        const std::string pid = lee_fichero(pid_tubo);
        if (!pid.empty())
            kill(std::atoi(pid.c_str()), SIGKILL);
        fs::remove(pid_tubo);
    }
}

} // namespace
