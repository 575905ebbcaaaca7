// bucle.cpp -- the game and level loops through the real executable in a real window: no
// level at all, a level finished by the serve, ESC in the middle of a game, a whole game
// with no key, F10 held and a close signal in play, read back from the log file of the run.
#include "e2e.h"

#include "juego.h"

#include <allegro.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One level file with the given cells set to `valor`.
void guarda_nivel(const std::string &ruta, const std::vector<std::pair<int, int>> &celdas,
                  int valor)
{
    guarda_imagen(ruta, MAPA_ANCHO, MAPA_ALTO, [&](BITMAP *mapa) {
        for (auto [x, y] : celdas)
            putpixel(mapa, x, y, valor);
    });
}


// The game in a 320 x 200 window, logging to juego.log; ENTER on the menu starts a game.
class BucleDeJuego : public JuegoEnVentana {
protected:
    BucleDeJuego() : JuegoEnVentana(320, 200) {}

    void arranca_y_juega()
    {
        juego = std::make_unique<proceso>(std::vector<std::string>{d.exe(), "-l", "juego.log"},
                                          x.display, d.ruta);
        ventana = busca_ventana(x.display, 15);
        ASSERT_FALSE(ventana.empty()) << "no game window";
        ASSERT_TRUE(espera_hasta([&] { return existe_fichero(d.fichero("juego.log")); }, 10));
        // The menu may still be coming up: press until the game has begun.
        ASSERT_TRUE(espera_hasta(
            [&] {
                if (log().find("bucle_juego: inicializando datos partida") != std::string::npos)
                    return true;
                pulsa_tecla(x.display, ventana, "Return");
                return false;
            },
            15))
            << "ENTER on the menu started no game";
    }
    std::string log() const { return lee_fichero(d.fichero("juego.log")); }
    bool espera_en_log(const std::string &texto, double segundos = 20)
    {
        return espera_hasta([&] { return log().find(texto) != std::string::npos; }, segundos);
    }
    std::vector<std::string> lineas_partida() const { return ::lineas_partida(log()); }
    // ESC closes the records screen once released and pressed again, then leaves the menu.
    void sal_del_programa()
    {
        for (int i = 0; i < 20 && juego->vivo(); i++) {
            pulsa_tecla(x.display, ventana, "Escape");
            espera_ms(250);
        }
        auto r = juego->espera(10);
        EXPECT_TRUE(r.a_tiempo);
        EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
    }
    static std::vector<std::string> niveles_que_faltan(int desde, int hasta)
    {
        std::vector<std::string> v;
        for (int n = desde; n <= hasta; n++)
            v.push_back("El nivel " + std::to_string(n) + " no existe");
        return v;
    }
    static std::vector<std::string> solo(const std::vector<std::string> &v,
                                         const std::string &prefijo)
    {
        std::vector<std::string> r;
        for (const auto &l : v)
            if (l.rfind(prefijo, 0) == 0)
                r.push_back(l);
        return r;
    }
};

TEST_F(BucleDeJuego, SinNingunNivelSeIntentanCincuentaYUnoYLaPartidaAcaba)
{
    arranca_y_juega();
    ASSERT_TRUE(espera_en_log(FIN_PARTIDA)) << log();
    auto partida = lineas_partida();
    EXPECT_EQ(solo(partida, "El nivel"), niveles_que_faltan(1, 51));
    EXPECT_EQ(solo(partida, "bucle_juego: se salio"), std::vector<std::string>{FIN_PARTIDA + "0"});
    sal_del_programa();
}

// The serve's first step touches the brick under the ball: one point and the level is
// over; the rest of the numbers are tried and the game ends.
TEST_F(BucleDeJuego, UnNivelConSuLadrilloEnElSaqueAcabaAlSacar)
{
    std::filesystem::create_directories(d.fichero("levels"));
    guarda_nivel(d.fichero("levels/mapa00.pcx"), {{25, 34}}, 5);
    arranca_y_juega();
    ASSERT_TRUE(espera_en_log(FIN_PARTIDA)) << log();
    auto partida = lineas_partida();
    EXPECT_EQ(solo(partida, "elimina_ladrillo"),
              std::vector<std::string>{"elimina_ladrillo: borrando 25,34 de color 5"});
    EXPECT_EQ(solo(partida, "colision #1").size(), 1u) << "the level ended at the first contact";
    EXPECT_EQ(solo(partida, "El nivel"), niveles_que_faltan(2, 51));
    EXPECT_EQ(solo(partida, "bucle_juego: se salio"), std::vector<std::string>{FIN_PARTIDA + "1"});
    sal_del_programa();
}

TEST_F(BucleDeJuego, EscapeTerminaLaPartida)
{
    std::filesystem::create_directories(d.fichero("levels"));
    guarda_nivel(d.fichero("levels/mapa00.pcx"), {{0, 0}, {1, 0}, {2, 0}}, 3);
    guarda_nivel(d.fichero("levels/mapa01.pcx"), {{0, 0}}, 3);
    arranca_y_juega();
    // Play reads ESC from the key buffer, also pressed while the level was loading.
    ASSERT_TRUE(espera_en_log(NIVEL_CARGADO)) << log();
    // It asks first; the second ESC ends the game.
    ASSERT_TRUE(e2e::termina_partida(x.display, ventana, e2e::pantalla::de_tamano(320, 200)));
    ASSERT_TRUE(espera_en_log(FIN_PARTIDA, 10)) << log();
    auto partida = lineas_partida();
    EXPECT_FALSE(solo(partida, ESCAPE_EN_LOG).empty());
    EXPECT_TRUE(solo(partida, "El nivel").empty()) << "no other level was tried";
    EXPECT_EQ(solo(partida, "carga_mapa_ladrillos: cargando").size(), 1u);
    EXPECT_EQ(solo(partida, "bucle_juego: se salio"), std::vector<std::string>{FIN_PARTIDA + "0"});
    sal_del_programa();
}

// A whole game without a key: three serves, bounces off walls, bricks and the paddle,
// three balls lost. The game is the same whatever the loops do while they wait:
// these are the lines it traced before they slept.
TEST_F(BucleDeJuego, PartidaEnteraSinTeclasTrazaLasMismasLineas)
{
    std::filesystem::create_directories(d.fichero("levels"));
    guarda_imagen(d.fichero("levels/mapa00.pcx"), MAPA_ANCHO, MAPA_ALTO, [](BITMAP *mapa) {
        for (int i = 0; i < MAPA_ANCHO; i++)
            for (int j : {8, 9})
                putpixel(mapa, i, j, 1 + (i / 5) % 7);
        for (int i = 10; i < 40; i++)
            putpixel(mapa, i, 16, 9 + (i / 6) % 3);
    });
    // No place won: ESC closes the table, then leaves.
    guarda_records(d.fichero("quimbelo.rec"), {900, 800, 700, 600, 500, 400, 300, 200});
    arranca_y_juega();
    ASSERT_TRUE(espera_en_log(FIN_PARTIDA, 60)) << log();
    auto partida = lineas_partida();
    // The path of the level file is the test's own.
    for (auto &l : partida)
        if (l.rfind("carga_mapa_ladrillos: cargando '", 0) == 0 &&
            l.find("mapa00.pcx'") != std::string::npos)
            l = "carga_mapa_ladrillos: cargando mapa00.pcx";
    const std::vector<std::string> esperadas = {
        "bucle_juego: inicializando datos partida",
        "carga_mapa_ladrillos: cargando mapa00.pcx",
        NIVEL_CARGADO,
        "colision #1 en 111x84, angulo_col: 32, angulo 71, direccion -11204 -64571",
        "colision #2 en 111x84, movimiento vertical permitido: dx:0 dy:1, nuevo angulo 185",
        "elimina_ladrillo: borrando 22,16 de color 9",
        "elimina_ladrillo: borrando 23,16 de color 9",
        "elimina_ladrillo: borrando 21,16 de color 9",
        "elimina_ladrillo: borrando 20,16 de color 9",
        "elimina_ladrillo: borrando 19,16 de color 9",
        "elimina_ladrillo: borrando 18,16 de color 9",
        "colision #1 en 188x84, angulo_col: 40, angulo 38, direccion 39040 -52639",
        "colision #2 en 188x84, movimiento vertical permitido: dx:1 dy:1, nuevo angulo 218",
        "elimina_ladrillo: borrando 37,16 de color 9",
        "elimina_ladrillo: borrando 38,16 de color 9",
        "elimina_ladrillo: borrando 39,16 de color 9",
        "elimina_ladrillo: borrando 36,16 de color 9",
        "colision #1 en 250x170, angulo_col: 0, angulo 218, direccion 39040 52639",
        "colision #3 en 250x170, movimiento horizontal permitido: dx:-1 dy:1, nuevo angulo -90",
        "colision #1 en 98x49, angulo_col: 56, angulo 73, direccion -14359 -63944",
        "colision #2 en 98x49, movimiento vertical permitido: dx:0 dy:1, nuevo angulo 183",
        "elimina_ladrillo: borrando 19,9 de color 4",
        "elimina_ladrillo: borrando 18,9 de color 4",
        "elimina_ladrillo: borrando 17,9 de color 4",
        "elimina_ladrillo: borrando 16,9 de color 4",
        "elimina_ladrillo: borrando 15,9 de color 4",
        "elimina_ladrillo: borrando 15,8 de color 4",
        "elimina_ladrillo: borrando 16,8 de color 4",
        "elimina_ladrillo: borrando 17,8 de color 4",
        "elimina_ladrillo: borrando 18,8 de color 4",
        "elimina_ladrillo: borrando 19,8 de color 4",
        "colision #1 en 89x82, angulo_col: 120, angulo 183, direccion -14359 63944",
        "colision #3 en 89x82, movimiento horizontal permitido: dx:0 dy:1, nuevo angulo -55",
        "elimina_ladrillo: borrando 17,16 de color 11",
        "elimina_ladrillo: borrando 16,16 de color 11",
        "elimina_ladrillo: borrando 15,16 de color 11",
        "elimina_ladrillo: borrando 14,16 de color 11",
        "elimina_ladrillo: borrando 13,16 de color 11",
        "elimina_ladrillo: borrando 12,16 de color 11",
        "colision #1 en 114x190, angulo_col: 168, angulo -55, direccion 14359 63944",
        "colision #2 en 114x190, movimiento vertical permitido: dx:0 dy:-1, nuevo angulo 311",
        "colision #1 en 139x84, angulo_col: 40, angulo 55, direccion 14359 -63944",
        "colision #2 en 139x84, movimiento vertical permitido: dx:0 dy:1, nuevo angulo 201",
        "elimina_ladrillo: borrando 27,16 de color 10",
        "elimina_ladrillo: borrando 28,16 de color 10",
        "elimina_ladrillo: borrando 29,16 de color 10",
        "elimina_ladrillo: borrando 26,16 de color 10",
        "elimina_ladrillo: borrando 25,16 de color 10",
        "elimina_ladrillo: borrando 24,16 de color 10",
        "bucle_juego: se salio del bucle de juego. Puntos: 32",
    };
    EXPECT_EQ(partida, esperadas);
    sal_del_programa();
}

// F10 held far longer than the auto-repeat delay skips one level; the next press
// skips the next one.
TEST_F(BucleDeJuego, F10SostenidoSaltaUnSoloNivel)
{
    std::filesystem::create_directories(d.fichero("levels"));
    for (const char *f :
         {"levels/mapa00.pcx", "levels/mapa01.pcx", "levels/mapa02.pcx", "levels/mapa03.pcx"})
        guarda_nivel(d.fichero(f), {{0, 0}}, 3);
    arranca_y_juega();
    auto cargados = [&] { return solo(lineas_partida(), NIVEL_CARGADO).size(); };
    ASSERT_TRUE(espera_hasta([&] { return cargados() == 1; }, 10)) << log();
    baja_tecla(x.display, ventana, "F10");
    EXPECT_TRUE(espera_hasta([&] { return cargados() == 2; }, 5)) << "F10 did not skip the level";
    espera_ms(1500);
    suelta_tecla(x.display, ventana, "F10");
    espera_ms(300);
    EXPECT_EQ(cargados(), 2u) << "the held F10 skipped more than one level";
    toca_tecla(x.display, ventana, "F10");
    EXPECT_TRUE(espera_hasta([&] { return cargados() == 3; }, 5)) << "a new press did not skip";
    espera_ms(300);
    EXPECT_EQ(cargados(), 3u);
    EXPECT_TRUE(solo(lineas_partida(), "El nivel").empty());
    sal_del_programa();
}

// SIGTERM in play abandons the game as ESC does, but shows no records screen: the
// program ends at once, with the files written and the table as it was.
TEST_F(BucleDeJuego, SenalEnJuegoAbandonaSinPantallaDeRecords)
{
    std::filesystem::create_directories(d.fichero("levels"));
    guarda_nivel(d.fichero("levels/mapa00.pcx"), {{0, 0}}, 3);
    // Any score would win a place in this table.
    guarda_records(d.fichero("quimbelo.rec"), {500, 400, 300, 200, 100, -1, -2, -3});
    auto antes = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    for (const char *f : {"quimbelo.cfg", "quimbelo.rec"})
        std::filesystem::last_write_time(d.fichero(f), antes);
    arranca_y_juega();
    ASSERT_TRUE(espera_en_log(NIVEL_CARGADO)) << log();
    kill(juego->pid(), SIGTERM);
    auto r = juego->espera(5);
    EXPECT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
    EXPECT_EQ(r.senal, 0);

    auto lineas = lineas_de(log());
    auto despues_de = [&](const std::string &a, const std::string &b) {
        auto ia = std::find(lineas.begin(), lineas.end(), a);
        return ia != lineas.end() && std::find(ia, lineas.end(), b) != lineas.end();
    };
    EXPECT_TRUE(despues_de(FIN_PARTIDA + "0", "Desinicializando juego...")) << log();
    EXPECT_TRUE(
        despues_de("Desinicializando juego...", "Cerrando programa por muerte natural en main()"));
    for (const char *f : {"quimbelo.cfg", "quimbelo.rec"})
        EXPECT_GT(std::filesystem::last_write_time(d.fichero(f)), antes) << f << " was not written";
    std::string records = lee_fichero(d.fichero("quimbelo.rec"));
    EXPECT_NE(records.find("score6 = -1"), std::string::npos) << records;
    EXPECT_NE(records.find("name6 = Jugador 6"), std::string::npos) << records;
}

} // namespace
