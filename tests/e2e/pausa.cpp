// pausa.cpp -- the pause and the end of a game as a player meets them, through the real
// executable with real keys: P twice, the focus moved to another window and back, ESC
// from a pause, the game-over message, and an empty levels folder.
#include "e2e.h"

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

constexpr int ANCHO = 640, ALTO = 480;

// Two levels, each one full-width red brick far above the serve: whatever the serve's
// angle, the ball flies a second and a half and clears the level, with no paddle in it.
// Then the levels run out: the game ends on its own, the same way every run.
void prepara_dos_niveles(const std::string &dir)
{
    fs::create_directories(dir + "/levels");
    guarda_nivel(dir + "/levels/mapa00.pcx", {{5, 0, 49, 0}});
    guarda_nivel(dir + "/levels/mapa01.pcx", {{5, 0, 49, 4}});
    // Scores the game cannot beat: no name entry holds the records screen.
    guarda_records(dir + "/quimbelo.rec", {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000});
}

class PausaEnVentana : public JuegoEnVentana {
protected:
    PausaEnVentana() : JuegoEnVentana(ANCHO, ALTO) {}
    const pantalla p = pantalla::de_tamano(ANCHO, ALTO);
    const uint32_t amarillo = color_en_pantalla(255, 255, 0);

    imagen foto() { return captura(x.display, ventana); }
    void pulsa(const std::string &tecla) { pulsa_tecla(x.display, ventana, tecla); }
    std::string log() const { return lee_fichero(d.fichero("juego.log")); }
    bool en_log(const std::string &texto, int veces = 1) const { return cuenta(log(), texto) >= veces; }

    void arranca_partida()
    {
        juego = std::make_unique<proceso>(std::vector<std::string>{d.exe(), "-l", "juego.log"},
                                          x.display, d.ruta);
        ventana = ventana_de_tamano(x.display, ANCHO, ALTO);
        ASSERT_FALSE(ventana.empty());
        ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 0; }, 15)) << "no menu";
        pulsa("Return");
        ASSERT_TRUE(espera_hasta([&] { return en_log(INICIO_PARTIDA); }, 10));
    }

    // Yellow text pixels in a rectangle of playfield pixels.
    int amarillos(const imagen &img, int x, int y, int w, int h) const
    {
        int n = 0;
        for (int j = p.origen_y + p.escala * y; j < p.origen_y + p.escala * (y + h); j++)
            for (int i = p.origen_x + p.escala * x; i < p.origen_x + p.escala * (x + w); i++)
                n += img.pixel(i, j) == amarillo;
        return n;
    }
    bool muestra_pausa(const imagen &img) const { return amarillos(img, 70, 85, 110, 30) > 200; }
    bool pelota_en_el_saque(const imagen &img) const
    {
        return img.pixel(p.origen_x + p.escala * 125, p.origen_y + p.escala * 170) ==
               color_en_pantalla(0, 250, 0);
    }

    std::vector<std::string> lineas_partida() const { return ::lineas_partida(log()); }

    // ESC through the records screen and the menu.
    resultado_proceso sal()
    {
        for (int i = 0; i < 20 && juego->vivo(); i++) {
            pulsa("Escape");
            espera_ms(300);
        }
        return juego->espera(10);
    }

    void TearDown() override
    {
        if (HasFailure() && !ventana.empty())
            foto().guarda_png(d.fichero("fallo.png"));
    }
};

// The same two levels with no pause and with two: P twice while the ball flies, then the
// focus moved to another window during the second serve and back, and ENTER. While
// paused nothing moves; the trace and the score come out the same.
TEST_F(PausaEnVentana, PausaConPYConElFocoSinCambiarLaPartida)
{
    prepara_dos_niveles(d.ruta);
    arranca_partida();
    ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA); }, 30)) << log();
    const auto sin_pausa = lineas_partida();
    ASSERT_FALSE(sal().senal);
    fs::remove(d.fichero("juego.log"));

    arranca_partida();
    // ---- P while the ball flies toward the first brick.
    ASSERT_TRUE(espera_hasta([&] { return en_log("carga_mapa_ladrillos: mapa obtenido"); }, 10));
    // At once: the flight has just begun, a second's flight from the brick.
    ASSERT_TRUE(espera_hasta([&] { return !pelota_en_el_saque(foto()); }, 5)) << "no serve";
    pulsa("p");
    imagen quieta;
    ASSERT_TRUE(espera_hasta([&] { quieta = foto(); return muestra_pausa(quieta); }, 3))
        << "no PAUSA on the playfield";
    const std::string traza = log();
    espera_ms(1500);
    EXPECT_TRUE(iguales(quieta, foto(), 0, 0, ANCHO, ALTO)) << "something moved in the pause";
    EXPECT_EQ(log(), traza) << "the game went on during the pause";
    pulsa("p");
    EXPECT_TRUE(espera_hasta([&] { return amarillos(foto(), 70, 85, 110, 30) == 0; }, 3))
        << "PAUSA stayed after resuming";
    // The pause's ticks are not run afterwards: the ball goes on from where it stood,
    // still a second's flight from the brick.
    EXPECT_EQ(log(), traza) << "the ball jumped ahead after the pause";

    // ---- The second level's serve: the focus goes to another window and comes back.
    ASSERT_TRUE(espera_hasta([&] { return en_log("carga_mapa_ladrillos: mapa obtenido", 2); }, 10));
    ASSERT_TRUE(espera_hasta([&] { return pelota_en_el_saque(foto()); }, 2));
    proceso ventana_ajena({"/usr/bin/xlogo", "-geometry", "100x100+500+300"}, x.display, d.ruta);
    std::string logo;
    ASSERT_TRUE(espera_hasta(
        [&] {
            logo = salida_de("DISPLAY=" + x.display +
                             " xdotool search --onlyvisible --class xlogo 2>/dev/null | head -1");
            return !logo.empty();
        },
        10));
    salida_de("DISPLAY=" + x.display + " xdotool windowfocus " + logo + " 2>/dev/null");
    ASSERT_TRUE(espera_hasta([&] { return muestra_pausa(foto()); }, 3)) << "no pause on focus loss";
    espera_ms(2500); // longer than any serve wait
    EXPECT_TRUE(pelota_en_el_saque(foto())) << "the serve went on during the pause";
    salida_de("DISPLAY=" + x.display + " xdotool windowfocus " + ventana + " 2>/dev/null");
    espera_ms(1000);
    EXPECT_TRUE(muestra_pausa(foto())) << "coming back alone resumed the game";
    pulsa("Return");
    EXPECT_TRUE(espera_hasta([&] { return !muestra_pausa(foto()); }, 3));
    // A serve that did not start its wait again would be gone by the next screenshot.
    EXPECT_TRUE(pelota_en_el_saque(foto())) << "the serve did not wait again after the pause";

    // ---- The levels run out: the game-over message, then the records screen.
    imagen fin;
    ASSERT_TRUE(espera_hasta([&] { fin = foto(); return amarillos(fin, 20, 70, 210, 24) > 300; }, 15))
        << "no FIN DE LA PARTIDA";
    fin.guarda_png(d.fichero("fin_de_partida.png"));
    EXPECT_GT(amarillos(fin, 0, 104, 250, 20), 100) << "no score line";
    EXPECT_TRUE(espera_hasta([&] { return p.muestra_records(foto()); }, 5)) << "no records after";
    EXPECT_EQ(lineas_partida(), sin_pausa);
    EXPECT_FALSE(sal().senal);
}

// ESC still ends the game from a pause.
TEST_F(PausaEnVentana, EscapeDesdeLaPausaTerminaLaPartida)
{
    prepara_dos_niveles(d.ruta);
    arranca_partida();
    ASSERT_TRUE(espera_hasta([&] { return en_log("carga_mapa_ladrillos: mapa obtenido"); }, 10));
    pulsa("p");
    ASSERT_TRUE(espera_hasta([&] { return muestra_pausa(foto()); }, 3));
    pulsa("Escape");
    ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA); }, 5)) << log();
    EXPECT_TRUE(en_log(FIN_PARTIDA + "0"));
    EXPECT_FALSE(en_log("El nivel")) << "the game went on to another level";
    EXPECT_TRUE(espera_hasta([&] { return p.muestra_records(foto()); }, 5));
    EXPECT_FALSE(sal().senal);
}

// An empty levels folder: the attempt ends with a message on the playfield, and the exit
// report names the folder, once however many games were tried.
TEST_F(PausaEnVentana, SinNingunNivelLoDiceEnPantallaYAlSalir)
{
    fs::create_directories(d.fichero("levels"));
    arranca_partida();
    ASSERT_TRUE(espera_hasta([&] { return amarillos(foto(), 20, 70, 210, 24) > 300; }, 10))
        << "no message on the screen";
    foto().guarda_png(d.fichero("sin_niveles.png"));
    EXPECT_TRUE(espera_hasta([&] { return p.muestra_records(foto()); }, 5));
    // A second game the same way.
    ASSERT_TRUE(espera_hasta(
        [&] {
            if (p.seleccion_menu(foto()) == 0)
                return true;
            pulsa("space");
            return false;
        },
        10));
    pulsa("Return");
    ASSERT_TRUE(espera_hasta([&] { return en_log(INICIO_PARTIDA, 2); }, 10));
    auto r = sal();
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0);
    const std::string aviso = "\nbucle_juego: no hay ningun nivel en '" + d.fichero("levels") + "'\n";
    EXPECT_EQ(cuenta(r.salida, aviso), 1) << r.salida;
}

} // namespace
