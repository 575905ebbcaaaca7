// reglas.cpp -- ESC's question and the aiming rules as a player meets them, through the real
// executable with real keys and clicks: ESC asks on the pause's panel, P and ENTER go on,
// a second ESC ends the game; under the aiming rules the ball waits on the paddle, rides
// with it and goes at SPACE, Up or a click, "ESPACIO: lanzar" showing until then.
#include "e2e.h"

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

constexpr int ANCHO = 640, ALTO = 480;
const std::string ESCAPE_EN_LOG = "recoge_entrada_usuario: el usuario pulso la tecla de escape";

class ReglasEnVentana : public EnVentana {
protected:
    ReglasEnVentana() : EnVentana(ANCHO, ALTO) {}
    const pantalla p = pantalla::de_tamano(ANCHO, ALTO);


    void arranca(const std::string &reglas)
    {
        fs::create_directories(d.fichero("levels"));
        // A row of ten bricks far above the serve, and scores no game here beats.
        std::vector<tramo> fila;
        for (int b = 0; b < 10; b++)
            fila.push_back({1 + b, 5 * b, 5 * b + 4, 2});
        guarda_nivel(d.fichero("levels/mapa00.pcx"), fila);
        guarda_records(d.fichero("quimbelo.rec"), {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000});
        escribe_fichero(d.fichero("quimbelo.cfg"),
                        config_tamano(ANCHO, ALTO) + "reglas = " + reglas + "\n");
        juego = std::make_unique<proceso>(std::vector<std::string>{d.exe(), "-l", "juego.log"},
                                          x.display, d.ruta);
        ventana = ventana_de_tamano(x.display, ANCHO, ALTO);
        ASSERT_FALSE(ventana.empty());
        ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 0; }, 15)) << "no menu";
    }
    void empieza_partida(int partidas = 1)
    {
        pulsa("Return");
        ASSERT_TRUE(espera_hasta([&] { return en_log(NIVEL_CARGADO, partidas); }, 10));
    }
    void sal(int partidas = 1)
    {
        ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA, partidas); }, 10)) << log();
        ASSERT_TRUE(espera_records_descubiertos(x.display, ventana, p));
        ASSERT_TRUE(cierra_records(x.display, ventana, p));
    }

    // The middle column of the playfield pixels in that colour between rows y0 and y1; -1
    // when none.
    int centro(const imagen &img, int y0, int y1, uint32_t color) const
    {
        long suma = 0, n = 0;
        for (int j = y0; j < y1; j++)
            for (int i = 0; i < 250; i++)
                if (img.pixel(p.origen_x + p.escala * i + p.escala / 2,
                              p.origen_y + p.escala * j + p.escala / 2) == color) {
                    suma += i;
                    n++;
                }
        return n ? static_cast<int>(suma / n) : -1;
    }
    int pelota_sobre_raqueta(const imagen &img) const { return centro(img, 185, 190, verde); }
    int raqueta(const imagen &img) const { return centro(img, 191, 194, rojo); }
    // "ESPACIO: lanzar" in the scoreboard's blue, in the frame under the playfield.
    int azules_bajo_el_campo(const imagen &img) const
    {
        int n = 0;
        for (int y = p.origen_y + p.escala * 200; y < ALTO; y++)
            for (int i = 0; i < p.origen_x + p.escala * 250; i++)
                n += img.pixel(i, y) == azul;
        return n;
    }

    void TearDown() override
    {
        if (HasFailure() && !ventana.empty())
            foto().guarda_png(d.fichero("fallo.png"));
    }

    const uint32_t verde = color_en_pantalla(0, 250, 0), rojo = color_en_pantalla(250, 0, 0),
                   azul = color_en_pantalla(0, 128, 255);
};

// ESC in play opens the question and the game stands still under it; P and ENTER go on as
// after a pause; a second ESC ends the game, which logs its ESC line once.
TEST_F(ReglasEnVentana, EscapePreguntaAntesDeTerminar)
{
    arranca("clasicas");
    empieza_partida();
    ASSERT_TRUE(espera_hasta([&] { return en_log("colision #1"); }, 10)) << "no serve";
    for (const char *sigue : {"p", "Return"}) {
        SCOPED_TRACE(sigue);
        pulsa("Escape");
        ASSERT_TRUE(espera_hasta([&] { return p.muestra_pregunta_terminar(foto()); }, 5));
        foto().guarda_png(d.fichero("pregunta.png")); // kept with QUIMBELO_CONSERVA_PRUEBAS
        const std::string traza = log();
        espera_ms(1000);
        EXPECT_EQ(log(), traza) << "the game went on under the question";
        EXPECT_FALSE(en_log(ESCAPE_EN_LOG));
        pulsa(sigue);
        ASSERT_TRUE(espera_hasta([&] { return !p.muestra_pregunta_terminar(foto()); }, 5));
        // The ball moves again, at once or after a serve's wait.
        const imagen quieta = foto();
        ASSERT_TRUE(espera_hasta(
            [&] {
                return !iguales(foto(), quieta, p.origen_x, p.origen_y, 250 * p.escala,
                                200 * p.escala);
            },
            5))
            << "the game did not go on";
    }
    EXPECT_FALSE(en_log(FIN_PARTIDA));
    ASSERT_TRUE(termina_partida(x.display, ventana, p));
    sal();
    EXPECT_EQ(cuenta(log(), ESCAPE_EN_LOG), 1);
    pulsa("Escape");
    EXPECT_EQ(juego->espera(10).estado, 0);
}

// Under the aiming rules the ball waits on the paddle, rides with it as it moves and is
// still there seconds later, "ESPACIO: lanzar" under the playfield; SPACE, Up or a click
// sends it off and the notice goes. Three games, one for each way to launch.
TEST_F(ReglasEnVentana, ConEfectoLaPelotaEsperaYSeLanza)
{
    arranca("con_efecto");
    int partida = 0;
    for (const char *lanza : {"space", "Up", "clic"}) {
        SCOPED_TRACE(lanza);
        empieza_partida(++partida);
        ASSERT_TRUE(espera_hasta([&] { return azules_bajo_el_campo(foto()) > 100; }, 5))
            << "no ESPACIO: lanzar";
        baja_tecla(x.display, ventana, "Right");
        espera_ms(400);
        suelta_tecla(x.display, ventana, "Right");
        espera_ms(2500); // longer than a classic serve waits
        imagen img = foto();
        if (partida == 1)
            img.guarda_png(d.fichero("espera.png"));
        const int pelota = pelota_sobre_raqueta(img), en_raqueta = raqueta(img);
        EXPECT_GT(en_raqueta, 140) << "the paddle did not move";
        EXPECT_NEAR(pelota, en_raqueta, 1) << "the ball did not ride with the paddle";
        EXPECT_FALSE(en_log("colision #1", partida)) << "the ball went by itself";
        if (std::string(lanza) == "clic") {
            mueve_raton(x.display, ventana, p.origen_x + p.escala * en_raqueta, p.origen_y + 100);
            haz_clic(x.display);
        } else {
            pulsa(lanza);
        }
        ASSERT_TRUE(espera_hasta([&] { return pelota_sobre_raqueta(foto()) < 0; }, 3))
            << "the ball was not launched";
        EXPECT_TRUE(espera_hasta([&] { return azules_bajo_el_campo(foto()) == 0; }, 3))
            << "the notice stayed";
        ASSERT_TRUE(termina_partida(x.display, ventana, p));
        sal(partida);
    }
    pulsa("Escape");
    EXPECT_EQ(juego->espera(10).estado, 0);
}

} // namespace
