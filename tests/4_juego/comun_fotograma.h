// comun_fotograma.h -- the frame tests' fixture: a game record on memory bitmaps, the
// erase lists.
#pragma once

#include "soporte.h"

#include "pantalla.h"
#include "juego_interno.h"

#include <allegro.h>

#include <array>
#include <vector>


// Lets tests draw into a record and check the result pixel by pixel; the fixture owns the record's
// four bitmaps, so teardown frees them and zeroes the layout globals that outlive each test.
class PruebaDisplay : public PruebaQuimbelo {
protected:
    void SetUp() override
    {
        PruebaQuimbelo::SetUp();
        ASSERT_EQ(inicializa_lista_borrado(), 0);
        inicializa_colores();
        datos.buffer = create_bitmap_ex(8, ANCHO_CAMPO, ALTO_CAMPO);
        datos.ladrillos = create_bitmap_ex(8, MAPA_ANCHO, MAPA_ALTO);
        datos.spr_pelota = create_bitmap_ex(8, 5, 5);
        datos.spr_raqueta = create_bitmap_ex(8, 40, 5);
        clear(datos.ladrillos);
        // Distinct fills show by value whether a pixel is untouched (77), ball (201) or paddle
        // (202).
        clear_to_color(datos.buffer, 77);
        clear_to_color(datos.spr_pelota, 201);
        clear_to_color(datos.spr_raqueta, 202);
    }
    void TearDown() override
    {
        finaliza_motor_grafico();
        // The pointers are still null if the assertion ended SetUp early, as TearDown runs even
        // then.
        for (BITMAP *b : {datos.buffer, datos.ladrillos, datos.spr_pelota, datos.spr_raqueta})
            if (b)
                destroy_bitmap(b);
        escala = origen_x = origen_y = ancho_marcador = 0;
        PruebaQuimbelo::TearDown();
    }
    datos_juego datos{};
};
