// raton.cpp -- the mouse as a player meets it, through the real executable with the real
// pointer: the menu pointed at and clicked, the records table closed by a click, the
// paddle under the hidden pointer, name entry deaf to clicks, and a pointer left alone
// changing nothing of a game.
#include "e2e.h"

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

constexpr int ANCHO = 640, ALTO = 480;

class RatonEnVentana : public EnVentana {
protected:
    RatonEnVentana() : EnVentana(ANCHO, ALTO) {}
    const pantalla p = pantalla::de_tamano(ANCHO, ALTO);
    const int banda = ALTO / 7; // the menu's entries take bands 1, 3 and 5 of seven

    void apunta(int cx, int cy) { mueve_raton(x.display, ventana, cx, cy); }
    // The pointer over the middle of a menu entry, a little off the last place so it moves.
    void apunta_opcion(int k, int dx = 0)
    {
        apunta(ANCHO / 2 + dx, (2 * k + 1) * banda + banda / 2);
    }
    // Screen column of the middle of a playfield column.
    int columna(int c) const { return p.origen_x + p.escala * c + p.escala / 2; }

    void arranca()
    {
        juego = std::make_unique<proceso>(std::vector<std::string>{d.exe(), "-l", "juego.log"},
                                          x.display, d.ruta);
        ventana = ventana_de_tamano(x.display, ANCHO, ALTO);
        ASSERT_FALSE(ventana.empty());
        ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 0; }, 15)) << "no menu";
    }

    // The records table fully uncovered (the screen no longer changes), and then the few
    // milliseconds until it listens: what is pressed or clicked before that is dropped
    // with the presses of the game.
    bool espera_records()
    {
        bool vistos = espera_records_descubiertos(x.display, ventana, p, 10);
        espera_ms(300);
        return vistos;
    }
    // A click on the table, again while the table still shows after a while: on a loaded
    // machine a click can come before the table listens.
    bool cierra_records_con_clic(int opcion)
    {
        for (int intento = 0; intento < 4; intento++) {
            haz_clic(x.display);
            if (espera_menu(opcion, 2))
                return true;
            if (!p.muestra_records(foto()))
                return espera_menu(opcion);
        }
        return false;
    }
    // The menu back, the records table gone.
    bool espera_menu(int opcion, double segundos = 5)
    {
        return espera_hasta(
            [&] {
                imagen img = foto();
                return !p.muestra_records(img) && p.seleccion_menu(img) == opcion;
            },
            segundos);
    }

    // The paddle's centre in playfield pixels, read along its middle row; -1 when none.
    int centro_raqueta(const imagen &img) const
    {
        const uint32_t rojo = color_en_pantalla(250, 0, 0);
        int y = p.origen_y + p.escala * 192;
        for (int cx = p.origen_x; cx < p.origen_x + p.escala * 250; cx++)
            if (img.pixel(cx, y) == rojo)
                return (cx - p.origen_x) / p.escala + 20;
        return -1;
    }
    bool raqueta_en(int centro)
    {
        return espera_hasta([&] { return centro_raqueta(foto()) == centro; }, 5);
    }

    void TearDown() override
    {
        if (HasFailure() && !ventana.empty())
            foto().guarda_png(d.fichero("fallo.png"));
    }
};

// Pointing selects, a click chooses, a click closes the records table; the arrows still
// move the selection while the pointer stays where it is.
TEST_F(RatonEnVentana, ElMenuSeApuntaYSeEligeConUnClic)
{
    arranca();
    EXPECT_TRUE(puntero_visible(x.display)) << "no pointer over the menu";
    apunta_opcion(1);
    ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 1; }, 5)) << "pointing";
    pulsa_tecla(x.display, ventana, "Up");
    ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 0; }, 5)) << "the arrow";
    espera_ms(500);
    EXPECT_EQ(p.seleccion_menu(foto()), 0) << "a pointer left alone took the selection back";

    // Between two entries a click chooses nothing.
    apunta(ANCHO / 2, banda / 2);
    haz_clic(x.display);
    espera_ms(700);
    EXPECT_EQ(p.seleccion_menu(foto()), 0);

    apunta_opcion(1, 5);
    ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 1; }, 5));
    haz_clic(x.display);
    ASSERT_TRUE(espera_records()) << "a click on RECORDS";
    EXPECT_TRUE(puntero_visible(x.display));
    ASSERT_TRUE(cierra_records_con_clic(1)) << "a click did not close the records table";
    // The click that closed the table chose nothing on the menu beneath it.
    espera_ms(500);
    EXPECT_EQ(p.seleccion_menu(foto()), 1);

    apunta_opcion(2);
    ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 2; }, 5));
    haz_clic(x.display);
    auto r = juego->espera(10);
    ASSERT_TRUE(r.a_tiempo) << "a click on SALIR did not end the program";
    EXPECT_EQ(r.estado, 0);
    EXPECT_TRUE(en_log("Desinicializando juego...")) << log();
}

// In play the pointer is hidden and the paddle goes where it points, the walls holding it
// when the pointer leaves the field. Name entry takes no click, and the pointer is back.
TEST_F(RatonEnVentana, LaRaquetaSigueAlPunteroOculto)
{
    // One brick below the paddle's row in a corner: the level lasts while the ball flies.
    fs::create_directories(d.fichero("levels"));
    guarda_nivel(d.fichero("levels/mapa00.pcx"), {{5, 49, 49, 39}});
    // Any score beats these: the game ends in name entry.
    guarda_records(d.fichero("quimbelo.rec"), {-1, -2, -3, -4, -5, -6, -7, -8});
    arranca();
    pulsa_tecla(x.display, ventana, "Return");
    ASSERT_TRUE(espera_hasta([&] { return en_log(NIVEL_CARGADO); }, 10));
    ASSERT_TRUE(raqueta_en(125)) << "no paddle at the serve";

    const int fila = p.origen_y + p.escala * 100;
    apunta(columna(60), fila);
    EXPECT_TRUE(raqueta_en(60));
    EXPECT_FALSE(puntero_visible(x.display)) << "the pointer shows over the playfield";
    apunta(columna(190), fila);
    EXPECT_TRUE(raqueta_en(190));
    apunta(ANCHO - 4, fila); // over the scoreboard
    EXPECT_TRUE(raqueta_en(230));
    apunta(0, fila); // left of the field
    EXPECT_TRUE(raqueta_en(20));

    ASSERT_TRUE(termina_partida(x.display, ventana, p));
    ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA + "0"); }, 5)) << log();
    ASSERT_TRUE(espera_records());
    EXPECT_TRUE(puntero_visible(x.display)) << "no pointer after the game";
    haz_clic(x.display);
    espera_ms(500);
    escribe_teclas(x.display, ventana, "Raton");
    pulsa_tecla(x.display, ventana, "Return");
    ASSERT_TRUE(espera_menu(0));
    EXPECT_EQ(lee_records(d.fichero("quimbelo.rec"))[0], std::make_pair(0, std::string("Raton")))
        << "a click ended the name entry";
    pulsa_tecla(x.display, ventana, "Escape");
    EXPECT_EQ(juego->espera(10).estado, 0);
}

// Two games without a touch of the keys: in one the pointer never comes near the window,
// in the other it rests over the field's left side, where it clicked JUGAR. The paddle
// stays in the middle in both and the two traces are the same line for line.
TEST_F(RatonEnVentana, UnPunteroQuietoNoCambiaLaPartida)
{
    // Four bricks along the top: after each the ball comes down past the paddle's row.
    fs::create_directories(d.fichero("levels"));
    guarda_nivel(d.fichero("levels/mapa00.pcx"),
                 {{5, 0, 11, 0}, {6, 12, 24, 0}, {7, 25, 37, 0}, {9, 38, 49, 0}});
    guarda_records(d.fichero("quimbelo.rec"), {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000});
    auto partida = [&](bool con_raton) {
        fs::remove(d.fichero("juego.log"));
        arranca();
        if (con_raton) {
            apunta(columna(27), banda + banda / 2); // on JUGAR, over the field's left side
            ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 0; }, 5));
            haz_clic(x.display);
        } else {
            apunta(ANCHO + 200, ALTO + 100); // beside the window
            pulsa_tecla(x.display, ventana, "Return");
        }
        ASSERT_TRUE(espera_hasta([&] { return en_log(INICIO_PARTIDA); }, 10)) << "no game";
        ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA); }, 60)) << log();
        ASSERT_TRUE(espera_records());
        ASSERT_TRUE(cierra_records(x.display, ventana, p));
        ASSERT_TRUE(espera_menu(0));
        pulsa_tecla(x.display, ventana, "Escape");
        EXPECT_EQ(juego->espera(10).estado, 0);
    };
    partida(false);
    const auto sin_raton = lineas_partida(log());
    ASSERT_FALSE(HasFatalFailure());
    partida(true);
    const auto con_raton = lineas_partida(log());
    EXPECT_GT(cuenta(log(), "colision"), 0);
    EXPECT_EQ(con_raton, sin_raton);
}

} // namespace
