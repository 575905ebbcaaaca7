// menu.cpp -- the menu and the records screen as a player meets them, in a real window.
#include "e2e.h"

#include <allegro.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int ANCHO = 640;
constexpr int ALTO = 480;

const e2e::pantalla P = e2e::pantalla::de_tamano(ANCHO, ALTO);

int seleccion_menu(const imagen &img) { return P.seleccion_menu(img); }
bool muestra_tabla(const imagen &img) { return P.muestra_records(img); }

// One level: full-width rows of bricks just above the serve position, one per
// ball, so that each serve bounces straight back down past a paddle held aside;
// a brick far up keeps the level from ending.
void guarda_nivel_rapido(const std::string &ruta)
{
    guarda_imagen(ruta, 50, 40, [](BITMAP *mapa) {
        for (int fila : {32, 30, 28})
            hline(mapa, 0, fila, 49, 1);
        putpixel(mapa, 25, 0, 2);
    });
}

class MenuEnVentana : public e2e::EnVentana {
protected:
    MenuEnVentana() : EnVentana(ANCHO, ALTO) {}

    void pon_records(const std::array<int, 8> &puntos)
    {
        guarda_records(d.fichero("quimbelo.rec"), puntos);
    }

    // Starts the game and waits for its menu.
    void arranca()
    {
        juego = std::make_unique<proceso>(std::vector<std::string>{d.exe()}, x.display, d.ruta);
        ventana = busca_ventana(x.display, 15);
        ASSERT_FALSE(ventana.empty()) << "no game window";
        ASSERT_TRUE(espera_seleccion(0)) << "no menu with the first entry selected";
    }

    imagen pantalla() { return captura(x.display, ventana); }
    bool espera_seleccion(int k, double s = 10)
    {
        return espera_hasta([&] { return seleccion_menu(pantalla()) == k; }, s);
    }
    bool espera_tabla(double s = 10)
    {
        return espera_hasta([&] { return muestra_tabla(pantalla()); }, s);
    }
    void toca(const std::string &tecla, int veces = 1)
    {
        toca_tecla(x.display, ventana, tecla, veces);
    }

    // Both files dated long ago, so that a write at the end of the run shows.
    void envejece_ficheros()
    {
        auto antes = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
        for (const char *f : {"quimbelo.cfg", "quimbelo.rec"})
            std::filesystem::last_write_time(d.fichero(f), antes);
        envejecidos_ = std::filesystem::last_write_time(d.fichero("quimbelo.cfg"));
    }
    bool escrito(const char *f) const
    {
        return std::filesystem::last_write_time(d.fichero(f)) > envejecidos_;
    }

    // The run ended by itself, soon, through its normal shutdown.
    void espera_fin_normal()
    {
        auto r = juego->espera(5);
        EXPECT_TRUE(r.a_tiempo);
        EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
        EXPECT_EQ(r.senal, 0);
        EXPECT_TRUE(escrito("quimbelo.cfg"));
        EXPECT_TRUE(escrito("quimbelo.rec"));
        EXPECT_EQ(
            std::atoi(valor_de(lee_fichero(d.fichero("quimbelo.cfg")), "ancho_pantalla").c_str()),
            ANCHO);
    }
    static std::string valor_de(const std::string &texto, const std::string &clave)
    {
        std::istringstream f(texto);
        std::string linea;
        while (std::getline(f, linea))
            if (linea.rfind(clave, 0) == 0 && linea.find('=') != std::string::npos)
                return linea.substr(linea.find('=') + 1);
        return "";
    }

    std::filesystem::file_time_type envejecidos_;

    // Leaves through the menu with ESC and returns the exit status.
    int sal_con_escape()
    {
        pulsa("Escape");
        auto r = juego->espera(15);
        EXPECT_TRUE(r.a_tiempo);
        return r.estado;
    }
};

TEST_F(MenuEnVentana, ColoresInicialesYVueltaEnAmbosSentidos)
{
    arranca();
    struct paso {
        const char *tecla;
        int seleccion;
    } pasos[] = {{"Up", 2}, {"Up", 1}, {"Down", 2}, {"Down", 0}, {"Down", 1}};
    for (const paso &p : pasos) {
        SCOPED_TRACE(p.tecla);
        pulsa(p.tecla);
        ASSERT_TRUE(espera_seleccion(p.seleccion));
    }
    // Both arrows tapped in the same instant, read in one pass, cancel out: the Down
    // after them moves on from where the selection stood.
    toca_a_la_vez(x.display, ventana, {"Up", "Down"});
    toca("Down");
    EXPECT_TRUE(espera_seleccion(2)) << "the two arrows together moved the selection";
    EXPECT_EQ(sal_con_escape(), 0);
}

TEST_F(MenuEnVentana, SalirEscYF10TerminanConEstadoCero)
{
    struct caso {
        std::vector<std::string> teclas;
    } casos[] = {{{"Up", "Return"}}, {{"Escape"}}, {{"F10"}}};
    for (const caso &c : casos) {
        SCOPED_TRACE(c.teclas.back());
        arranca();
        for (const auto &t : c.teclas)
            pulsa(t);
        auto r = juego->espera(15);
        EXPECT_TRUE(r.a_tiempo);
        EXPECT_EQ(r.estado, 0);
        EXPECT_EQ(r.senal, 0);
    }
}

// Down and ENTER in the same pass open the records; the ENTER still held then does
// not close the screen, nor does its release; a new SPACE does.
TEST_F(MenuEnVentana, AbajoYEnterAbrenRecordsQueIgnoranLaTeclaRetenida)
{
    arranca();
    baja_tecla(x.display, ventana, "Down");
    baja_tecla(x.display, ventana, "Return");
    espera_ms(150);
    suelta_tecla(x.display, ventana, "Down");
    ASSERT_TRUE(espera_tabla()) << "no records screen";
    espera_ms(700);
    EXPECT_TRUE(muestra_tabla(pantalla()));
    suelta_tecla(x.display, ventana, "Return");
    espera_ms(500);
    EXPECT_TRUE(muestra_tabla(pantalla())) << "the release closed the screen";
    EXPECT_LT(P.cursor_de_nombre(pantalla(), 7), 0) << "0 won a place";

    pulsa("space");
    EXPECT_TRUE(espera_seleccion(1)) << "no menu after SPACE, or the selection moved";
    EXPECT_EQ(sal_con_escape(), 0);
}

// The table opened from the menu takes no score, even where a 0 would beat the stored
// ones: no name entry opens, ESC closes it, and the file keeps every entry it held.
TEST_F(MenuEnVentana, RecordsDesdeElMenuNoTomanPuntosAunqueLaTablaSeaNegativa)
{
    pon_records({50, 40, 30, 20, 10, -1, -5, -10});
    arranca();
    pulsa("Down");
    ASSERT_TRUE(espera_seleccion(1));
    pulsa("Return");
    ASSERT_TRUE(e2e::espera_records_descubiertos(x.display, ventana, P)) << "no records screen";
    const imagen img = pantalla();
    for (int fila = 0; fila < 8; fila++)
        EXPECT_LT(P.cursor_de_nombre(img, fila), 0) << "name entry in row " << fila;
    pulsa("Escape");
    EXPECT_TRUE(espera_seleccion(1)) << "ESC did not close the table";
    EXPECT_EQ(sal_con_escape(), 0);
    std::vector<int> guardados;
    for (const auto &[puntos, nombre] : e2e::lee_records(d.fichero("quimbelo.rec")))
        guardados.push_back(puntos);
    EXPECT_EQ(guardados, (std::vector<int>{50, 40, 30, 20, 10, -1, -5, -10}));
}

// A lost game: its score enters a table of low and negative scores, the name is
// typed and corrected, and the file holds it once the program has ended.
TEST_F(MenuEnVentana, FinDePartidaConNombreGuardadoEnElFichero)
{
    const std::array<int, 8> inicial = {500, 400, 300, 200, 100, 0, -5, -10};
    pon_records(inicial);
    std::filesystem::create_directories(d.fichero("levels"));
    guarda_nivel_rapido(d.fichero("levels/mapa00.pcx"));
    arranca();

    pulsa("Return");
    baja_tecla(x.display, ventana, "Left"); // keep the paddle away from the ball
    bool caja = false;
    int posicion = -1;
    espera_hasta(
        [&] {
            imagen img = pantalla();
            for (int i = 0; i < 8 && !caja; i++)
                if (P.cursor_de_nombre(img, i) >= 0) {
                    caja = true;
                    posicion = i;
                }
            return caja;
        },
        40);
    suelta_tecla(x.display, ventana, "Left");
    ASSERT_TRUE(caja) << "no name entry after the game";

    ASSERT_TRUE(e2e::escribe_nombre(x.display, ventana, P, posicion, "Zq ab", "Zq ab"));
    pulsa("BackSpace");
    pulsa("Return");
    ASSERT_TRUE(espera_seleccion(0)) << "no menu after the name, or JUGAR not selected";
    ASSERT_EQ(sal_con_escape(), 0);

    auto tabla = e2e::lee_records(d.fichero("quimbelo.rec"));
    EXPECT_EQ(tabla[posicion].second, "Zq a");
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        if (i == posicion)
            continue;
        // Everything below the new record moved down one place; the last is gone.
        int origen = i < posicion ? i : i - 1;
        EXPECT_EQ(tabla[i].first, inicial[origen]);
        EXPECT_EQ(tabla[i].second, "Jugador " + std::to_string(origen + 1));
    }
    EXPECT_GT(tabla[posicion].first, inicial[posicion]);
    if (posicion > 0) {
        EXPECT_LE(tabla[posicion].first, inicial[posicion - 1]);
    }
}

// Presses come from the key buffer: taps with no time held all count, also several in
// a row, a held arrow moves once however long it is held (past the auto-repeat delay),
// and Up pressed while Down is held moves up.
TEST_F(MenuEnVentana, ToquesSinDuracionYTeclasSostenidas)
{
    arranca();
    toca("Down");
    ASSERT_TRUE(espera_seleccion(1)) << "a tap with no time held was missed";
    toca("Down", 2);
    ASSERT_TRUE(espera_seleccion(0));
    toca("Up", 4);
    ASSERT_TRUE(espera_seleccion(2));

    baja_tecla(x.display, ventana, "Down");
    ASSERT_TRUE(espera_seleccion(0));
    espera_ms(1500);
    EXPECT_EQ(seleccion_menu(pantalla()), 0) << "the held arrow moved more than once";
    toca("Up");
    EXPECT_TRUE(espera_seleccion(2)) << "Up while Down is held";
    espera_ms(300);
    suelta_tecla(x.display, ventana, "Down");
    espera_ms(300);
    EXPECT_EQ(seleccion_menu(pantalla()), 2);
    EXPECT_EQ(sal_con_escape(), 0);
}

// ESC closes the records table and does nothing more: the menu stays up.
TEST_F(MenuEnVentana, EscCierraLaTablaUnaSolaVez)
{
    arranca();
    toca("Down");
    ASSERT_TRUE(espera_seleccion(1));
    toca("Return");
    // Presses made before it is fully uncovered are dropped.
    ASSERT_TRUE(e2e::espera_records_descubiertos(x.display, ventana, P));
    toca("Escape");
    ASSERT_TRUE(espera_seleccion(1)) << "ESC did not close the table";
    espera_ms(500);
    EXPECT_TRUE(juego->vivo()) << "the ESC that closed the table also left the menu";
    EXPECT_EQ(sal_con_escape(), 0);
}

// The window's close button and the signals of a logout or a Ctrl-C leave the menu as
// SALIR does: the run ends through its shutdown, which writes both files. Signals that
// keep coming during the shutdown change nothing.
TEST_F(MenuEnVentana, BotonDeCierreYSenalesTerminanComoSalir)
{
    struct caso {
        const char *nombre;
        int senal; // 0: the close button
        int veces;
    } casos[] = {{"close button", 0, 1},
                 {"SIGTERM", SIGTERM, 1},
                 {"SIGHUP", SIGHUP, 1},
                 {"SIGINT", SIGINT, 1},
                 {"SIGTERM every 2 ms", SIGTERM, 300}};
    for (const caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        pon_records({500, 400, 300, 200, 100, 50, 20, 10});
        envejece_ficheros();
        arranca();
        toca("Down");
        ASSERT_TRUE(espera_seleccion(1));
        if (c.senal)
            for (int i = 0; i < c.veces && juego->vivo(); i++) {
                kill(juego->pid(), c.senal);
                espera_ms(2);
            }
        else
            ASSERT_TRUE(pide_cierre_ventana(x.display, ventana));
        espera_fin_normal();
        EXPECT_EQ(e2e::lee_records(d.fichero("quimbelo.rec"))[7],
                  (std::pair<int, std::string>{10, "Jugador 8"}));
    }
}

// SIGTERM on the records table closes it as ESC does; in name entry it ends the entry,
// and the record keeps the name typed so far.
TEST_F(MenuEnVentana, SenalEnLaTablaYEnElNombreTerminanLaEntrada)
{
    // The records view from the menu.
    pon_records({500, 400, 300, 200, 100, 50, 20, 10});
    envejece_ficheros();
    arranca();
    toca("Down");
    ASSERT_TRUE(espera_seleccion(1));
    toca("Return");
    ASSERT_TRUE(espera_tabla());
    kill(juego->pid(), SIGTERM);
    espera_fin_normal();

    // A game with no level at all scores 0, which beats the negative scores.
    pon_records({500, 400, 300, 200, 100, -1, -2, -3});
    envejece_ficheros();
    arranca();
    toca("Return");
    // The name typed is in the box when the signal comes.
    ASSERT_TRUE(e2e::escribe_nombre(x.display, ventana, P, 5, "Zq", "Zq")) << "no name entry";
    kill(juego->pid(), SIGTERM);
    espera_fin_normal();
    auto tabla = e2e::lee_records(d.fichero("quimbelo.rec"));
    // The record keeps the name typed so far (tests/e2e/guardados.cpp has the other cases).
    EXPECT_EQ(tabla[5], (std::pair<int, std::string>{0, "Zq"}));
    EXPECT_EQ(tabla[6], (std::pair<int, std::string>{-1, "Jugador 6"}));
}

} // namespace
