// toques.cpp -- no tap is ever missed or taken twice: 500 taps with no time held, at random
// intervals, on the menu and in play, through the real executable in a real window.
#include "e2e.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

constexpr int ANCHO = 640, ALTO = 480;
constexpr int TOQUES = 500;

// The paddle as the game moves it: one step of a tick with an arrow held, kept inside
// the playfield, drawn from its centre rounded to the nearest pixel.
struct raqueta {
    int32_t x = 125 << 16; // 16.16
    void paso(int sentido)
    {
        x = std::clamp(x + sentido * 127 * 1032, 20 << 16, 230 << 16);
    }
    int izquierda() const { return (x >> 16) + ((x >> 15) & 1) - 20; }
};

class ToquesEnVentana : public EnVentana {
protected:
    ToquesEnVentana() : EnVentana(ANCHO, ALTO) {}
    const pantalla p = pantalla::de_tamano(ANCHO, ALTO);
    std::mt19937 azar{21};
    int toques = 0; // taps sent and checked so far


    // The paddle's left edge in playfield pixels, read on its middle row; -1 if not shown.
    int raqueta_en_pantalla(const imagen &img) const
    {
        const uint32_t rojo = color_en_pantalla(250, 0, 0);
        const int y = p.origen_y + p.escala * 192;
        for (int i = 0; i < 250; i++)
            if (img.pixel(p.origen_x + p.escala * i, y) == rojo)
                return i;
        return -1;
    }

    // A burst of one to four taps of the keys, 0 to 40 ms apart; `hechas` gets each key.
    std::vector<toque> rafaga(const std::vector<std::string> &teclas,
                              std::vector<std::string> *hechas)
    {
        std::vector<toque> r;
        const int n = std::uniform_int_distribution<>(1, 4)(azar);
        for (int i = 0; i < n; i++) {
            const std::string &t =
                teclas[std::uniform_int_distribution<size_t>(0, teclas.size() - 1)(azar)];
            r.push_back({t, std::uniform_int_distribution<>(0, 40)(azar)});
            hechas->push_back(t);
        }
        return r;
    }
    std::string describe(const std::vector<std::string> &teclas) const
    {
        std::ostringstream s;
        s << "after tap " << toques << ":";
        for (const auto &t : teclas)
            s << " " << t;
        return s.str();
    }

    // Bursts of Up and Down: after each, the entry they lead to, and no other, is shown.
    void toca_en_el_menu(int *opcion, int rafagas)
    {
        for (int r = 0; r < rafagas; r++) {
            std::vector<std::string> hechas;
            toca_en_serie(x.display, ventana, rafaga({"Up", "Down"}, &hechas));
            for (const auto &t : hechas)
                *opcion = (*opcion + (t == "Up" ? 2 : 1)) % 3;
            toques += hechas.size();
            ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == *opcion; }, 5))
                << describe(hechas) << ": entry " << *opcion << " expected, shown "
                << p.seleccion_menu(foto());
        }
    }

    // Bursts of Left and Right in a game just started, while the ball is still far up:
    // each tap moves the paddle exactly one tick's step.
    void toca_en_la_partida(int rafagas)
    {
        raqueta esperada;
        ASSERT_TRUE(
            espera_hasta([&] { return raqueta_en_pantalla(foto()) == esperada.izquierda(); }, 5))
            << "no paddle at the serve";
        for (int r = 0; r < rafagas; r++) {
            std::vector<std::string> hechas;
            toca_en_serie(x.display, ventana, rafaga({"Left", "Right"}, &hechas));
            for (const auto &t : hechas)
                esperada.paso(t == "Left" ? -1 : 1);
            toques += hechas.size();
            ASSERT_TRUE(espera_hasta(
                [&] { return raqueta_en_pantalla(foto()) == esperada.izquierda(); }, 3))
                << describe(hechas) << ": paddle at " << esperada.izquierda()
                << " expected, shown at " << raqueta_en_pantalla(foto());
        }
    }

    // A tap of ESC asks, a second one ends the game, logged once.
    void sal_de_la_partida(int escapes)
    {
        toca_en_serie(x.display, ventana, {{"Escape", 0}});
        ASSERT_TRUE(espera_hasta([&] { return p.muestra_pregunta_terminar(foto()); }, 10))
            << "after tap " << toques << ": ESC asked nothing";
        EXPECT_EQ(cuenta(log(), ESCAPE_EN_LOG), escapes - 1) << "the first ESC ended the game";
        toca_en_serie(x.display, ventana, {{"Escape", 0}});
        toques++;
        ASSERT_TRUE(espera_hasta([&] { return p.muestra_records(foto()); }, 10))
            << "after tap " << toques << ": ESC did not end the game";
        EXPECT_EQ(cuenta(log(), ESCAPE_EN_LOG), escapes) << "after tap " << toques;
    }

    // The table drops the presses made before it is uncovered: ESC until it closes (not
    // counted).
    void cierra_records()
    {
        ASSERT_TRUE(espera_records_descubiertos(x.display, ventana, p));
        for (int intento = 0; intento < 10; intento++) {
            toca_en_serie(x.display, ventana, {{"Escape", 0}});
            if (espera_hasta([&] { return p.seleccion_menu(foto()) >= 0; }, 2))
                return;
        }
        FAIL() << "the records table did not close";
    }

    void TearDown() override
    {
        if (HasFailure() && !ventana.empty())
            foto().guarda_png(d.fichero("fallo.png"));
    }
};

// Taps with no time held at all, in bursts at random intervals: Up and Down on the menu,
// Left and Right in play, ESC to leave each game and at last the menu. Every one is
// counted exactly once: the menu shows the entry they lead to, the paddle stands where
// they took it, and each ESC ends the game with its one log line.
TEST_F(ToquesEnVentana, QuinientosToquesSinDuracionCuentanUnaVezCadaUno)
{
    fs::create_directories(d.fichero("levels"));
    // One brick in a top corner: the ball flies a few seconds before it could come back.
    guarda_nivel(d.fichero("levels/mapa00.pcx"), {{5, 0, 0, 0}});
    guarda_records(d.fichero("quimbelo.rec"), {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000});
    juego = std::make_unique<proceso>(std::vector<std::string>{d.exe(), "-l", "juego.log"},
                                      x.display, d.ruta);
    ventana = ventana_de_tamano(x.display, ANCHO, ALTO);
    ASSERT_FALSE(ventana.empty());
    int opcion = 0, partidas = 0;
    ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 0; }, 15)) << "no menu";

    while (toques < TOQUES) {
        ASSERT_NO_FATAL_FAILURE(toca_en_el_menu(&opcion, 4));
        // Back to JUGAR with taps too, then ENTER.
        while (opcion != 0) {
            toca_en_serie(x.display, ventana, {{"Up", 0}});
            toques++;
            opcion = (opcion + 2) % 3;
            ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == opcion; }, 5))
                << "after tap " << toques;
        }
        toca_en_serie(x.display, ventana, {{"Return", 0}});
        partidas++;
        ASSERT_TRUE(espera_hasta([&] { return cuenta(log(), NIVEL_CARGADO) == partidas; }, 10))
            << "ENTER started no game";
        ASSERT_NO_FATAL_FAILURE(toca_en_la_partida(3));
        ASSERT_NO_FATAL_FAILURE(sal_de_la_partida(partidas));
        ASSERT_NO_FATAL_FAILURE(cierra_records());
        ASSERT_EQ(p.seleccion_menu(foto()), 0);
    }
    toca_en_serie(x.display, ventana, {{"Escape", 0}});
    toques++;
    const resultado_proceso r = juego->espera(10);
    EXPECT_EQ(r.estado, 0) << "ESC on the menu did not end the program";
    EXPECT_EQ(cuenta(log(), ESCAPE_EN_LOG), partidas + 1);
    RecordProperty("toques", toques);
}

} // namespace
