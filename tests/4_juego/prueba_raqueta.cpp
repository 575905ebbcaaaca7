// prueba_raqueta.cpp -- the paddle's limits and its refusal to push into the ball, under
// the arrows and under the mouse, which of the two leads, and the test for a ball fallen
// out at the bottom.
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

// Presses of the arrows waiting for ticks (toques_x: left, right), frame by frame as play
// takes them: with no arrow held each frame takes one of them as a tick of its own with
// the arrow held, and the mouse loses the paddle; an arrow held takes its own press, in
// a frame of one tick too.
TEST_F(PruebaJuego, CadaPulsacionNoVistaSostenidaDaUnPaso)
{
    coloca_pelota(125, 100, 64, 0);
    constexpr fixed PASO = 131064;
    struct {
        const char *caso;
        uint8_t izquierda, derecha;
        int8_t mov_x; // held in every frame
        int fotogramas;
        fixed hasta;
        uint8_t quedan_izquierda, quedan_derecha;
    } casos[] = {
        {"a tap left", 1, 0, 0, 3, px(125) - PASO, 0, 0},
        {"two taps right", 0, 2, 0, 3, px(125) + 2 * PASO, 0, 0},
        {"one each way", 1, 1, 0, 3, px(125), 0, 0},
        {"right held, its press", 0, 1, 127, 3, px(125) + (1 + 2 * 3) * PASO, 0, 0},
        {"right held, no press", 0, 0, 127, 2, px(125) + 2 * 3 * PASO, 0, 0},
        {"right held, a tap left waits", 1, 1, 127, 2, px(125) + (1 + 3) * PASO, 1, 0},
        {"none", 0, 0, 0, 2, px(125), 0, 0},
    };
    for (const auto &c : casos) {
        datos->raqueta_x = px(125);
        datos->toques_x[0] = c.izquierda;
        datos->toques_x[1] = c.derecha;
        for (int f = 0; f < c.fotogramas; f++) {
            datos->mov_x = c.mov_x; // as each reading of the keyboard leaves it
            // A frame of three ticks, or of one when it carries a tap.
            const int ticks = toma_toque_de_flecha(datos) ? 1 : 3;
            for (int t = 0; t < ticks; t++)
                mueve_raqueta(datos);
        }
        EXPECT_EQ(datos->raqueta_x, c.hasta) << c.caso;
        EXPECT_EQ(datos->toques_x[0], c.quedan_izquierda) << c.caso;
        EXPECT_EQ(datos->toques_x[1], c.quedan_derecha) << c.caso;
    }
    // A tap takes the paddle from the mouse, as an arrow held does.
    datos->mov_x = 0;
    datos->toques_x[1] = 1;
    datos->raqueta_raton = px(200);
    EXPECT_TRUE(toma_toque_de_flecha(datos));
    EXPECT_EQ(datos->mov_x, 127);
    EXPECT_EQ(datos->raqueta_raton, RATON_SUELTO);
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

// Under the mouse the paddle goes to the centre asked for in steps of at most 8 pixels,
// lands on it exactly, and stays.
TEST_F(PruebaJuego, ElRatonLlevaLaRaquetaASuSitioAOchoPixelesPorTickComoMucho)
{
    coloca_pelota(125, 100, 64, 0);
    struct { fixed desde; int hasta; int ticks; } casos[] = {
        {px(125), 60, 9},         // 65 pixels: eight steps of 8, then the last 1
        {px(125), 230, 14},       // to the right wall
        {px(125), 128, 1},        // a short way in one step
        {px(125) + 131064, 125, 1}, // from where the arrows left it, a fraction included
        {px(125), 125, 0},
    };
    for (const auto &c : casos) {
        datos->raqueta_x = c.desde;
        datos->raqueta_raton = px(c.hasta);
        int ticks = 0;
        for (int t = 0; t < 40; t++) {
            fixed antes = datos->raqueta_x;
            mueve_raqueta(datos);
            EXPECT_LE(std::abs(datos->raqueta_x - antes), VELOCIDAD_RATON);
            if (datos->raqueta_x != antes)
                ticks++;
        }
        EXPECT_EQ(datos->raqueta_x, px(c.hasta)) << "to " << c.hasta;
        EXPECT_EQ(ticks, c.ticks) << "to " << c.hasta;
    }
}

// The ball level with the paddle stops the mouse's paddle as it stops the arrows'.
TEST_F(PruebaJuego, ElRatonTampocoEmpujaLaPelotaDeLado)
{
    coloca_pelota(150, 189, 64, 0); // left edge 148
    datos->raqueta_x = px(100);
    datos->raqueta_raton = px(200);
    for (int tick = 0; tick < 50; tick++)
        mueve_raqueta(datos);
    EXPECT_EQ(datos->raqueta_x, px(124)) << "three steps of 8; a fourth would reach 148";
}

// Whichever moved last leads: a horizontal move of the pointer hands the paddle to the
// mouse, an arrow held takes it back, and a pointer left alone changes nothing.
TEST_F(PruebaJuego, MandaLoQueSeMovioUltimo)
{
    int escala_antes = escala, origen_antes = origen_x;
    escala = 2; // a 640 x 480 screen: the field from column 6
    origen_x = 6;
    struct { int8_t mov_x; lectura_raton raton; fixed lleva; const char *que;
    } pasos[] = {
        {0, {300, 100, false, false, false, -1}, RATON_SUELTO, "a pointer that never moved"},
        {0, {300, 150, false, true, false, -1}, RATON_SUELTO, "a move up or down"},
        {0, {126, 150, true, true, false, -1}, px(60), "a move sideways"},
        {0, {126, 150, false, false, true, -1}, px(60), "the pointer still, with a click"},
        {-127,
         {140, 150, true, true, false, -1},
         RATON_SUELTO,
         "an arrow held, the mouse moving too"},
        {0,
         {140, 150, false, false, false, -1},
         RATON_SUELTO,
         "the arrow let go, the pointer still"},
        {0, {639, 150, true, true, false, -1}, px(230), "over the scoreboard"},
        {0, {0, 150, true, true, false, -1}, px(20), "left of the field"},
    };
    for (const auto &p : pasos) {
        datos->mov_x = p.mov_x;
        aplica_raton(datos, p.raton);
        EXPECT_EQ(datos->raqueta_raton, p.lleva) << p.que;
        EXPECT_EQ(datos->raton_x, p.raton.x) << p.que;
        EXPECT_EQ(datos->raton_y, p.raton.y) << p.que;
        EXPECT_EQ(datos->raton,
                  (p.raton.movido ? RATON_MOVIDO : 0u) | (p.raton.clic ? RATON_CLIC : 0u))
            << p.que;
    }
    // A serve puts the paddle in the middle: the mouse leads again only once it moves.
    datos->raqueta_raton = px(60);
    prepara_saque(datos);
    EXPECT_EQ(datos->raqueta_raton, RATON_SUELTO);
    EXPECT_EQ(datos->raqueta_x, px(125));
    escala = escala_antes;
    origen_x = origen_antes;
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
    aplica_raton(nullptr, lectura_raton{});
    EXPECT_EQ(mensajes_cola(), (std::vector<std::string>{
                                   "\ncolision_pelota_raqueta: puntero nulo",
                                   "\nmueve_raqueta: puntero nulo",
                                   "\ncomprueba_pelota_perdida: puntero nulo",
                                   "\naplica_raton: puntero nulo",
                               }));
}

} // namespace
