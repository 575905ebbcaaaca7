// juego_prueba.h -- what the play tests share: a real game record on the library
// without a display, the erase lists, the log, and a memory bitmap standing in for
// the screen while the serve paints its frame.
#pragma once

#include "soporte.h"

#include "diagnostico.h"
#include "pantalla.h"
#include "programa.h"
#include "juego_interno.h"

#include <allegro.h>

#include <string>
#include <utility>
#include <vector>

constexpr fixed px(int pixeles) { return pixeles << 16; }

class PruebaJuego : public PruebaQuimbelo {
protected:
    void SetUp() override
    {
        PruebaQuimbelo::SetUp();
        if (!lista_repintado) {
            ASSERT_EQ(inicializa_lista_borrado(), 0);
        }
        limpia_lista_borrado(lista_repintado);
        limpia_lista_borrado(lista_volcado);
        datos = inicializa_datos_juego();
        ASSERT_NE(datos, nullptr);
        datos->raqueta_x = px(125);
        pantalla = create_bitmap(320, 200);
        ASSERT_NE(pantalla, nullptr);
        pantalla_anterior = screen;
        screen = pantalla;
    }
    void TearDown() override
    {
        screen = pantalla_anterior;
        if (pantalla)
            destroy_bitmap(pantalla);
        destruye_datos_juego(datos);
        limpia_lista_borrado(lista_repintado);
        limpia_lista_borrado(lista_volcado);
        PruebaQuimbelo::TearDown();
    }

    // Starts the log; lineas_juego() then returns only what came after its header.
    void abre_log(unsigned capacidad = 5000)
    {
        ASSERT_EQ(inicializa_logging(capacidad), 0);
        lineas_cabecera = lineas_log().size();
    }
    std::vector<std::string> lineas_juego() const
    {
        auto todas = lineas_log();
        if (todas.size() < lineas_cabecera)
            return {};
        return {todas.begin() + long(lineas_cabecera), todas.end()};
    }

    // The ball at rest nowhere near anything, the paddle centred, no bricks.
    void coloca_pelota(int x, int y, int angulo, fixed velocidad = px(1))
    {
        datos->pelota_x = px(x);
        datos->pelota_y = px(y);
        datos->angulo = px(angulo);
        datos->velocidad = velocidad;
    }
    void pon_ladrillos(const std::vector<std::pair<int, int>> &celdas, int valor)
    {
        for (auto [x, y] : celdas)
            putpixel(datos->ladrillos, x, y, valor);
    }
    int celda(int x, int y) const { return getpixel(datos->ladrillos, x, y); }

    datos_juego *datos = nullptr;
    BITMAP *pantalla = nullptr;
    BITMAP *pantalla_anterior = nullptr;
    size_t lineas_cabecera = 0;
};
