// nombres.cpp -- the end of a lost game and name entry as a Spanish-speaking player meets
// them: the game-over message, the help line, accented letters and spaces typed with
// real keys, the name in the records file and on the screen of the next start.
#include "e2e.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

constexpr int ANCHO = 640, ALTO = 480;

// Full-width rows just above the serve: each serve bounces straight back down past a
// paddle held aside, so the game ends in a few seconds; a brick far up keeps the level on.
void prepara_nivel_rapido(const std::string &dir)
{
    fs::create_directories(dir + "/levels");
    guarda_nivel(dir + "/levels/mapa00.pcx", {{1, 0, 49, 32}, {1, 0, 49, 30}, {1, 0, 49, 28},
                                              {2, 25, 25, 0}});
}

class NombreEnVentana : public EnVentana {
protected:
    NombreEnVentana() : EnVentana(ANCHO, ALTO) {}
    const pantalla p = pantalla::de_tamano(ANCHO, ALTO);

    bool muestra_caja(const imagen &img, int slot) const
    {
        return p.cursor_de_nombre(img, slot) >= 0;
    }
    bool nombre_en_fila(int slot, const std::string &nombre)
    {
        return espera_hasta([&] { return p.nombre_en_fila(foto(), slot, nombre); }, 5);
    }

    // "FIN DE LA PARTIDA" in yellow across the playfield's middle.
    bool muestra_fin_de_partida(const imagen &img) const
    {
        const uint32_t amarillo = color_en_pantalla(255, 255, 0);
        int n = 0;
        for (int y = p.origen_y + p.escala * 70; y < p.origen_y + p.escala * 94; y++)
            for (int x0 = p.origen_x + p.escala * 20; x0 < p.origen_x + p.escala * 230; x0++)
                n += img.pixel(x0, y) == amarillo;
        return n > 300;
    }

    void arranca()
    {
        juego = std::make_unique<proceso>(std::vector<std::string>{d.exe()}, x.display, d.ruta);
        ventana = ventana_de_tamano(x.display, ANCHO, ALTO);
        ASSERT_FALSE(ventana.empty());
        ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 0; }, 15)) << "no menu";
    }

    // Plays a game that is lost at once; the slot whose name box opened, -1 for none.
    int pierde_partida()
    {
        pulsa("Return");
        baja_tecla(x.display, ventana, "Left");
        int slot = -1;
        bool fin_visto = false;
        espera_hasta(
            [&] {
                imagen img = foto();
                fin_visto = fin_visto || muestra_fin_de_partida(img);
                for (int i = 0; i < 8 && slot < 0 && p.muestra_records(img); i++)
                    if (muestra_caja(img, i))
                        slot = i;
                return slot >= 0;
            },
            60);
        suelta_tecla(x.display, ventana, "Left");
        EXPECT_TRUE(fin_visto) << "the last ball lost, and no FIN DE LA PARTIDA before the records";
        return slot >= 0 && espera_entrada_de_nombre(x.display, ventana, p, slot) ? slot : -1;
    }


    void TearDown() override
    {
        if (HasFailure() && !ventana.empty())
            foto().guarda_png(d.fichero("fallo.png"));
    }
};

// Each name typed as a player would: xdotool types the accented letters by their keysyms
// (ntilde, eacute…); an upper-case one comes with SHIFT held, as on a Spanish keyboard.
TEST_F(NombreEnVentana, NombresEspanolesYEspaciosVuelvenComoSeEscribieron)
{
    prepara_nivel_rapido(d.ruta);
    struct accion {
        std::string texto; // typed as text
        std::string tecla; // or one key
    };
    struct caso {
        const char *nombre;
        std::vector<accion> acciones;
        std::string mostrado; // in the box before ENTER, from the name's first cell
        std::string guardado;
    } casos[] = {
        {"acentos", {{"Begoña José", ""}}, "Begoña José", "Begoña José"},
        {"mayusculas y borrado",
         {{"", "shift+ntilde"}, {"andú", ""}, {"", "BackSpace"}, {"u", ""}},
         "Ñandu", "Ñandu"},
        // Leading spaces never enter; trailing ones are gone once ENTER takes the name.
        {"espacios", {{"   Ana María  ", ""}}, "Ana María", "Ana María"},
    };
    for (const caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        fs::remove(d.fichero("quimbelo.rec"));
        // No negative score: the records view from the menu must not take a 0 in.
        guarda_records(d.fichero("quimbelo.rec"), {500, 400, 300, 200, 100, 60, 40, 20});
        arranca();
        int slot = pierde_partida();
        ASSERT_GE(slot, 0) << "no name entry after the game";
        // The help line sits between the last row and the lower title.
        const uint32_t blanco = color_en_pantalla(255, 255, 255);
        const int bajo_filas = p.fila_record(7) + 8 * p.aumento_records();
        EXPECT_TRUE(busca_texto(foto(), "Escribe tu nombre y pulsa ENTER", blanco, 0, bajo_filas,
                                ANCHO, (55 * ALTO) / 64 - bajo_filas, p.aumento_records()));
        // Spaces alone are no name: ENTER leaves the entry open.
        escribe_teclas(x.display, ventana, "  ");
        pulsa("Return");
        // The entry still open after that ENTER: the box, then the first letter typed in it.
        ASSERT_TRUE(escribe_nombre(x.display, ventana, p, slot, "x", "x"))
            << "ENTER took an empty name";
        pulsa("BackSpace");
        ASSERT_TRUE(espera_hasta([&] { return p.cursor_de_nombre(foto(), slot) >= 0 &&
                                              !p.nombre_en_fila(foto(), slot, "x"); }, 5));
        for (const accion &a : c.acciones) {
            if (a.tecla.empty())
                escribe_teclas(x.display, ventana, a.texto);
            else
                teclea(x.display, ventana, a.tecla);
        }
        EXPECT_TRUE(nombre_en_fila(slot, c.mostrado));
        // Name entry takes the key press; a held ENTER would start a game on the menu.
        pulsa_tecla(x.display, ventana, "Return", 0);
        ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 0; }, 10));
        ASSERT_EQ(sal(), 0);
        auto tabla = lee_records(d.fichero("quimbelo.rec"));
        EXPECT_EQ(tabla[slot].second, c.guardado);
        EXPECT_NE(lee_fichero(d.fichero("quimbelo.rec")).find("= " + c.guardado + "\n"),
                  std::string::npos)
            << "not stored as typed, in UTF-8";

        // The next start shows the name exactly as it was shown while typed.
        arranca();
        pulsa("Down");
        ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 1; }, 5));
        pulsa("Return");
        ASSERT_TRUE(espera_hasta([&] { return p.muestra_records(foto()); }, 10));
        EXPECT_TRUE(nombre_en_fila(slot, c.guardado));
        // SPACE closes the table once it is fully uncovered and the ENTER let go.
        ASSERT_TRUE(cierra_records(x.display, ventana, p));
        ASSERT_EQ(sal(), 0);
    }
}

// The records screen shows the place won: after ENTER the new row stands on its band for
// two seconds before the menu, or until a key, which then reaches nothing on the menu. A
// second record in the run offers the first one's name selected: the first letter typed
// replaces it. Two games lost at once beat a table of negative scores.
TEST_F(NombreEnVentana, ElPuestoSeVeYElNombreOfrecidoLoReemplazaLaPrimeraLetra)
{
    prepara_nivel_rapido(d.ruta);
    guarda_records(d.fichero("quimbelo.rec"), {-10, -20, -30, -40, -50, -60, -70, -80});
    arranca();
    const int k = p.aumento_records();
    const uint32_t amarillo = color_en_pantalla(255, 255, 0);
    auto banda = [&](const imagen &img, int slot) {
        return img.pixel(ANCHO / 2 - 147 * k, p.fila_record(slot) - 2 * k) == amarillo;
    };
    auto seleccionado = [&](const imagen &img, int slot) {
        return img.pixel(ANCHO / 2 - 48 * k, p.fila_record(slot) - k) ==
               color_en_pantalla(0, 64, 192);
    };

    // ---- The first record of the run: nothing offered, the band for two seconds.
    const int primero = pierde_partida();
    ASSERT_GE(primero, 0) << "no name entry after the game";
    ASSERT_TRUE(escribe_nombre(x.display, ventana, p, primero, "ANA", "ANA"));
    EXPECT_FALSE(seleccionado(foto(), primero));
    pulsa_tecla(x.display, ventana, "Return", 0);
    const auto enter = std::chrono::steady_clock::now();
    ASSERT_TRUE(espera_hasta([&] { return banda(foto(), primero); }, 1))
        << "no band on the new row";
    foto().guarda_png(d.fichero("puesto.png"));
    std::this_thread::sleep_until(enter + std::chrono::milliseconds(1200));
    imagen aun = foto();
    EXPECT_TRUE(banda(aun, primero) && p.seleccion_menu(aun) < 0)
        << "the band went before its time";
    ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 0; }, 5)) << "no menu";

    // ---- The second: "ANA" offered selected, replaced by the first letter; a key ends
    // the band at once and moves nothing on the menu.
    const int segundo = pierde_partida();
    ASSERT_GE(segundo, 0) << "no name entry after the second game";
    imagen ofrecido = foto();
    ofrecido.guarda_png(d.fichero("ofrecido.png"));
    EXPECT_TRUE(p.nombre_en_fila(ofrecido, segundo, "ANA"));
    EXPECT_TRUE(seleccionado(ofrecido, segundo)) << "the name offered is not shown selected";
    escribe_teclas(x.display, ventana, "B");
    ASSERT_TRUE(espera_hasta([&] { return !seleccionado(foto(), segundo); }, 5));
    EXPECT_TRUE(espera_hasta([&] { return p.nombre_en_fila(foto(), segundo, "B") &&
                                          !p.nombre_en_fila(foto(), segundo, "ANAB"); }, 5));
    pulsa_tecla(x.display, ventana, "Return", 0);
    ASSERT_TRUE(espera_hasta([&] { return banda(foto(), segundo); }, 1))
        << "no band on the new row";
    const auto down = std::chrono::steady_clock::now();
    pulsa("Down");
    ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) >= 0; }, 5)) << "no menu";
    EXPECT_LT(std::chrono::steady_clock::now() - down, std::chrono::milliseconds(1500))
        << "the key did not end the band";
    EXPECT_EQ(p.seleccion_menu(foto()), 0) << "the key that ended the band moved the menu";
    ASSERT_EQ(sal(), 0);
    auto tabla = lee_records(d.fichero("quimbelo.rec"));
    EXPECT_EQ(tabla[segundo].second, "B");
    EXPECT_EQ(tabla[primero == segundo ? primero + 1 : primero].second, "ANA");
}

} // namespace
