// prueba_jugador_automatico.cpp -- every shipped level can be cleared: the headless
// player plays each from its serve with three lives and prints the level report.
#include "juego_prueba.h"
#include "jugador_automatico.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// Half an hour of play per level at 100 ticks a second.
constexpr int32_t LIMITE_NIVEL = 180000;

std::vector<std::string> niveles_instalados()
{
    std::vector<std::string> v;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(QUIMBELO_NIVELES, ec)) {
        std::string nombre = e.path().filename().string();
        if (nombre.rfind("mapa", 0) == 0 && e.path().extension() == ".pcx")
            v.push_back(e.path().string());
    }
    std::sort(v.begin(), v.end());
    return v;
}

int celdas_con_ladrillo(BITMAP *mapa)
{
    int n = 0;
    for (int y = 0; y < MAPA_ALTO; y++)
        for (int x = 0; x < MAPA_ANCHO; x++)
            n += getpixel(mapa, x, y) != 0;
    return n;
}

TEST_F(PruebaJuego, CadaNivelInstaladoSePuedeSuperar)
{
    auto niveles = niveles_instalados();
    ASSERT_FALSE(niveles.empty()) << "no level in " << QUIMBELO_NIVELES;
    printf("%-12s %7s %8s %7s %6s %s\n", "nivel", "celdas", "superado", "ticks", "vidas", "tiempo");
    int32_t total = 0;
    for (const auto &ruta : niveles) {
        BITMAP *mapa = carga_mapa_ladrillos(ruta.c_str());
        ASSERT_NE(mapa, nullptr) << ruta;
        std::string nombre = std::filesystem::path(ruta).filename().string();
        int celdas = celdas_con_ladrillo(mapa);
        resultado_nivel r = juega_nivel_automatico(datos, mapa, LIMITE_NIVEL);
        destroy_bitmap(mapa);
        total += r.ticks;
        printf("%-12s %7d %8s %7d %6d %3d:%02d\n", nombre.c_str(), celdas, r.superado ? "si" : "no",
               r.ticks, r.vidas, r.ticks / 6000, r.ticks / 100 % 60);
        EXPECT_FALSE(r.escapada) << nombre << ": the ball left the field after " << r.ticks << " ticks";
        EXPECT_TRUE(r.superado) << nombre << " was not cleared: " << r.puntos << " of " << celdas
                                << " cells in " << r.ticks << " ticks";
        if (r.superado) {
            EXPECT_EQ(r.puntos, celdas) << nombre << ": a cleared level scores every cell";
        }
    }
    printf("%-12s %7s %8s %7d\n", "total", "", "", total);
    fflush(stdout);
    EXPECT_TRUE(mensajes_cola().empty());
}

// At the bound on the speed, far beyond any a game reaches: every tick ends, nothing
// leaves the map, and the ball stays inside the field or falls out at the bottom.
TEST_F(PruebaJuego, ALaVelocidadMaximaCadaTickTermina)
{
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < MAPA_ANCHO; x++)
            putpixel(datos->ladrillos, x, y, 1 + (x + y) % 2 + 2 * (y % 3));
    prepara_saque(datos);
    datos->velocidad = VELOCIDAD_MAXIMA;
    for (int tick = 0; tick < 2000 && !(datos->estado & (JUEGO_PELOTA_PERDIDA | JUEGO_FIN_NIVEL)); tick++) {
        datos->mov_x = decide_mov_x(datos);
        actualiza_juego(datos);
        limpia_lista_borrado(lista_repintado);
        limpia_lista_borrado(lista_volcado);
        ASSERT_GE(datos->pelota_x, px(-2));
        ASSERT_LE(datos->pelota_x, px(252));
        ASSERT_GE(datos->pelota_y, px(-2));
    }
    EXPECT_EQ(datos->velocidad, VELOCIDAD_MAXIMA);
    EXPECT_GT(datos->puntos, 0);
    EXPECT_TRUE(mensajes_cola().empty());
}

} // namespace
