// prueba_reglas.cpp -- the aiming rules on the real library: where the ball meets the paddle
// sets its angle whatever the arrows do, the ball waits on the paddle and rides with it
// until SPACE or Up launches it, and the choice of rules kept in quimbelo.cfg.
#include "juego_prueba.h"

#include "juego_interno.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// The direction's angle off vertical, in degrees: positive towards the right.
double grados_desde_vertical(fixed angulo)
{
    return (64.0 - angulo / 65536.0) * 360.0 / 256.0;
}

// Where the ball's centre meets the paddle, in pixels right of its centre, and the
// degrees off vertical it leaves at: 3 a pixel, 60 at the ends and past them; halves go
// away from the centre on both sides alike.
TEST(Reglas, ElImpactoEnLaRaquetaFijaElAngulo)
{
    const struct {
        double desvio, grados;
    } casos[] = {
        {0, 0},      {0.25, 0},  {0.5, 3},     {1, 3},      {-1, -3},  {-0.5, -3},
        {7, 21},     {-7, -21},  {10, 30},     {-10, -30},  {19.4, 57}, {20, 60},
        {-20, -60},  {21.5, 60}, {-22, -60},   {200, 60},
    };
    for (const auto &c : casos) {
        const fixed angulo = angulo_de_impacto(static_cast<fixed>(std::lround(c.desvio * 65536)));
        EXPECT_NEAR(grados_desde_vertical(angulo), c.grados, 0.001) << c.desvio;
    }
}

// A ball falling straight onto the paddle under the aiming rules: the arrow held at the
// contact plays no part, the offset alone sets the angle, and the ball then flies off to
// that side. A ball sent on downward (it met an end from the side) is left as it goes.
TEST_F(PruebaJuego, ConEfectoElGolpeApuntaSinLasFlechas)
{
    datos->reglas = REGLAS_CON_EFECTO;
    const struct {
        int desvio;
        int8_t mov_x;
        double grados;
    } casos[] = {{0, 127, 0}, {-9, 0, -27}, {12, -127, 36}, {18, 127, 54}, {-18, -127, -54}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.desvio);
        datos->raqueta_x = px(125);
        coloca_pelota(125 + c.desvio, 187, 192);
        datos->mov_x = c.mov_x;
        mueve_pelota(datos);
        EXPECT_NEAR(grados_desde_vertical(datos->angulo), c.grados, 0.001);
        const fixed x0 = datos->pelota_x;
        for (int tick = 0; tick < 20; tick++)
            mueve_pelota(datos);
        EXPECT_LT(datos->pelota_y, px(180)) << "the ball did not go back up";
        if (c.grados != 0)
            EXPECT_EQ(datos->pelota_x > x0, c.grados > 0) << "the ball went to the other side";
        else
            EXPECT_EQ(datos->pelota_x, x0);
    }
    datos->angulo = px(150);
    apunta_pelota(datos);
    EXPECT_EQ(datos->angulo, px(150));
}

// Under the aiming rules the serve puts the ball on the paddle, its lowest row just above
// the paddle's top; it rides with the paddle at every tick, never falls, never starts by
// itself; the classic serve stays where it was.
TEST_F(PruebaJuego, ConEfectoLaPelotaEsperaSobreLaRaqueta)
{
    datos->reglas = REGLAS_CON_EFECTO;
    prepara_saque(datos);
    datos->estado |= JUEGO_SAQUE;
    EXPECT_EQ(datos->pelota_y, px(187));
    EXPECT_EQ(datos->pelota_x, datos->raqueta_x);
    EXPECT_TRUE(bola_en_raqueta(datos));
    for (int8_t mov : {int8_t(127), int8_t(-127)})
        for (int tick = 0; tick < 300; tick++) {
            datos->mov_x = mov;
            actualiza_juego(datos);
            ASSERT_EQ(datos->pelota_x, datos->raqueta_x) << "tick " << tick;
            ASSERT_EQ(datos->pelota_y, px(187));
        }
    EXPECT_EQ(datos->raqueta_x, px(20)) << "the paddle did not reach the left wall with it";
    EXPECT_EQ(datos->velocidad, 0);
    EXPECT_FALSE(datos->estado & JUEGO_PELOTA_PERDIDA);

    datos->reglas = REGLAS_CLASICAS;
    prepara_saque(datos);
    datos->estado |= JUEGO_SAQUE;
    EXPECT_FALSE(bola_en_raqueta(datos));
    EXPECT_EQ(datos->pelota_y, px(170));
}

// The keys the frame loop reads, entered by the test's clock.
std::atomic<int> tecla_entrada{0};

class Lanzamiento : public PruebaJuego, public ::testing::WithParamInterface<int> {};

// SPACE and Up launch the waiting ball; five seconds of the game's clock without them
// launch nothing, where the classic serve would have gone after two at most. The launch is
// recorded as the serve, so that the recording replays it. The test's clock runs ten
// times as fast as play's.
TEST_P(Lanzamiento, LaTeclaLanzaLaPelotaYQuedaGrabada)
{
    ustrzcpy(fichero_records, TAM_RUTA, (dir + "/quimbelo.rec").c_str());
    datos->reglas = REGLAS_CON_EFECTO;
    tecla_entrada = 0;
    simula_teclado([] { return tecla_entrada.exchange(0); }, nullptr);
    ticks_juego.store(0);
    std::atomic<bool> fin{false};
    empieza_grabacion(1, SAQUE_NORMAL, REGLAS_CON_EFECTO);
    prepara_saque(datos);
    std::thread reloj([&] {
        for (int tick = 1; tick <= 3000 && !fin; tick++) {
            cuenta_ticks();
            if (tick % 100 == 0)
                cuenta_segundos();
            if (tick == 500)
                tecla_entrada = GetParam();
            if (tick == 1000)
                tecla_entrada = KEY_F10; // the level ends
            espera_ms(1);
        }
        ticks_juego.notify_all();
    });
    juega_nivel(datos);
    fin = true;
    reloj.join();
    simula_teclado(nullptr, nullptr);
    ticks_juego.store(0);
    const repeticion r = termina_grabacion(datos->puntos);
    int saques = 0, ticks_antes = 0;
    for (const auto &f : r.fotogramas) {
        if (f.sucesos & SUCESO_SAQUE)
            saques++;
        if (saques == 0)
            ticks_antes += f.ticks;
    }
    EXPECT_EQ(saques, 1);
    EXPECT_GE(ticks_antes, 495) << "the ball went before its key";
    EXPECT_LT(ticks_antes, 700) << "the key was not taken at once";
    EXPECT_EQ(r.reglas, REGLAS_CON_EFECTO);
}

INSTANTIATE_TEST_SUITE_P(Reglas, Lanzamiento, ::testing::Values(KEY_SPACE, KEY_UP),
                         [](const auto &caso) {
                             return caso.param == KEY_SPACE ? "espacio" : "arriba";
                         });

// The key `reglas` of quimbelo.cfg: read at start, classic for anything but "con_efecto";
// written at shutdown only when the player changed it, so that a file without it stays so.
TEST_F(PruebaQuimbelo, LasReglasElegidasSeLeenYSeGuardan)
{
    const struct {
        const char *valor; // null: no key
        reglas_juego leidas;
    } casos[] = {{nullptr, REGLAS_CLASICAS}, {"clasicas", REGLAS_CLASICAS},
                 {"con_efecto", REGLAS_CON_EFECTO}, {"CON_EFECTO", REGLAS_CON_EFECTO},
                 {"efecto", REGLAS_CLASICAS}, {"", REGLAS_CLASICAS}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.valor ? c.valor : "(sin clave)");
        set_config_string(SECCION_CONFIG, CLAVE_REGLAS, c.valor);
        lee_reglas_elegidas();
        EXPECT_EQ(reglas_elegidas, c.leidas);
        guarda_reglas_elegidas();
        const char *guardado = get_config_string(SECCION_CONFIG, CLAVE_REGLAS, nullptr);
        EXPECT_STREQ(guardado, c.valor && c.valor[0] ? c.valor : nullptr) << "rewritten unchanged";
        reglas_elegidas = reglas_elegidas == REGLAS_CLASICAS ? REGLAS_CON_EFECTO : REGLAS_CLASICAS;
        guarda_reglas_elegidas();
        EXPECT_STREQ(get_config_string(SECCION_CONFIG, CLAVE_REGLAS, ""),
                     nombre_reglas(reglas_elegidas));
    }
    reglas_elegidas = REGLAS_CLASICAS;
}

} // namespace
