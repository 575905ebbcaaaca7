// prueba_pausa.cpp -- the pause on a simulated keyboard: P asks for it, P or ENTER
// resumes, ESC leaves the game, and the game's clocks stand still meanwhile.
#include "juego_prueba.h"

namespace {

class Pausa : public PruebaJuego {
protected:
    teclado_simulado teclado;
};

TEST_F(Pausa, PPideLaPausaYSoloElla)
{
    recoge_entrada_usuario(datos);
    EXPECT_EQ(pausa_pedida(datos), 0);
    teclado.pulsa(KEY_LEFT);
    recoge_entrada_usuario(datos);
    EXPECT_EQ(pausa_pedida(datos), 0);
    teclado.avanza_ms(10);
    teclado.pulsa(KEY_P);
    recoge_entrada_usuario(datos);
    EXPECT_EQ(pausa_pedida(datos), 1);
    // A game being left is not paused on its way out.
    datos->estado |= JUEGO_ABANDONO;
    EXPECT_EQ(pausa_pedida(datos), 0);
}

// The timer thread went on counting during the pause: those ticks are dropped, not run
// after it, and a waiting serve waits its one to two seconds again from the end.
TEST_F(Pausa, LaPausaTiraSusTicksYElSaqueEsperaDeNuevo)
{
    struct caso {
        const char *nombre;
        int tecla;
        bool abandona;
    } casos[] = {{"P", KEY_P, false}, {"ENTER", KEY_ENTER, false}, {"ESC", KEY_ESC, true}};
    for (const caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        datos->estado = 0;
        ticks_juego.store(240);
        segundos.store(17);
        int32_t segundo_saque = 12;
        // Other keys do not resume; the pause reads until one that does.
        teclado.entra(KEY_SPACE);
        teclado.entra(c.tecla);
        pausa_partida(datos, &segundo_saque);
        EXPECT_EQ(ticks_juego.load(), 0);
        EXPECT_EQ(segundo_saque, 17);
        EXPECT_EQ((datos->estado & JUEGO_ABANDONO) != 0, c.abandona);
        teclado.avanza_ms(10);
    }
    EXPECT_TRUE(mensajes_cola().empty());
}

} // namespace
