// prueba_jugador_automatico.cpp -- every shipped level can be cleared without a long hunt,
// and the set grows harder: the headless player plays each from its serves with three lives
// and prints the level report.
#include "juego_prueba.h"
#include "jugador_automatico.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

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

// Ranks from 1, equal values sharing the mean of the ranks they span.
std::vector<double> rangos(const std::vector<double> &v)
{
    std::vector<size_t> orden(v.size());
    for (size_t i = 0; i < orden.size(); i++)
        orden[i] = i;
    std::sort(orden.begin(), orden.end(), [&](size_t a, size_t b) { return v[a] < v[b]; });
    std::vector<double> r(v.size());
    for (size_t i = 0; i < orden.size();) {
        size_t j = i;
        while (j + 1 < orden.size() && v[orden[j + 1]] == v[orden[i]])
            j++;
        for (size_t k = i; k <= j; k++)
            r[orden[k]] = (i + j) / 2.0 + 1;
        i = j + 1;
    }
    return r;
}

// Spearman's rank correlation between the position in the list and the value.
double correlacion_con_la_posicion(const std::vector<double> &valores)
{
    std::vector<double> posiciones(valores.size());
    for (size_t i = 0; i < posiciones.size(); i++)
        posiciones[i] = double(i);
    std::vector<double> a = rangos(posiciones), b = rangos(valores);
    double n = double(valores.size()), media = (n + 1) / 2;
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < valores.size(); i++) {
        sab += (a[i] - media) * (b[i] - media);
        saa += (a[i] - media) * (a[i] - media);
        sbb += (b[i] - media) * (b[i] - media);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

TEST(CorrelacionDeRangos, CuentaElOrdenNoLasDistanciasYRepartePuestosIguales)
{
    EXPECT_DOUBLE_EQ(correlacion_con_la_posicion({1, 5, 6, 1000}), 1.0);
    EXPECT_DOUBLE_EQ(correlacion_con_la_posicion({9, 7, 3, 2}), -1.0);
    // One pair swapped among five: 1 - 6 * 2 / (5 * 24).
    EXPECT_NEAR(correlacion_con_la_posicion({1, 2, 4, 3, 5}), 0.9, 1e-12);
    // A tie takes ranks 2.5 and 2.5 rather than 2 and 3.
    EXPECT_NEAR(correlacion_con_la_posicion({1, 3, 3, 4}), 4.5 / std::sqrt(5.0 * 4.5), 1e-12);
}

// Every level is cleared within its three lives, the set grows harder (Spearman's rank
// correlation between a level's place and its difficulty is at least 0.9), and no level
// keeps the player without a point for more than 15 s under any of the measured serves.
TEST_F(PruebaJuego, CadaNivelInstaladoSePuedeSuperarSinCazasYLaDificultadCrece)
{
    auto niveles = niveles_instalados();
    ASSERT_FALSE(niveles.empty()) << "no level in " << QUIMBELO_NIVELES;
    printf("%-12s %7s %8s %7s %6s %10s %6s %6s %6s %s\n", "nivel", "celdas", "superado", "ticks",
           "vidas", "dificultad", "v.max", "tiempo", "sequia", "sequias por saque");
    int32_t total = 0;
    fixed mas_rapida = 0;
    std::vector<double> dificultades;
    for (const auto &ruta : niveles) {
        BITMAP *mapa = carga_mapa_ladrillos(ruta.c_str());
        ASSERT_NE(mapa, nullptr) << ruta;
        std::string nombre = std::filesystem::path(ruta).filename().string();
        int celdas = celdas_con_ladrillo(mapa);
        medida_nivel m = mide_nivel(datos, mapa);
        destroy_bitmap(mapa);
        // The first play, from the start of the serve sequence, gives the difficulty.
        const resultado_nivel &r = m.partidas[0];
        total += r.ticks;
        dificultades.push_back(dificultad(r));
        std::string sequias;
        bool otra_partida = false; // the serves differ, so the plays do
        for (const resultado_nivel &p : m.partidas) {
            otra_partida |= p.ticks != r.ticks || p.sequia != r.sequia;
            sequias += " " + std::to_string(p.sequia) + (p.superado ? "" : "*");
            mas_rapida = std::max(mas_rapida, p.velocidad_maxima);
            EXPECT_FALSE(p.escapada)
                << nombre << ": the ball left the field after " << p.ticks << " ticks";
        }
        printf("%-12s %7d %8s %7d %6d %10d %6.2f %3d:%02d %6d%s\n", nombre.c_str(), celdas,
               r.superado ? "si" : "no", r.ticks, r.vidas, dificultad(r),
               fixtof(r.velocidad_maxima), r.ticks / 6000, r.ticks / 100 % 60, m.sequia,
               sequias.c_str());
        EXPECT_TRUE(otra_partida) << nombre << ": the " << SAQUES_MEDIDOS << " plays are one play";
        EXPECT_LE(m.sequia, SEQUIA_ADMITIDA)
            << nombre << ": " << m.sequia << " ticks without a point in play " << m.peor + 1
            << (m.partidas[m.peor].atascada ? ", given up" : "");
        EXPECT_TRUE(r.superado) << nombre << " was not cleared: " << r.puntos << " of " << celdas
                                << " cells in " << r.ticks << " ticks";
        if (!r.superado) {
            // The rest would only take minutes to show the same fault.
            ADD_FAILURE() << "the levels after " << nombre << " were not played";
            break;
        }
        EXPECT_EQ(r.puntos, celdas) << nombre << ": a cleared level scores every cell";
    }
    double rho = correlacion_con_la_posicion(dificultades);
    printf("%-12s %7s %8s %7d %6s %10s %6.2f\n", "total", "", "", total, "", "",
           fixtof(mas_rapida));
    printf("rho de Spearman entre el puesto y la dificultad: %.3f\n", rho);
    fflush(stdout);
    EXPECT_GE(rho, 0.9) << "the levels are not in rising order of difficulty";
    EXPECT_LT(mas_rapida, VELOCIDAD_MAXIMA / 2) << "play comes near the bound on the speed";
    EXPECT_TRUE(mensajes_cola().empty());
}

// Small levels that any working ball clears without a loss: walls to each side, a ceiling
// to bounce under, a thin row to dig through. A fault in the ball's physics shows here
// within seconds as a lost ball, a ball caught where it scores nothing, or one that escapes.
TEST_F(PruebaJuego, NivelesSencillosSeSuperanSinPerderNingunaPelota)
{
    struct caso {
        const char *nombre;
        std::function<void(BITMAP *)> dibuja;
    };
    const caso casos[] = {
        // Three-cell strips, one brick each, against both side walls.
        {"tiras junto a las paredes",
         [](BITMAP *m) {
             for (int y = 4; y < 15; y++) {
                 hline(m, 0, y, 2, 1 + y % 2);
                 hline(m, 47, y, 49, 3 + y % 2);
             }
         }},
        // Two-cell bricks hanging from the ceiling.
        {"techo",
         [](BITMAP *m) {
             for (int x = 10; x < 40; x++)
                 vline(m, x, 0, 1, 5 + x % 2);
         }},
        // One-cell bricks across the whole field.
        {"fila", [](BITMAP *m) {
             for (int x = 0; x < MAPA_ANCHO; x++)
                 putpixel(m, x, 12, 7 + x % 2);
         }},
    };
    for (const caso &c : casos) {
        BITMAP *mapa = create_bitmap(MAPA_ANCHO, MAPA_ALTO);
        ASSERT_NE(mapa, nullptr);
        clear(mapa);
        c.dibuja(mapa);
        int celdas = celdas_con_ladrillo(mapa);
        resultado_nivel r = juega_nivel_automatico(datos, mapa, 60000, true);
        destroy_bitmap(mapa);
        printf("%-30s %5d celdas: %s en %d ticks, %d vidas, sin puntos %d ticks como mucho\n",
               c.nombre, celdas, r.superado ? "superado" : "no superado", r.ticks, r.vidas,
               r.sequia);
        EXPECT_TRUE(r.superado) << c.nombre << ": " << r.puntos << " of " << celdas << " cells in "
                                << r.ticks << " ticks"
                                << (r.atascada ? ", no point for too long" : "")
                                << (r.escapada ? ", the ball escaped" : "");
        EXPECT_EQ(r.vidas, 3) << c.nombre << ": a ball was lost";
    }
    fflush(stdout);
    EXPECT_TRUE(mensajes_cola().empty());
}

// A level's figures are those of the classic rules at the normal serve, whatever the player
// chose in the options or the record last played under.
TEST_F(PruebaJuego, LaMedidaEsLaDeLasReglasClasicasElijaLoQueElijaElJugador)
{
    BITMAP *mapa = create_bitmap(MAPA_ANCHO, MAPA_ALTO);
    ASSERT_NE(mapa, nullptr);
    clear(mapa);
    for (int x = 10; x < 40; x++)
        vline(mapa, x, 0, 1, 5 + x % 2);
    resultado_nivel clasica = juega_nivel_automatico(datos, mapa, 60000);
    const reglas_juego reglas_antes = reglas_elegidas;
    const velocidad_saque saque_antes = saque_elegido;
    reglas_elegidas = REGLAS_CON_EFECTO;
    saque_elegido = SAQUE_RAPIDO;
    datos->reglas = REGLAS_CON_EFECTO;
    datos->saque = SAQUE_RAPIDO;
    resultado_nivel otra = juega_nivel_automatico(datos, mapa, 60000);
    reglas_elegidas = reglas_antes;
    saque_elegido = saque_antes;
    destroy_bitmap(mapa);
    EXPECT_TRUE(clasica.superado);
    EXPECT_EQ(otra.ticks, clasica.ticks);
    EXPECT_EQ(otra.puntos, clasica.puntos);
    EXPECT_EQ(otra.sequia, clasica.sequia);
    EXPECT_EQ(otra.velocidad_maxima, clasica.velocidad_maxima);
    EXPECT_EQ(datos->reglas, REGLAS_CLASICAS);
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
    for (int tick = 0; tick < 2000 && !(datos->estado & (JUEGO_PELOTA_PERDIDA | JUEGO_FIN_NIVEL));
         tick++) {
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
