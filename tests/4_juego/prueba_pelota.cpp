// prueba_pelota.cpp -- the ball's flight on the real library: the worked bounces to the
// character of their log lines, the paddle's steering by the arrows and by the mouse, the
// serve wait, the unprobed last fraction of a tick, angles that drift past one turn, and
// the bound on the speed.
#include "juego_prueba.h"

#include <climits>

namespace {

struct caso_rebote {
    const char *nombre;
    int x, y, angulo;
    std::vector<std::pair<int, int>> ladrillos; // cells of value 3
    int8_t mov_x;
    std::vector<std::string> log;
    int x_final, y_final, angulo_final, puntos;
    int raton = 0; // playfield column the mouse leads the paddle to; 0 the arrows lead
};

const caso_rebote CASOS_REBOTE[] = {
    {"pared_derecha", 247, 100, 0, {}, 0,
     {"colision #1 en 250x100, angulo_col: 0, angulo 0, direccion 65536 0",
      "colision #3 en 250x100, movimiento horizontal permitido: dx:-1 dy:0, nuevo angulo 128"},
     246, 100, 128, 0},
    {"ladrillo_por_debajo", 52, 57, 64, {{9, 10}, {10, 10}, {11, 10}}, 0,
     {"colision #1 en 53x54, angulo_col: 24, angulo 64, direccion 0 -65536",
      "colision #2 en 53x54, movimiento vertical permitido: dx:0 dy:1, nuevo angulo 192",
      "elimina_ladrillo: borrando 10,10 de color 3",
      "elimina_ladrillo: borrando 11,10 de color 3",
      "elimina_ladrillo: borrando 9,10 de color 3"},
     52, 58, 192, 3},
    {"raqueta_con_flecha_derecha", 125, 187, 192, {}, 127,
     {"colision #1 en 125x190, angulo_col: 192, angulo 192, direccion 0 65536",
      "colision #2 en 125x190, movimiento vertical permitido: dx:0 dy:-1, nuevo angulo 64"},
     125, 186, 72, 0},
    // The mouse steers as the arrows do: by the way it is taking the paddle.
    {"raqueta_llevada_a_la_derecha_por_el_raton", 125, 187, 192, {}, 0,
     {"colision #1 en 125x190, angulo_col: 192, angulo 192, direccion 0 65536",
      "colision #2 en 125x190, movimiento vertical permitido: dx:0 dy:-1, nuevo angulo 64"},
     125, 186, 72, 0, 200},
    {"raqueta_llevada_a_la_izquierda_por_el_raton", 125, 187, 192, {}, 0,
     {"colision #1 en 125x190, angulo_col: 192, angulo 192, direccion 0 65536",
      "colision #2 en 125x190, movimiento vertical permitido: dx:0 dy:-1, nuevo angulo 64"},
     125, 186, 56, 0, 124},
    {"raqueta_quieta_bajo_el_raton", 125, 187, 192, {}, 0,
     {"colision #1 en 125x190, angulo_col: 192, angulo 192, direccion 0 65536",
      "colision #2 en 125x190, movimiento vertical permitido: dx:0 dy:-1, nuevo angulo 64"},
     125, 186, 64, 0, 125},
};

void PrintTo(const caso_rebote &c, std::ostream *os) { *os << c.nombre; }

class RebotesEjemplo : public PruebaJuego, public ::testing::WithParamInterface<caso_rebote> {};

TEST_P(RebotesEjemplo, ReproducenSuLogYSuEstado)
{
    const caso_rebote &c = GetParam();
    abre_log();
    coloca_pelota(c.x, c.y, c.angulo);
    pon_ladrillos(c.ladrillos, 3);
    datos->mov_x = c.mov_x;
    datos->raqueta_raton = px(c.raton);

    mueve_pelota(datos);

    EXPECT_EQ(lineas_juego(), c.log);
    EXPECT_EQ(datos->pelota_x, px(c.x_final));
    EXPECT_EQ(datos->pelota_y, px(c.y_final));
    EXPECT_EQ(datos->angulo, px(c.angulo_final));
    EXPECT_EQ(datos->velocidad, 66048);
    EXPECT_EQ(datos->puntos, c.puntos);
    for (auto [x, y] : c.ladrillos)
        EXPECT_EQ(celda(x, y), 0);
    EXPECT_TRUE(mensajes_cola().empty());
}

INSTANTIATE_TEST_SUITE_P(Pelota, RebotesEjemplo, ::testing::ValuesIn(CASOS_REBOTE),
                         [](const auto &caso) { return std::string(caso.param.nombre); });

// A side wall turns the ball's angle a into half a turn minus a (as a turn, 256): the
// vertical motion goes on as it was. At angle 0 every mirror agrees, so these climb and fall.
TEST_F(PruebaJuego, ParedLateralReflejaAngulosInclinados)
{
    struct caso {
        int x, angulo, angulo_final;
    } casos[] = {
        {247, 20, 108}, {247, 236, 148}, {247, 50, 78},   // right wall: climbing, falling
        {3, 108, 20},   {3, 148, 236},   {3, 78, 50},     // left wall
    };
    for (const caso &c : casos) {
        SCOPED_TRACE(std::to_string(c.x) + " at angle " + std::to_string(c.angulo));
        coloca_pelota(c.x, 100, c.angulo);
        // A step or two to reach the wall.
        for (int paso = 0; paso < 4 && datos->angulo == px(c.angulo); paso++)
            mueve_pelota(datos);
        EXPECT_EQ((fixtoi(datos->angulo) % 256 + 256) % 256, c.angulo_final);
    }
}

struct caso_direccion {
    int angulo;
    int8_t mov_x;
    int esperado;
};

void PrintTo(const caso_direccion &c, std::ostream *os)
{
    *os << c.angulo << " mov_x " << int(c.mov_x) << " -> " << c.esperado;
}

class Direccion : public PruebaJuego, public ::testing::WithParamInterface<caso_direccion> {};

TEST_P(Direccion, GiraOchoUnidadesLejosDeLaVerticalYDeLaHorizontal)
{
    const caso_direccion &c = GetParam();
    datos->angulo = px(c.angulo);
    datos->mov_x = c.mov_x;
    dirige_pelota(datos);
    EXPECT_EQ(datos->angulo, px(c.esperado))
        << "from " << c.angulo << " with mov_x " << int(c.mov_x);
}

INSTANTIATE_TEST_SUITE_P(
    Pelota, Direccion,
    ::testing::Values(caso_direccion{4, -127, 8},    // floor at 8
                      caso_direccion{116, 127, 120}, // cap at 120
                      caso_direccion{50, 127, 56},   // kept off vertical, right side
                      caso_direccion{78, -127, 72},  // kept off vertical, left side
                      caso_direccion{64, 127, 72},   // 72 itself is allowed
                      caso_direccion{100, 0, 100},   // no arrow
                      caso_direccion{130, 127, 130}, // level-left or downward: untouched
                      caso_direccion{-96, 127, 160}, // reduced to one turn only
                      caso_direccion{256 + 40, -127, 32}),
    [](const auto &caso) {
        const caso_direccion &c = caso.param;
        std::string n = (c.angulo < 0 ? "menos" : "") + std::to_string(std::abs(c.angulo));
        return n + (c.mov_x > 0 ? "_derecha" : c.mov_x < 0 ? "_izquierda" : "_quieta");
    });

TEST_F(PruebaJuego, SinVelocidadLaPelotaNoSeMueveNiSondea)
{
    abre_log();
    coloca_pelota(248, 100, 0, 0); // right against the wall
    mueve_pelota(datos);
    EXPECT_EQ(datos->pelota_x, px(248));
    EXPECT_EQ(datos->angulo, 0);
    EXPECT_TRUE(lineas_juego().empty());
}

// At 1 + 1/128 pixels per tick the last 1/128 ends in the pixel just probed, so it
// is taken unprobed, even though a probe there would reach the brick.
TEST_F(PruebaJuego, LaUltimaFraccionEnElPixelYaSondeadoNoSeSondea)
{
    abre_log();
    pon_ladrillos({{20, 20}}, 7); // x 100 to 104
    coloca_pelota(0, 100, 0, px(1) + 512);
    datos->pelota_x = px(97) - 328; // the whole step ends at 97.995: ring reaches 99.995
    mueve_pelota(datos);
    EXPECT_EQ(datos->pelota_x, px(97) - 328 + px(1) + 512);
    EXPECT_TRUE(lineas_juego().empty());
    EXPECT_EQ(celda(20, 20), 7);

    mueve_pelota(datos); // the next tick probes its first step and meets the brick
    EXPECT_EQ(celda(20, 20), 0);
    EXPECT_EQ(datos->puntos, 1);
}

TEST_F(PruebaJuego, ElTechoSubiendoHaciaLaDerechaDaReboteVertical)
{
    coloca_pelota(100, 2, 32);
    mueve_pelota(datos);
    EXPECT_EQ(datos->angulo, px(256 - 32));
    fixed x = datos->pelota_x, y = datos->pelota_y;
    mueve_pelota(datos);
    EXPECT_GT(datos->pelota_x, x);
    EXPECT_GT(datos->pelota_y, y) << "now going down";
}

// Up and left at 2.2 pixels a tick: the middle step of a tick ends in the pixel just
// probed and takes the ball within its radius of the wall unprobed; the wall then
// blocks the mirrored step too. The ball must still bounce back into the field.
TEST_F(PruebaJuego, UnaPelotaPegadaALaParedLateralRebotaHaciaDentro)
{
    datos->pelota_x = 160011; // 2.44
    datos->pelota_y = 3103522;
    datos->angulo = px(80);
    datos->velocidad = 145408;
    for (int tick = 0; tick < 40; tick++) {
        mueve_pelota(datos);
        ASSERT_GE(datos->pelota_x, 0) << "tick " << tick;
    }
    EXPECT_GT(fixcos(datos->angulo & 0xFFFFFF), 0) << "heading right again";
    EXPECT_LT(datos->pelota_y, 3103522) << "still going up, as off a wall";
}

// A speed of 2.5 is two whole steps and a half step: 2.5 pixels along the direction.
TEST_F(PruebaJuego, UnTickRecorreLaVelocidadEnPasosDeUnPixel)
{
    coloca_pelota(100, 100, 0, px(2) + px(1) / 2);
    mueve_pelota(datos);
    EXPECT_EQ(datos->pelota_x, px(102) + px(1) / 2);
    EXPECT_EQ(datos->pelota_y, px(100));
}

// Many reflections without a paddle contact let the angle drift over whole turns;
// it wraps modulo 2^32 and still means its direction modulo one turn.
TEST_F(PruebaJuego, UnAnguloLejosDeUnaVueltaValeLoQueSuResto)
{
    abre_log();
    coloca_pelota(247, 100, 0);
    datos->angulo = INT32_MIN; // 0 units modulo one turn; 128 - angle must wrap
    mueve_pelota(datos);
    auto lineas = lineas_juego();
    ASSERT_EQ(lineas.size(), 2u);
    EXPECT_EQ(lineas[0], "colision #1 en 250x100, angulo_col: 0, angulo -32768, direccion 65536 0");
    EXPECT_EQ(datos->pelota_x, px(246)) << "bounced off the right wall as angle 0 does";
    // 128 - angle, wrapped: the same direction as 128 units.
    EXPECT_EQ(static_cast<uint32_t>(datos->angulo) & 0xFFFFFFu, uint32_t(px(128)));
}

// Served straight up over a paddle that never moves, the ball bounces between the
// paddle and the ceiling for good. Two hours of ticks: the speed climbs to the bound,
// stays there, and the ball is never lost nor turned off the vertical.
TEST_F(PruebaJuego, UnReboteVerticalPerpetuoSeFrenaEnLaCota)
{
    constexpr int32_t DOS_HORAS = 2 * 60 * 60 * 100;
    coloca_pelota(125, 170, 64);
    datos->mov_x = 0;
    int32_t tick_cota = -1;
    for (int32_t tick = 0; tick < DOS_HORAS; tick++) {
        actualiza_juego(datos);
        ASSERT_LE(datos->velocidad, VELOCIDAD_MAXIMA) << "tick " << tick;
        ASSERT_FALSE(datos->estado & JUEGO_PELOTA_PERDIDA) << "tick " << tick;
        if (tick_cota < 0 && datos->velocidad == VELOCIDAD_MAXIMA)
            tick_cota = tick;
    }
    EXPECT_EQ(datos->velocidad, VELOCIDAD_MAXIMA);
    EXPECT_GT(tick_cota, 0);
    EXPECT_LT(tick_cota, DOS_HORAS / 2) << "the bound is reached within the first hour";
    EXPECT_EQ(datos->pelota_x, px(125));
    EXPECT_EQ(datos->raqueta_x, px(125));
    EXPECT_TRUE(mensajes_cola().empty());
}

TEST_F(PruebaJuego, ComprobarPosicionClasificaEnSuOrden)
{
    coloca_pelota(100, 100, 0);
    pon_ladrillos({{49, 39}, {25, 39}, {0, 0}}, 9);
    struct { fixed x, y; int esperado; } casos[] = {
        {px(250), px(-5), POS_PARED_DERECHA}, // the right wall wins over the ceiling
        {px(250) - 1, px(100), POS_LIBRE},
        {-1, -1, POS_PARED_IZQUIERDA},
        {px(10), -1, POS_TECHO},
        {px(105), px(190), POS_RAQUETA},      // paddle ends included
        {px(145), px(380), POS_RAQUETA},
        {px(125), px(195), POS_RAQUETA},      // the paddle wins over a brick under it
        {px(145) + 1, px(195), POS_LIBRE},
        {px(246), px(195), POS_LADRILLO},
        {px(125), px(380) + 1, POS_LIBRE},    // below the paddle zone and the map
        {px(4), px(4), POS_LADRILLO},
        {px(5), px(4), POS_LIBRE},
    };
    for (const auto &c : casos) {
        datos->pelota_x = c.x;
        datos->pelota_y = c.y;
        EXPECT_EQ(comprueba_posicion(datos, 0, 0), c.esperado) << c.x << "," << c.y;
    }
}

TEST_F(PruebaJuego, PunterosNulosSeInformanSinEfecto)
{
    fixed dx = 0, dy = 0;
    mueve_pelota(nullptr);
    EXPECT_EQ(busca_colision(nullptr, &dy, datos, 0), CHOQUE_NINGUNO);
    EXPECT_EQ(busca_colision(&dx, &dy, nullptr, 1), CHOQUE_NINGUNO);
    EXPECT_EQ(comprueba_posicion(nullptr, 0, 0), POS_LIBRE);
    EXPECT_EQ(mensajes_cola(), (std::vector<std::string>{
                                   "\nmueve_pelota: puntero nulo",
                                   "\nbusca_colision: punteros nulos",
                                   "\nbusca_colision: punteros nulos",
                                   "\ncomprueba_posicion: puntero nulo",
                               }));
}

} // namespace
