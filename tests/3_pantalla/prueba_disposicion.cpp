// prueba_disposicion.cpp -- the layout at every size a player can pick: the scoreboard
// beside the playfield, never over it, at the largest scale that leaves it room.
#include "soporte.h"

#include "pantalla.h"

#include <allegro.h>

#include <string>
#include <vector>

namespace {

struct medida {
    int ancho, alto;
};

class PruebaDisposicion : public PruebaQuimbelo {
protected:
    void TearDown() override
    {
        gfx_driver = nullptr;
        escala = origen_x = origen_y = ancho_marcador = 0;
        PruebaQuimbelo::TearDown();
    }

    // The layout the game computes for a screen of that size. A driver without routines
    // stands in, so that SCREEN_W and SCREEN_H read the size.
    int dispone(medida m)
    {
        driver.w = m.ancho;
        driver.h = m.alto;
        gfx_driver = &driver;
        const int r = inicializa_motor_grafico();
        finaliza_motor_grafico();
        return r;
    }

    // Every rule of the layout for one size; "" when all hold.
    std::string comprueba(medida m)
    {
        if (int r = dispone(m); r != 0)
            return "result " + std::to_string(r);
        const int fin_campo = origen_x + ANCHO_CAMPO * escala; // first column past the field
        const int marcador = m.ancho - ancho_marcador;          // the scoreboard's first column
        if (escala < 1)
            return "scale " + std::to_string(escala);
        if (origen_x < 0 || origen_y < 0 || origen_y + ALTO_CAMPO * escala > m.alto)
            return "playfield off the screen";
        if (marcador < fin_campo)
            return "scoreboard over the playfield from column " + std::to_string(marcador);
        if (marcador != fin_campo)
            return "columns between the playfield and the scoreboard";
        if (ancho_marcador < m.ancho / 6)
            return "scoreboard " + std::to_string(ancho_marcador) + " wide";
        // One step more would not leave the scoreboard its sixth, or not fit the height.
        const int siguiente = escala + 1;
        if (ALTO_CAMPO * siguiente <= m.alto && ANCHO_CAMPO * siguiente + m.ancho / 6 <= m.ancho)
            return "scale " + std::to_string(escala) + " is not the largest";
        return "";
    }

    GFX_DRIVER driver{};
};

} // namespace

// Every width from the smallest usable to beyond any desktop, at heights that each set
// another scale, and the sizes the mode dialog lists.
TEST_F(PruebaDisposicion, ElMarcadorNuncaTapaElCampo)
{
    std::vector<medida> medidas;
    for (int alto : {200, 201, 239, 240, 399, 400, 480, 599, 600, 768, 799, 800, 960, 1024, 1080,
                     1200, 1440, 1600})
        for (int ancho = ANCHO_MINIMO; ancho <= 2600; ancho++)
            medidas.push_back({ancho, alto});
    for (medida m : std::vector<medida>{
             {320, 200},  {320, 240},  {640, 400},  {640, 480},  {800, 600},  {1024, 768},
             {1280, 960}, {1280, 1024}, {1600, 1200}, {320, 400},  {320, 480},  {320, 600},
             {360, 200},  {360, 240},  {360, 270},  {360, 360},  {360, 400},  {360, 480},
             {360, 600},  {376, 282},  {376, 308},  {376, 564},  {400, 300},  {400, 600},
             {1920, 1080}, {2560, 1440}, {300, 1600}})
        medidas.push_back(m);
    int fallos = 0;
    for (medida m : medidas) {
        const std::string fallo = comprueba(m);
        if (!fallo.empty() && fallos++ < 10)
            ADD_FAILURE() << m.ancho << "x" << m.alto << ": " << fallo;
    }
    EXPECT_EQ(fallos, 0);
    EXPECT_TRUE(mensajes_cola().empty());
}
