// opciones.cpp -- the options as a player meets them, through the real executable: F2 on
// the menu (its foot says so), each option changed by keys or by the mouse and found in
// quimbelo.cfg after the run, the volume heard at each step on ALSA's file plugin, and
// the screen switched to the full screen and back in the middle of a game, which goes on
// as if nothing had happened.
#include "e2e.h"

#include "sonido.h"

#include <allegro.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

constexpr int ANCHO = 640, ALTO = 480;
// The Xvfb's own size: the full screen is opened at it.
constexpr int ANCHO_X = 1024, ALTO_X = 768;

// The options' rows, top to bottom, as the screen lays them: ten bands, the rows in the
// third to the eighth.
enum { REGLAS, SONIDO, VOLUMEN, PANTALLA, SAQUE, VOLVER };

// A key for the focused window, whichever it is: the full screen's is no window the
// tests found by size, and it holds the keyboard.
void tecla_sin_ventana(const std::string &display, const std::string &tecla)
{
    salida_de("DISPLAY=" + display + " xdotool keydown " + tecla + " sleep 0.15 keyup " + tecla);
}

class OpcionesEnVentana : public EnVentana {
protected:
    OpcionesEnVentana() : EnVentana(ANCHO, ALTO) {}
    const pantalla p = pantalla::de_tamano(ANCHO, ALTO);
    const uint32_t azul = color_en_pantalla(0, 128, 255);
    const uint32_t amarillo = color_en_pantalla(255, 255, 0);

    void TearDown() override
    {
        if (HasFailure())
            captura(x.display).guarda_png(d.fichero("fallo.png"));
        unsetenv("ALSA_CONFIG_PATH");
    }
    std::string cfg(const std::string &clave) const
    {
        return valor_config(d.fichero("quimbelo.cfg"), clave);
    }

    void arranca(const std::string &extra_cfg = "")
    {
        fs::remove(d.fichero("juego.log"));
        escribe_fichero(d.fichero("quimbelo.cfg"), config_tamano(ANCHO, ALTO) + extra_cfg);
        juego = std::make_unique<proceso>(std::vector<std::string>{d.exe(), "-l", "juego.log"},
                                          x.display, d.ruta);
        ventana = ventana_de_tamano(x.display, ANCHO, ALTO);
        ASSERT_FALSE(ventana.empty());
        ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 0; }, 15)) << "no menu";
    }
    // The row shown in blue on the options screen (its title in yellow above), or -1.
    int fila_elegida(const imagen &img) const
    {
        if (img.ancho != ANCHO)
            return -1;
        const int h = ALTO / 10;
        int titulo = 0, fila = -1;
        for (int y = 0; y < 2 * h; y++)
            for (int i = 0; i < ANCHO; i++)
                titulo += img.pixel(i, y) == amarillo;
        for (int f = 0; f < 6; f++)
            for (int y = (2 + f) * h; y < (3 + f) * h && fila != f; y++)
                for (int i = 0; i < ANCHO && fila != f; i++)
                    if (img.pixel(i, y) == azul)
                        fila = f;
        return titulo > 300 ? fila : -1;
    }
    void abre_opciones()
    {
        pulsa("F2");
        ASSERT_TRUE(espera_hasta([&] { return fila_elegida(foto()) == REGLAS; }, 5))
            << "no options";
    }
    // Down until the row is the one in blue.
    void baja_a(int fila)
    {
        for (int i = 0; i < 8 && fila_elegida(foto()) != fila; i++) {
            pulsa("Down");
            espera_hasta([&] { return fila_elegida(foto()) >= 0; }, 1);
        }
        ASSERT_EQ(fila_elegida(foto()), fila);
    }
    // The row's value, the place of its left or right half on the screen.
    int y_de_fila(int fila) const { return (2 + fila) * (ALTO / 10) + ALTO / 20; }
    resultado_proceso sal()
    {
        for (int i = 0; i < 20 && juego->vivo(); i++) {
            tecla_sin_ventana(x.display, "Escape");
            espera_ms(300);
        }
        return juego->espera(10);
    }
};

// ---- Each option, changed and kept -----------------------------------------------------

// What a player does on the options screen, and the line it leaves in quimbelo.cfg; the
// other options' keys stay out of the file.
struct caso_opcion {
    const char *nombre;
    int fila;
    std::vector<std::string> teclas; // on that row; "clic-" / "clic+" its left / right half
    const char *clave;
    const char *valor;
};

const std::vector<caso_opcion> CASOS_OPCIONES = {
    {"reglas con efecto", REGLAS, {"Right"}, "reglas", "con_efecto"},
    {"reglas ida y vuelta", REGLAS, {"Left", "Left"}, "reglas", ""},
    {"sonido con ENTER", SONIDO, {"Return"}, "sonido", "0"},
    {"volumen con flechas", VOLUMEN, {"Left", "Left", "Left", "Right"}, "volumen", "80"},
    {"volumen con el raton", VOLUMEN, {"clic-"}, "volumen", "90"},
    {"saque lento", SAQUE, {"Left", "Left"}, "velocidad_saque", "lenta"},
    {"saque rapido con el raton", SAQUE, {"clic+"}, "velocidad_saque", "rapida"},
    {"ventana mayor", PANTALLA, {"Right"}, "ancho_pantalla", "800"},
};

TEST_F(OpcionesEnVentana, CadaOpcionSeAplicaYSeGuarda)
{
    const char *claves[] = {"reglas", "sonido", "volumen", "velocidad_saque"};
    for (const auto &c : CASOS_OPCIONES) {
        SCOPED_TRACE(c.nombre);
        arranca();
        abre_opciones();
        baja_a(c.fila);
        for (const auto &t : c.teclas) {
            if (t == "clic-" || t == "clic+") {
                mueve_raton(x.display, ventana, t == "clic-" ? ANCHO / 4 : 3 * ANCHO / 4,
                            y_de_fila(c.fila));
                haz_clic(x.display);
            } else {
                pulsa(t);
            }
            espera_ms(300);
        }
        // The row changed stays the one selected, also under the mouse.
        if (c.fila != PANTALLA) {
            EXPECT_EQ(fila_elegida(foto()), c.fila);
        }
        pulsa("Escape");
        ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(captura(x.display, "")) >= 0 ||
                                              en_log("muestra_opciones: opciones cerradas"); },
                                 5));
        auto r = sal();
        EXPECT_EQ(r.estado, 0) << r.salida;
        EXPECT_EQ(cfg(c.clave), c.valor) << lee_fichero(d.fichero("quimbelo.cfg"));
        for (const char *k : claves) {
            if (std::string(k) != c.clave) {
                EXPECT_EQ(cfg(k), "") << k << " written without a change";
            }
        }
        fs::remove(d.fichero("quimbelo.cfg"));
    }
}

// The mouse picks a row, turns the rules over with a click, and VOLVER goes back without
// reaching the menu behind.
TEST_F(OpcionesEnVentana, ElRatonEligeFilasYVuelve)
{
    arranca();
    abre_opciones();
    mueve_raton(x.display, ventana, ANCHO / 2, y_de_fila(SAQUE));
    ASSERT_TRUE(espera_hasta([&] { return fila_elegida(foto()) == SAQUE; }, 3));
    mueve_raton(x.display, ventana, ANCHO / 2, y_de_fila(REGLAS));
    ASSERT_TRUE(espera_hasta([&] { return fila_elegida(foto()) == REGLAS; }, 3));
    haz_clic(x.display);
    ASSERT_TRUE(espera_hasta([&] { return en_log("muestra_opciones: reglas con_efecto"); }, 3))
        << log();
    foto().guarda_png(d.fichero("opciones.png"));
    mueve_raton(x.display, ventana, ANCHO / 2, y_de_fila(VOLVER));
    haz_clic(x.display);
    ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 0; }, 5)) << "no menu";
    // The click on VOLVER chose nothing on the menu.
    espera_ms(300);
    EXPECT_EQ(cuenta(log(), INICIO_PARTIDA), 0);
    sal();
}

// The menu's foot names both keys: "F1: ayuda · F2: opciones" in grey, centred, as wide
// as its letters a third of the band high make it.
TEST_F(OpcionesEnVentana, ElPieDelMenuNombraF1YF2)
{
    arranca();
    const imagen menu = foto();
    const int banda = ALTO / 7, alto = banda / 3;
    const uint32_t gris = color_en_pantalla(192, 192, 192);
    int izquierda = ANCHO, derecha = -1;
    for (int y = 6 * banda; y < 7 * banda; y++)
        for (int i = 0; i < ANCHO; i++)
            if (menu.pixel(i, y) == gris) {
                izquierda = std::min(izquierda, i);
                derecha = std::max(derecha, i);
            }
    // 24 letters 8 pixels wide and the outline, stretched to the height.
    const int ancho = (24 * 8 + 2) * alto / 10;
    EXPECT_NEAR(derecha - izquierda + 1, ancho, ancho / 20);
    EXPECT_NEAR(izquierda, (ANCHO - ancho) / 2, 4);
    sal();
}

// ---- The volume heard ------------------------------------------------------------------


// The left channel's samples after the plugin's 44-byte header.
std::vector<int> muestras_wav(const std::string &ruta)
{
    const std::string b = lee_fichero(ruta);
    std::vector<int> v;
    if (b.size() < 44)
        return v;
    const size_t paso = 2 * static_cast<unsigned char>(b[22]); // the channels
    for (size_t i = 44; paso > 0 && i + paso <= b.size(); i += paso) {
        int16_t s;
        memcpy(&s, b.data() + i, 2);
        v.push_back(s);
    }
    return v;
}

// The loudest sample of each sound in the capture: sounds apart by more than 50 ms of
// silence.
std::vector<int> picos(const std::vector<int> &c)
{
    std::vector<int> r;
    size_t silencio = 100000;
    for (int x : c) {
        if (std::abs(x) > 64) {
            if (silencio > 2205)
                r.push_back(0);
            r.back() = std::max(r.back(), std::abs(x));
            silencio = 0;
        } else {
            silencio++;
        }
    }
    return r;
}

// Each step of the volume plays the menu's sound at the new volume: five steps down from
// 100 % are five sounds whose peaks fall as 90, 80, 70, 60 and 50 % of the full one.
TEST_F(OpcionesEnVentana, ElVolumenSeOyeAlCambiarlo)
{
    asegura_allegro();
    SAMPLE *s = genera_sonido(SONIDO_MENU_MUEVE);
    ASSERT_NE(s, nullptr);
    int pico_plantilla = 0;
    for (unsigned long i = 0; i < s->len; i++)
        pico_plantilla =
            std::max(pico_plantilla,
                     std::abs(int(static_cast<const unsigned short *>(s->data)[i]) - 0x8000));
    destroy_sample(s);

    const std::string wav = d.fichero("captura.wav");
    escribe_fichero(d.fichero("asound.conf"), asound_de_captura(wav));
    setenv("ALSA_CONFIG_PATH", d.fichero("asound.conf").c_str(), 1);
    arranca();
    abre_opciones();
    baja_a(VOLUMEN); // two moves at the full volume
    for (int i = 0; i < 5; i++) {
        pulsa("Left");
        espera_ms(400);
    }
    pulsa("Escape");
    auto r = sal();
    EXPECT_EQ(r.estado, 0);
    EXPECT_EQ(cfg("volumen"), "50");

    const auto oidos = picos(muestras_wav(wav));
    ASSERT_EQ(oidos.size(), 7u);
    const int volumenes[] = {100, 100, 90, 80, 70, 60, 50};
    for (int i = 0; i < 7; i++) {
        // The mixer takes each voice at (255 * volume / 100) / 512 of its samples.
        const double esperado = pico_plantilla * (255 * volumenes[i] / 100) / 512.0;
        EXPECT_NEAR(oidos[i], esperado, esperado * 0.03) << "sound " << i;
    }
}

// ---- The screen switched in the middle of a game ------------------------------------------

// A level of bricks high above, and the serve's ball among them: points come in steadily.
void prepara_nivel(const std::string &dir)
{
    fs::create_directories(dir + "/levels");
    guarda_nivel(dir + "/levels/mapa00.pcx",
                 {{5, 0, 49, 0}, {2, 0, 24, 6}, {3, 25, 49, 6}, {4, 0, 49, 12}});
    guarda_records(dir + "/quimbelo.rec", {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000});
}

// F11 in play opens the full screen at the X server's size and Alt+Enter brings the window
// back, the game going on: paused in the window, the window after the round trip is the
// same to the pixel (bricks, ball, paddle, score, lives, level), the full screen shows the
// same bricks and ball at its own scale, and the whole game's trace is the one it has
// without any switch.
TEST_F(OpcionesEnVentana, ElCambioDePantallaEnPartidaConservaLaPartida)
{
    prepara_nivel(d.ruta);
    // The game alone, for its trace.
    arranca();
    pulsa("Return");
    ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA); }, 60)) << log();
    const auto sola = lineas_partida(log());
    sal();

    arranca();
    pulsa("Return");
    ASSERT_TRUE(espera_hasta([&] { return cuenta(log(), "elimina_ladrillo") > 0; }, 10));
    tecla_sin_ventana(x.display, "F11");
    ASSERT_TRUE(
        espera_hasta([&] { return en_log("cambia_pantalla: 1024x768 a pantalla completa"); }, 5));
    espera_ms(500);
    tecla_sin_ventana(x.display, "alt+Return");
    ASSERT_TRUE(espera_hasta([&] { return en_log("cambia_pantalla: 640x480 en ventana"); }, 5));
    ventana = ventana_de_tamano(x.display, ANCHO, ALTO);
    ASSERT_FALSE(ventana.empty());
    // The switch took the window's focus away: no pause came of it.
    espera_ms(300);
    EXPECT_EQ(p.seleccion_menu(foto()), -1);

    pulsa("p");
    espera_ms(500);
    const imagen antes = foto();
    tecla_sin_ventana(x.display, "F11");
    ASSERT_TRUE(espera_hasta([&] { return en_log("a pantalla completa", 2); }, 5));
    const imagen completa = captura_de_ancho(x.display, "", ANCHO_X);
    completa.guarda_png(d.fichero("completa.png"));
    tecla_sin_ventana(x.display, "F11");
    ASSERT_TRUE(espera_hasta([&] { return en_log("en ventana", 2); }, 5));
    ventana = ventana_de_tamano(x.display, ANCHO, ALTO);
    ASSERT_FALSE(ventana.empty());
    espera_ms(500);
    const imagen despues = foto();
    antes.guarda_png(d.fichero("antes.png"));
    despues.guarda_png(d.fichero("despues.png"));
    EXPECT_TRUE(iguales(antes, despues, 0, 0, ANCHO, ALTO)) << "the game changed in the round trip";

    // The full screen: the same cells and the ball, at the scale of 1024 x 768.
    const pantalla g = pantalla::de_tamano(ANCHO_X, ALTO_X);
    int distintas = 0;
    for (int j = 0; j < 40; j++)
        for (int i = 0; i < 50; i++)
            distintas += p.celda(antes, i, j) != g.celda(completa, i, j);
    EXPECT_LE(distintas, 2) << "cells differ (the ball may cover one)";

    pulsa("p");
    ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA); }, 60)) << log();
    auto con_cambios = lineas_partida(log());
    std::erase_if(con_cambios,
                  [](const std::string &l) { return l.rfind("cambia_pantalla:", 0) == 0; });
    EXPECT_EQ(con_cambios, sola);
    sal();
}

// F11 in each screen that waits for keys: the screen drawn again whole in the full screen,
// and after F11 back the window is what it was, to the pixel.
TEST_F(OpcionesEnVentana, F11EnCadaPantallaLaDibujaDeNuevo)
{
    const struct {
        const char *pantalla;
        std::vector<std::string> abre; // keys from the menu
    } casos[] = {
        {"menu", {}},
        {"ayuda", {"F1"}},
        {"opciones", {"F2"}},
        {"records", {"Down", "Return"}},
    };
    arranca();
    int cambios = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.pantalla);
        for (const auto &t : c.abre) {
            pulsa(t);
            espera_ms(300);
        }
        if (std::string(c.pantalla) == "records") {
            ASSERT_TRUE(espera_records_descubiertos(x.display, ventana, p));
        }
        espera_ms(500);
        const imagen antes = foto();
        tecla_sin_ventana(x.display, "F11");
        cambios++;
        ASSERT_TRUE(espera_hasta([&] { return en_log("a pantalla completa", cambios); }, 5));
        espera_ms(500);
        const imagen completa = captura_de_ancho(x.display, "", ANCHO_X);
        int dibujados = 0;
        for (int y = 0; y < completa.alto; y++)
            for (int i = 0; i < completa.ancho; i++)
                dibujados += completa.pixel(i, y) != 0;
        EXPECT_GT(dibujados, 5000) << "nothing drawn in the full screen";
        completa.guarda_png(d.fichero(std::string(c.pantalla) + "_completa.png"));
        tecla_sin_ventana(x.display, "F11");
        ASSERT_TRUE(espera_hasta([&] { return en_log("en ventana", cambios); }, 5));
        ventana = ventana_de_tamano(x.display, ANCHO, ALTO);
        ASSERT_FALSE(ventana.empty());
        espera_ms(500);
        EXPECT_TRUE(iguales(antes, foto(), 0, 0, ANCHO, ALTO)) << "not drawn again as it was";
        if (!c.abre.empty()) {
            pulsa("Escape");
            ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) >= 0; }, 5))
                << "no menu";
        }
    }
    sal();
}

// A game served fast replays with its own serve: --repeticion of it, with the slow serve
// chosen meanwhile, traces the game line for line.
TEST_F(OpcionesEnVentana, LaRepeticionSacaComoLaPartida)
{
    prepara_nivel(d.ruta);
    arranca("velocidad_saque = rapida\n");
    pulsa("Return");
    ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA); }, 60)) << log();
    const auto jugada = lineas_partida(log());
    ASSERT_GT(jugada.size(), 10u);
    sal();
    ASSERT_TRUE(existe_fichero(d.fichero("repeticiones/ultima.qrp")));

    fs::remove(d.fichero("juego.log"));
    escribe_fichero(d.fichero("quimbelo.cfg"),
                    config_tamano(ANCHO, ALTO) + "velocidad_saque = lenta\n");
    juego = std::make_unique<proceso>(std::vector<std::string>{d.exe(), "-l", "juego.log",
                                                               "--repeticion",
                                                               "repeticiones/ultima.qrp"},
                                      x.display, d.ruta);
    auto r = juego->espera(90);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida;
    EXPECT_EQ(lineas_partida(log()), jugada);
}

} // namespace
