// prueba_raqueta.cpp -- the paddle's limits and its refusal to push into the ball,
// and the test for a ball fallen out at the bottom.
#include "juego_prueba.h"

namespace {

TEST_F(PruebaJuego, LaPelotaSePierdeCuandoSuBordeAltoLlegaAlFondo)
{
    struct { fixed y; bool perdida; } casos[] = {
        {px(202) - 6554, false}, // 201.9
        {px(202), true},
        {px(-50), false},        // above the top edge is never lost
    };
    for (const auto &c : casos) {
        datos->estado = 0;
        datos->pelota_y = c.y;
        comprueba_pelota_perdida(datos);
        EXPECT_EQ((datos->estado & JUEGO_PELOTA_PERDIDA) != 0, c.perdida) << c.y;
    }
}

TEST_F(PruebaJuego, LaRaquetaNoSaleDelCampo)
{
    coloca_pelota(125, 100, 64, 0);
    struct { int desde; int8_t mov_x; fixed hasta; } casos[] = {
        {21, -127, px(20)},
        {229, 127, px(230)},
        {125, 127, px(125) + 131064},
        {125, -127, px(125) - 131064},
        {125, 0, px(125)},
    };
    for (const auto &c : casos) {
        datos->raqueta_x = px(c.desde);
        datos->mov_x = c.mov_x;
        mueve_raqueta(datos);
        EXPECT_EQ(datos->raqueta_x, c.hasta) << c.desde << " moving " << int(c.mov_x);
    }
}

// Presses of the arrows waiting for ticks (toques_x: left, right): with no arrow held each
// tick takes one of them, a step; an arrow held takes its own press with its first step.
TEST_F(PruebaJuego, CadaPulsacionNoVistaSostenidaDaUnPaso)
{
    coloca_pelota(125, 100, 64, 0);
    constexpr fixed PASO = 131064;
    struct {
        const char *caso;
        uint8_t izquierda, derecha;
        int8_t mov_x;
        int ticks;
        fixed hasta;
        uint8_t quedan_izquierda, quedan_derecha;
    } casos[] = {
        {"a tap left", 1, 0, 0, 3, px(125) - PASO, 0, 0},
        {"two taps right", 0, 2, 0, 3, px(125) + 2 * PASO, 0, 0},
        {"one each way", 1, 1, 0, 3, px(125), 0, 0},
        {"right held, its press", 0, 1, 127, 3, px(125) + 3 * PASO, 0, 0},
        {"right held, a tap left waits", 1, 1, 127, 2, px(125) + 2 * PASO, 1, 0},
        {"none", 0, 0, 0, 2, px(125), 0, 0},
    };
    for (const auto &c : casos) {
        datos->raqueta_x = px(125);
        datos->toques_x[0] = c.izquierda;
        datos->toques_x[1] = c.derecha;
        datos->mov_x = c.mov_x;
        for (int t = 0; t < c.ticks; t++)
            mueve_raqueta(datos);
        EXPECT_EQ(datos->raqueta_x, c.hasta) << c.caso;
        EXPECT_EQ(datos->toques_x[0], c.quedan_izquierda) << c.caso;
        EXPECT_EQ(datos->toques_x[1], c.quedan_derecha) << c.caso;
    }
}

// The ball level with the paddle: the paddle moves up to it and stops there.
TEST_F(PruebaJuego, LaRaquetaNoEmpujaLaPelotaDeLado)
{
    coloca_pelota(150, 189, 64, 0); // lowest point 191, left edge 148
    datos->mov_x = 127;
    mueve_raqueta(datos);
    EXPECT_EQ(datos->raqueta_x, px(125) + 131064) << "right end 146.99988 stays left of 148";
    for (int tick = 0; tick < 50; tick++)
        mueve_raqueta(datos);
    EXPECT_LT(datos->raqueta_x + px(20), px(148));
    EXPECT_GE(datos->raqueta_x + px(20) + 131064, px(148)) << "it stopped one step short";

    // Moving away is allowed at once.
    datos->mov_x = -127;
    fixed antes = datos->raqueta_x;
    mueve_raqueta(datos);
    EXPECT_EQ(datos->raqueta_x, antes - 131064);
}

TEST_F(PruebaJuego, ConLaPelotaPorEncimaLaRaquetaPasaDebajo)
{
    coloca_pelota(150, 187, 64, 0); // lowest point 189
    datos->mov_x = 127;
    for (int tick = 0; tick < 100; tick++)
        mueve_raqueta(datos);
    EXPECT_EQ(datos->raqueta_x, px(230));
}

TEST_F(PruebaJuego, ColisionPelotaRaquetaMideLosBordesIncluidos)
{
    coloca_pelota(150, 190, 64, 0);
    struct { fixed centro; fixed paso; int esperado; } casos[] = {
        {px(128), 0, 1},          // right end 148 touches the ball's left edge
        {px(128) - 1, 0, 0},
        {px(172), 0, 1},          // left end 152 touches its right edge
        {px(172) + 1, 0, 0},
        {px(100), px(28), 1},     // the proposed position counts, not the current one
    };
    for (const auto &c : casos) {
        datos->raqueta_x = c.centro;
        EXPECT_EQ(colision_pelota_raqueta(datos, c.paso), c.esperado) << c.centro << "+" << c.paso;
    }
    EXPECT_EQ(colision_pelota_raqueta(nullptr, 0), 1);
    mueve_raqueta(nullptr);
    comprueba_pelota_perdida(nullptr);
    EXPECT_EQ(mensajes_cola(), (std::vector<std::string>{
                                   "\ncolision_pelota_raqueta: puntero nulo",
                                   "\nmueve_raqueta: puntero nulo",
                                   "\ncomprueba_pelota_perdida: puntero nulo",
                               }));
}

} // namespace
