// prueba_pulsaciones.cpp -- which key-buffer entries count as presses: a held key's
// auto-repeat never, a quick second tap always, and two taps between two reads twice.
#include "soporte.h"

#include "plataforma.h"

#include <allegro.h>

#include <vector>

namespace {

class Pulsaciones : public PruebaQuimbelo {
protected:
    // The keys counted by one read of the presses.
    std::vector<int> toma()
    {
        bool pulsadas[KEY_MAX];
        toma_pulsaciones(pulsadas);
        std::vector<int> r;
        for (int k = 0; k < KEY_MAX; k++)
            if (pulsadas[k])
                r.push_back(k);
        return r;
    }
    teclado_simulado teclado;
    const std::vector<int> nada{};
    const std::vector<int> arriba{KEY_UP};
};

// The X server repeats a held key after 660 ms and then every 40 ms or so; the game
// tells a repeat from a new press by the key not having been let go since.
TEST_F(Pulsaciones, LaRepeticionDeUnaTeclaSostenidaNoCuenta)
{
    teclado.pulsa(KEY_UP);
    EXPECT_EQ(toma(), arriba);
    for (int ms : {660, 40, 40}) {
        teclado.avanza_ms(ms);
        teclado.entra(KEY_UP);
        EXPECT_EQ(toma(), nada) << "a repeat counted after " << ms << " ms";
    }
    // Let go and pressed again: a press.
    teclado.sostiene(KEY_UP, false);
    teclado.avanza_ms(10);
    EXPECT_EQ(toma(), nada);
    teclado.avanza_ms(10);
    teclado.pulsa(KEY_UP);
    EXPECT_EQ(toma(), arriba);
}

// The library may apply a quick tap's release and the next press at once, so the
// release is never seen: an entry sooner than any repeat is a new press.
TEST_F(Pulsaciones, UnSegundoToqueRapidoCuentaAunqueNoSeVieraLaSuelta)
{
    teclado.pulsa(KEY_UP);
    EXPECT_EQ(toma(), arriba);
    teclado.avanza_ms(60);
    teclado.entra(KEY_UP);
    EXPECT_EQ(toma(), arriba);
}

// A repeat still in the buffer when its key is let go is judged by the hold it came from.
TEST_F(Pulsaciones, UnaRepeticionQueEsperabaAlSoltarNoCuenta)
{
    teclado.pulsa(KEY_UP);
    EXPECT_EQ(toma(), arriba);
    teclado.avanza_ms(700);
    teclado.entra(KEY_UP);
    teclado.sostiene(KEY_UP, false);
    EXPECT_EQ(toma(), nada);
    teclado.avanza_ms(10);
    teclado.pulsa(KEY_UP);
    EXPECT_EQ(toma(), arriba) << "the release was seen: the next entry is a press";
}

TEST_F(Pulsaciones, DosToquesEntreDosLecturasCuentanDosVeces)
{
    teclado.entra(KEY_DOWN);
    teclado.entra(KEY_UP);
    teclado.entra(KEY_DOWN);
    EXPECT_EQ(toma(), (std::vector<int>{KEY_UP, KEY_DOWN}));
    teclado.avanza_ms(10);
    EXPECT_EQ(toma(), std::vector<int>{KEY_DOWN});
    teclado.avanza_ms(10);
    EXPECT_EQ(toma(), nada);
}

// Whatever is held when the presses are forgotten counts again only once let go.
TEST_F(Pulsaciones, OlvidarDejaLasTeclasSostenidasSinContar)
{
    teclado.sostiene(KEY_ENTER, true);
    olvida_pulsaciones();
    teclado.avanza_ms(10);
    teclado.entra(KEY_ENTER);
    EXPECT_EQ(tecla_pulsada({KEY_ENTER, KEY_ESC}), 0);
    teclado.sostiene(KEY_ENTER, false);
    teclado.avanza_ms(10);
    EXPECT_EQ(tecla_pulsada({KEY_ENTER, KEY_ESC}), 0);
    teclado.avanza_ms(10);
    teclado.pulsa(KEY_ENTER);
    teclado.entra(KEY_ESC);
    EXPECT_EQ(tecla_pulsada({KEY_ESC, KEY_ENTER}), KEY_ESC) << "the first of the keys asked for";
}

} // namespace
