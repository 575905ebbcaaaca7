// prueba_pausa.cpp -- the pause on a simulated keyboard: P asks for it, P or ENTER
// resumes, ESC leaves the game, and the game's clocks stand still meanwhile.
#include "juego_prueba.h"

#include <functional>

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

// A focus lost, however often the library says so before the game looks, is one pause;
// one lost during the pause is not another pause after it.
TEST_F(Pausa, PerderElFocoPideUnaSolaPausa)
{
    vigila_foco();
    al_perder_el_foco();
    al_perder_el_foco();
    recoge_entrada_usuario(datos);
    EXPECT_EQ(pausa_pedida(datos), 1);
    EXPECT_EQ(pausa_pedida(datos), 0);

    int32_t segundo_saque = 0;
    al_perder_el_foco();
    teclado.entra(KEY_P);
    pausa_partida(datos, &segundo_saque);
    recoge_entrada_usuario(datos);
    EXPECT_EQ(pausa_pedida(datos), 0);

    al_perder_el_foco();
    deja_de_vigilar_foco();
    EXPECT_EQ(pausa_pedida(datos), 0);
    EXPECT_TRUE(mensajes_cola().empty());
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

// The messages over the playfield stand for their time with no key, on the clock the
// test drives, and a key that cuts them short does so at once.
TEST_F(Pausa, LosMensajesDuranSuTiempoSinTecla)
{
    const struct {
        const char *nombre;
        std::function<void(datos_juego *)> muestra;
        int ms;
    } casos[] = {
        {"NIVEL SUPERADO", [](datos_juego *) { muestra_nivel_superado(); }, 1500},
        {"FIN DE LA PARTIDA", muestra_fin_de_partida, 2000},
        {"ENHORABUENA", muestra_victoria, 2000},
        {"NO HAY NINGUN NIVEL", [](datos_juego *) { muestra_sin_niveles(); }, 2000},
    };
    constexpr int PASO = 20;
    teclado.avanza_al_leer(PASO);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        int antes = teclado.ms_pasados();
        c.muestra(datos);
        int esperado = teclado.ms_pasados() - antes;
        EXPECT_GE(esperado, c.ms);
        EXPECT_LE(esperado, c.ms + 4 * PASO);

        teclado.entra(KEY_SPACE);
        antes = teclado.ms_pasados();
        c.muestra(datos);
        EXPECT_LE(teclado.ms_pasados() - antes, 4 * PASO);
    }
    EXPECT_TRUE(mensajes_cola().empty());
}

} // namespace
