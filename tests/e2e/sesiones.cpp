// sesiones.cpp -- two whole sessions of a player, through the real executable in a real
// window with real key events: a first start that chooses its mode in the dialog and
// plays a game on prepared levels, then a second start that remembers what the first
// one stored.
#include "e2e.h"

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

constexpr int ANCHO = 640, ALTO = 480;

// Level 1 is one red brick of 11 cells around the serve position, hit by the serve;
// file 01 is damaged; level 3 has one green brick up left; every later file one
// yellow brick up right, so that an F10 held over several levels still lands on one.
constexpr tramo LADRILLO_SAQUE{5, 20, 30, 34};
constexpr tramo LADRILLO_VERDE{6, 2, 6, 2};
constexpr tramo LADRILLO_AMARILLO{4, 43, 47, 2};

void prepara_niveles(const std::string &dir)
{
    fs::create_directories(dir + "/levels");
    guarda_nivel(dir + "/levels/mapa00.pcx", {LADRILLO_SAQUE});
    guarda_nivel(dir + "/levels/mapa01.pcx", {LADRILLO_VERDE});
    std::string sano = lee_fichero(dir + "/levels/mapa01.pcx");
    escribe_fichero(dir + "/levels/mapa01.pcx", sano.substr(0, 70)); // cut inside the image
    guarda_nivel(dir + "/levels/mapa02.pcx", {LADRILLO_VERDE});
    for (int k = 3; k < 40; k++) {
        char nombre[32];
        snprintf(nombre, sizeof nombre, "/levels/mapa%02d.pcx", k);
        guarda_nivel(dir + nombre, {LADRILLO_AMARILLO});
    }
}

class SesionDeJugador : public ::testing::Test {
protected:
    servidor_x x;
    directorio_juego d;
    std::unique_ptr<proceso> juego;
    std::string ventana;
    const pantalla p = pantalla::de_tamano(ANCHO, ALTO);

    imagen foto() { return captura(x.display, ventana); }
    void pulsa(const std::string &tecla, int ms = 150)
    {
        pulsa_tecla(x.display, ventana, tecla, ms);
    }
    void guarda_foto(const std::string &nombre)
    {
        foto().guarda_png(d.fichero(nombre + ".png"));
    }

    bool elige(int k) { return e2e::elige(x.display, ventana, p, k); }
    bool cierra_records() { return e2e::cierra_records(x.display, ventana, p); }
    bool espera_records(double s = 15)
    {
        return espera_hasta([&] { return p.muestra_records(foto()); }, s);
    }

    void TearDown() override
    {
        if (HasFailure() && !ventana.empty()) {
            guarda_foto("fallo");
            printf("screen at the failure: %s (kept with QUIMBELO_CONSERVA_PRUEBAS)\n",
                   d.fichero("fallo.png").c_str());
        }
    }
};

TEST_F(SesionDeJugador, PrimeraPartidaYSegundoArranqueQueLaRecuerda)
{
    ASSERT_FALSE(x.display.empty());
    prepara_niveles(d.ruta);
    guarda_records(d.fichero("quimbelo.rec"), {500, 400, 300, 200, 100, 5, 2, 1});
    ASSERT_FALSE(existe_fichero(d.fichero("quimbelo.cfg")));

    // ---- First start: no quimbelo.cfg, so the dialog opens in the 320 x 200 safe mode.
    juego = std::make_unique<proceso>(std::vector<std::string>{d.exe(), "-l", "juego.log"},
                                      x.display, d.ruta);
    ventana = ventana_de_tamano(x.display, 320, 200);
    ASSERT_FALSE(ventana.empty()) << "no 320x200 window for the mode dialog";
    ventana = espera_dialogo_de_modos(x.display);
    ASSERT_FALSE(ventana.empty()) << "the mode dialog was not drawn";
    // "En ventana" comes selected with the largest size that fits the 1024 x 768 desktop
    // with a title bar, 800x600; the size list, one up to 640x480, ENTER.
    for (const char *tecla : {"Tab", "Up", "Return"})
        pulsa(tecla);
    ventana = ventana_de_tamano(x.display, ANCHO, ALTO);
    ASSERT_FALSE(ventana.empty()) << "the chosen 640x480 mode did not open";
    ASSERT_TRUE(elige(0)) << "no menu with JUGAR selected";
    EXPECT_TRUE(existe_fichero(d.fichero("juego.log")));

    // ---- A game. The serve waits a second or more: the red brick is there.
    pulsa("Return");
    const uint32_t rojo = color_en_pantalla(255, 0, 0), verde = color_en_pantalla(0, 255, 0),
                   amarillo = color_en_pantalla(255, 255, 0), negro = color_en_pantalla(0, 0, 0);
    imagen antes;
    ASSERT_TRUE(espera_hasta([&] { antes = foto(); return p.celda(antes, 21, 34) == rojo; }, 10))
        << "level 1 was not drawn";
    EXPECT_EQ(p.celda(antes, 29, 34), rojo);

    // The serve hits it: the whole region goes, the level is finished, the damaged file is
    // skipped and level 3 comes up with the score on the scoreboard.
    imagen nivel3;
    ASSERT_TRUE(espera_hasta([&] { nivel3 = foto(); return p.celda(nivel3, 4, 2) == verde; }, 15))
        << "level 3 did not come after level 1";
    for (int i : {20, 21, 23, 27, 29, 30})
        EXPECT_EQ(p.celda(nivel3, i, 34), negro) << "cell " << i << " of the hit brick";
    int px, py, pw, ph;
    p.rect_puntos(px, py, pw, ph);
    // "00000" then "00011": the first three digits stay, the last two change.
    EXPECT_TRUE(iguales(antes, nivel3, px, py, pw * 3 / 5 - 2, ph));
    EXPECT_FALSE(iguales(antes, nivel3, px + pw * 3 / 5 + 2, py, pw - pw * 3 / 5 - 2, ph));

    // F10 ends level 3 on the spot.
    pulsa("F10", 40);
    imagen nivel4;
    ASSERT_TRUE(espera_hasta(
        [&] {
            nivel4 = foto();
            return p.celda(nivel4, 45, 2) == amarillo;
        },
        10))
        << "F10 did not load the next level";
    EXPECT_EQ(p.celda(nivel4, 4, 2), negro);

    // The paddle parked at the left loses every ball: the lives go down, and each new
    // serve waits with the ball still at its place (centre 125, 170).
    const int vx = ANCHO - 134 / 8, vy = 5 * (ALTO / 20), vw = 134 / 8, vh = ALTO / 20;
    const uint32_t pelota = color_en_pantalla(0, 250, 0);
    const int bx = p.origen_x + p.escala * 125, by = p.origen_y + p.escala * 170;
    baja_tecla(x.display, ventana, "Left");
    ASSERT_TRUE(espera_hasta(
        [&] {
            imagen f = foto();
            return f.pixel(bx, by) == pelota && !iguales(nivel4, f, vx, vy, vw, vh);
        },
        30))
        << "no ball was lost, or it did not come back to its serve place";
    // Served at once, the ball would be gone by the next screenshot; it waits a second.
    EXPECT_EQ(foto().pixel(bx, by), pelota) << "the serve did not wait";

    // Game over: the records screen, and the points (11 or more) beat the sixth record.
    ASSERT_TRUE(espera_records(60)) << "the game did not end";
    suelta_tecla(x.display, ventana, "Left");
    const int slot = 5;
    ASSERT_TRUE(escribe_nombre(x.display, ventana, p, slot, "ANA", "ANA")) << "on the sixth row";
    // Name entry takes the key press; a held ENTER would start a game on the menu.
    pulsa("Return", 0);

    // The records view from the menu shows the new name in its row; then leave.
    ASSERT_TRUE(elige(0)) << "no menu after the records screen";
    ASSERT_TRUE(elige(1));
    pulsa("Return");
    ASSERT_TRUE(espera_records());
    EXPECT_TRUE(espera_hasta([&] { return p.nombre_en_fila(foto(), slot, "ANA"); }, 5));
    EXPECT_TRUE(espera_hasta([&] { return p.nombre_en_fila(foto(), 0, "Jugador 1"); }, 5));
    ASSERT_TRUE(cierra_records()); // not ESC: still held, it would leave the menu too
    ASSERT_TRUE(elige(2));
    pulsa("Return");
    auto r = juego->espera(20);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida;
    EXPECT_EQ(r.salida.find("Desborde"), std::string::npos) << r.salida;

    // What the first run stored: the mode, its log file, the record.
    EXPECT_EQ(valor_config(d.fichero("quimbelo.cfg"), "ancho_pantalla"), "640");
    EXPECT_EQ(valor_config(d.fichero("quimbelo.cfg"), "alto_pantalla"), "480");
    EXPECT_EQ(fs::path(valor_config(d.fichero("quimbelo.cfg"), "fichero_log")),
              fs::path(d.fichero("juego.log")));
    std::string log1 = lee_fichero(d.fichero("juego.log"));
    EXPECT_NE(log1.find("El nivel 2 no existe"), std::string::npos);
    EXPECT_EQ(log1.find("El nivel 41 no existe"), std::string::npos) << "the levels ran out";
    auto p_puntos = log1.find("bucle_juego: se salio del bucle de juego. Puntos: ");
    ASSERT_NE(p_puntos, std::string::npos);
    int puntos = std::atoi(log1.c_str() + p_puntos + 50);
    EXPECT_GE(puntos, 11);
    EXPECT_LT(puntos, 100); // still the sixth place
    auto tabla = lee_records(d.fichero("quimbelo.rec"));
    EXPECT_EQ(tabla[slot], std::make_pair(puntos, std::string("ANA")));
    EXPECT_EQ(tabla[slot + 1], std::make_pair(5, std::string("Jugador 6")));
    EXPECT_EQ(tabla[7], std::make_pair(2, std::string("Jugador 7")));

    // ---- Second start, no options: the stored mode at once, no dialog, the same log file.
    juego = std::make_unique<proceso>(std::vector<std::string>{d.exe()}, x.display, d.ruta);
    ventana = ventana_de_tamano(x.display, ANCHO, ALTO);
    ASSERT_FALSE(ventana.empty());
    ASSERT_TRUE(elige(0)) << "the second start did not go straight to the menu";
    ASSERT_TRUE(elige(1));
    pulsa("Return");
    ASSERT_TRUE(espera_records());
    EXPECT_TRUE(espera_hasta([&] { return p.nombre_en_fila(foto(), slot, "ANA"); }, 5));
    ASSERT_TRUE(cierra_records());
    ASSERT_TRUE(elige(1));
    pulsa("Escape");
    r = juego->espera(20);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida;
    std::string log2 = lee_fichero(d.fichero("juego.log"));
    EXPECT_EQ(log2.compare(0, log1.size(), log1), 0) << "the second run did not append";
    EXPECT_EQ(cuenta(log2, "Comenzando logging. Fecha actual: "), 2);
    EXPECT_EQ(lee_records(d.fichero("quimbelo.rec")), tabla);
}

} // namespace
