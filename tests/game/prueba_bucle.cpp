// prueba_bucle.cpp -- the game and level loops through the real executable in a real
// window: no level at all, a level finished by the serve, and ESC in the middle of a
// game, read back from the log file of the run.
#include "juego_prueba.h"

#include <allegro.h>

#include <cstdio>
#include <filesystem>

namespace {

// One level file with the given cells set to `valor`.
void guarda_nivel(const std::string &ruta, const std::vector<std::pair<int, int>> &celdas, int valor)
{
    guarda_imagen(ruta, MAPA_ANCHO, MAPA_ALTO, [&](BITMAP *mapa) {
        for (auto [x, y] : celdas)
            putpixel(mapa, x, y, valor);
    });
}

const std::string FIN_PARTIDA = "bucle_juego: se salio del bucle de juego. Puntos: ";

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
    // The lines of the first game, from its start to its final line.
    std::vector<std::string> lineas_partida() const
    {
        std::vector<std::string> r;
        bool dentro = false;
        for (const auto &l : lineas_de(log())) {
            dentro = dentro || l == "bucle_juego: inicializando datos partida";
            if (!dentro)
                continue;
            r.push_back(l);
            if (l.rfind(FIN_PARTIDA, 0) == 0)
                break;
        }
        return r;
    }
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
    static std::vector<std::string> solo(const std::vector<std::string> &v, const std::string &prefijo)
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
    EXPECT_EQ(solo(partida, "elimina_ladrillo"), std::vector<std::string>{"elimina_ladrillo: borrando 25,34 de color 5"});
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
    ASSERT_TRUE(espera_en_log("carga_mapa_ladrillos: mapa obtenido correctamente.")) << log();
    espera_ms(300);
    pulsa_tecla(x.display, ventana, "Escape");
    ASSERT_TRUE(espera_en_log(FIN_PARTIDA, 10)) << log();
    auto partida = lineas_partida();
    EXPECT_FALSE(solo(partida, "recoge_entrada_usuario: el usuario pulso la tecla de escape").empty());
    EXPECT_TRUE(solo(partida, "El nivel").empty()) << "no other level was tried";
    EXPECT_EQ(solo(partida, "carga_mapa_ladrillos: cargando").size(), 1u);
    EXPECT_EQ(solo(partida, "bucle_juego: se salio"), std::vector<std::string>{FIN_PARTIDA + "0"});
    sal_del_programa();
}

// In process: 300 ticks pending at once. The first removes the level's only brick,
// the ball falls out later in the same batch: every tick still runs, the level ends
// before the frame is drawn, and no life is lost.
TEST_F(PruebaJuego, NivelAcabadoYPelotaPerdidaEnElMismoLote)
{
    pon_ladrillos({{9, 10}, {10, 10}, {11, 10}}, 3);
    coloca_pelota(52, 57, 64);
    datos->vidas = 3;
    ticks_juego.store(300);
    juega_nivel(datos);
    EXPECT_TRUE(datos->estado & JUEGO_FIN_NIVEL);
    EXPECT_TRUE(datos->estado & JUEGO_PELOTA_PERDIDA);
    EXPECT_EQ(datos->vidas, 3);
    EXPECT_EQ(datos->puntos, 3);
    EXPECT_GT(datos->pelota_y, px(350)) << "all 300 ticks ran";
    EXPECT_EQ(datos->ticks, 0);
    EXPECT_EQ(ticks_juego.load(), 0);
}

} // namespace
