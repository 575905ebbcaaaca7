// prueba_datos_juego.cpp -- the game record's bitmaps and the keyboard reader.
#include "soporte.h"

#include "diagnostico.h"
#include "juego.h"

#include <allegro.h>

#include <cstring>

namespace {

class PruebaDatosJuego : public PruebaQuimbelo {
protected:
    void SetUp() override
    {
        PruebaQuimbelo::SetUp();
        suelta_todas();
    }
    void TearDown() override
    {
        suelta_todas();
        destruye_datos_juego(datos);
        PruebaQuimbelo::TearDown();
    }
    // No keyboard driver here: the library's key array is ours to set, and no press
    // ever comes (the presses are tested through the real executable).
    static void suelta_todas()
    {
        for (int i = 0; i < KEY_MAX; i++)
            key[i] = 0;
    }
    datos_juego *datos = nullptr;
};

int cuenta_color(BITMAP *b, int color)
{
    int n = 0;
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++)
            n += getpixel(b, x, y) == color;
    return n;
}

} // namespace

TEST_F(PruebaDatosJuego, RegistroNuevoConSusCuatroBitmaps)
{
    datos = inicializa_datos_juego();
    ASSERT_NE(datos, nullptr);

    struct caso { BITMAP *b; int w, h; } bitmaps[] = {
        {datos->ladrillos, 50, 40}, {datos->buffer, 250, 200},
        {datos->spr_pelota, 5, 5}, {datos->spr_raqueta, 40, 5}};
    for (auto c : bitmaps) {
        ASSERT_NE(c.b, nullptr);
        EXPECT_EQ(c.b->w, c.w);
        EXPECT_EQ(c.b->h, c.h);
        EXPECT_EQ(bitmap_color_depth(c.b), 8);
    }
    EXPECT_EQ(cuenta_color(datos->ladrillos, 0), 50 * 40);
    EXPECT_EQ(cuenta_color(datos->buffer, makecol(0, 0, 0)), 250 * 200);
    EXPECT_TRUE(mensajes_cola().empty());
}

TEST_F(PruebaDatosJuego, SpritesRedondeadosConEsquinasTransparentes)
{
    datos = inicializa_datos_juego();
    ASSERT_NE(datos, nullptr);
    const int verde = makecol(0, 250, 0), rojo = makecol(250, 0, 0);
    ASSERT_NE(verde, 0);
    ASSERT_NE(rojo, 0);
    BITMAP *p = datos->spr_pelota;
    // Radius 2 about (2, 2): everything but the four corners.
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 5; x++) {
            bool esquina = (x == 0 || x == 4) && (y == 0 || y == 4);
            EXPECT_EQ(getpixel(p, x, y), esquina ? 0 : verde) << x << "," << y;
        }
    BITMAP *r = datos->spr_raqueta;
    EXPECT_EQ(cuenta_color(r, rojo) + cuenta_color(r, 0), 40 * 5);
    for (int x = 0; x < 40; x++)
        EXPECT_EQ(getpixel(r, x, 2), rojo) << x;
    for (int x = 2; x <= 37; x++) {
        EXPECT_EQ(getpixel(r, x, 0), rojo) << x;
        EXPECT_EQ(getpixel(r, x, 4), rojo) << x;
    }
    for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 4}, {39, 4}})
        EXPECT_EQ(getpixel(r, x, y), 0) << x << "," << y;
}

TEST_F(PruebaDatosJuego, TeclasSostenidasSeConviertenEnEntrada)
{
    datos = inicializa_datos_juego();
    ASSERT_NE(datos, nullptr);
    struct caso {
        std::vector<int> teclas;
        int mov_x, mov_y;
        uint32_t botones;
    } casos[] = {
        {{}, 0, 0, 0},
        {{KEY_LEFT}, -127, 0, 0},
        {{KEY_RIGHT}, 127, 0, 0},
        {{KEY_LEFT, KEY_RIGHT}, 127, 0, 0},
        {{KEY_UP}, 0, -127, 0},
        {{KEY_DOWN}, 0, 127, 0},
        {{KEY_UP, KEY_DOWN}, 0, 0, 0},
        {{KEY_ENTER}, 0, 0, 1},
        {{KEY_ENTER_PAD}, 0, 0, 0},
        {{KEY_LEFT, KEY_DOWN, KEY_ENTER}, -127, 127, 1},
        // Held, F10 and ESC do nothing: only their presses count.
        {{KEY_F10, KEY_ESC}, 0, 0, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.teclas));
        suelta_todas();
        for (int k : c.teclas)
            key[k] = 1;
        datos->estado = 0;
        datos->mov_x = datos->mov_y = 55;
        datos->botones = datos->pulsadas = 0xF0;
        recoge_entrada_usuario(datos);
        EXPECT_EQ(datos->mov_x, c.mov_x);
        EXPECT_EQ(datos->mov_y, c.mov_y);
        EXPECT_EQ(datos->botones, c.botones);
        EXPECT_EQ(datos->pulsadas, 0u);
        EXPECT_EQ(datos->estado, 0u);
    }
}

// A flood of taps, faster than any hand: each reading of a frame takes one press of a
// key (the next waits for the next reading, the rest stay in the library's key buffer of
// 64, which drops what comes beyond), and at most 100 steps of each arrow wait for ticks;
// what a flood brings beyond that is dropped, so nothing it sends makes the game grow.
TEST_F(PruebaDatosJuego, UnaInundacionDeToquesGuardaCienPasosComoMucho)
{
    teclado_simulado teclado;
    datos = inicializa_datos_juego();
    ASSERT_NE(datos, nullptr);
    for (int i = 0; i < 1000; i++) {
        teclado.entra(KEY_LEFT);
        teclado.entra(KEY_RIGHT);
    }
    recoge_entrada_usuario(datos);
    EXPECT_EQ(datos->toques_x[0], 1);
    EXPECT_EQ(datos->toques_x[1], 1);
    for (int lectura = 1; lectura < 150; lectura++) {
        teclado.avanza_ms(1);
        recoge_entrada_usuario(datos);
    }
    EXPECT_EQ(datos->toques_x[0], 100);
    EXPECT_EQ(datos->toques_x[1], 100);
    EXPECT_TRUE(mensajes_cola().empty());
}

TEST_F(PruebaDatosJuego, RegistroNuloSeInforma)
{
    recoge_entrada_usuario(nullptr);
    destruye_datos_juego(nullptr);
    EXPECT_EQ(mensajes_cola(), std::vector<std::string>{"\nrecoge_entrada_usuario: puntero nulo"});
}
