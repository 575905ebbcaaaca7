// prueba_zonas.cpp -- the frame's zones: whole-cell repaints from the brick map, clipped
// copies to the screen, and what a frame of play marks.
#include "comun_fotograma.h"

#include "diagnostico.h"

namespace {

// Bounding box of the destination pixels that no longer hold `fondo`; {0,0,0,0} if none.
zona cambiado(BITMAP *b, int fondo)
{
    int x0 = b->w, y0 = b->h, x1 = -1, y1 = -1;
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++)
            if (getpixel(b, x, y) != fondo) {
                x0 = std::min(x0, x), y0 = std::min(y0, y);
                x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return {0, 0, 0, 0};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

int patron(int x, int y) { return (x * 7 + y * 3) % 200 + 1; }

void pinta_patron(BITMAP *b)
{
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++)
            putpixel(b, x, y, patron(x, y));
}

} // namespace

// The worked example: scale 2, origin (10, 0), the ball at (100, 150).
TEST_F(PruebaDisplay, EjemploDeLaPelotaEnDosFotogramas)
{
    escala = 2, origen_x = 10, origen_y = 0;
    BITMAP *pantalla = create_bitmap_ex(8, 640, 480);
    pinta_patron(datos.buffer);
    clear_to_color(datos.ladrillos, 0);
    putpixel(datos.ladrillos, 20, 30, 5);
    datos.pelota_x = itofix(100);
    datos.pelota_y = itofix(150);

    dibujar_pelota(&datos);
    EXPECT_EQ(zonas_de(lista_repintado), (std::vector<zona>{{98, 148, 5, 5}}));
    EXPECT_EQ(zonas_de(lista_volcado), (std::vector<zona>{{98, 148, 5, 5}}));

    clear_to_color(pantalla, 255);
    vuelca_zonas(pantalla, &datos);
    EXPECT_EQ(cambiado(pantalla, 255), (zona{206, 296, 10, 10}));
    // Each back-buffer pixel became a 2 x 2 block.
    EXPECT_EQ(getpixel(pantalla, 206, 296), getpixel(datos.buffer, 98, 148));
    EXPECT_EQ(getpixel(pantalla, 215, 305), getpixel(datos.buffer, 102, 152));
    EXPECT_TRUE(zonas_de(lista_volcado).empty());

    // Next frame: the ball's zone becomes cells 19-20 x 29-30, repainted from the map.
    repinta_zonas(&datos);
    EXPECT_TRUE(zonas_de(lista_repintado).empty());
    EXPECT_EQ(zonas_de(lista_volcado), (std::vector<zona>{{95, 145, 10, 10}}));
    EXPECT_EQ(getpixel(datos.buffer, 96, 146), colores_ladrillo[0]);
    EXPECT_EQ(getpixel(datos.buffer, 102, 152), colores_ladrillo[5]); // cell (20, 30)
    EXPECT_EQ(getpixel(datos.buffer, 105, 150), patron(105, 150));     // column 21 untouched
    EXPECT_EQ(getpixel(datos.buffer, 100, 155), patron(100, 155));     // row 31 untouched

    clear_to_color(pantalla, 255);
    vuelca_zonas(pantalla, &datos);
    EXPECT_EQ(cambiado(pantalla, 255), (zona{200, 290, 20, 20}));
    destroy_bitmap(pantalla);
}

TEST_F(PruebaDisplay, RepintarTrabajaEnCeldasEnterasRecortadasAlMapa)
{
    clear_to_color(datos.ladrillos, 3);
    struct caso { zona marcada, repintada; } casos[] = {
        {{0, 0, 5, 5}, {0, 0, 10, 10}},          // ends on a cell boundary: one more cell
        {{0, 0, 250, 200}, {0, 0, 250, 200}},    // end bounds 51 x 41 cut to the map
        {{35, 20, 1, 1}, {35, 20, 5, 5}},        // a removed brick cell
        {{-2, 100, 5, 5}, {0, 100, 5, 10}},      // touching the left wall
        {{-7, 0, 5, 5}, {0, 0, 5, 10}},
        {{248, 198, 5, 5}, {245, 195, 5, 5}},    // past the right and bottom edges
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.marcada));
        clear_to_color(datos.buffer, 77);
        const auto &[x, y, w, h] = c.marcada;
        marca_zona_borrado(lista_repintado, x, y, w, h);
        repinta_zonas(&datos);
        EXPECT_EQ(zonas_de(lista_volcado), (std::vector<zona>{c.repintada, c.marcada}));
        // Painted exactly the cells of the repainted rectangle.
        BITMAP *b = datos.buffer;
        for (int py = 0; py < b->h; py++)
            for (int px = 0; px < b->w; px++) {
                const auto &[rx, ry, rw, rh] = c.repintada;
                bool dentro = px >= rx && px < rx + rw && py >= ry && py < ry + rh;
                if ((getpixel(b, px, py) != 77) != dentro) {
                    ADD_FAILURE() << "pixel " << px << "," << py;
                    px = b->w, py = b->h;
                }
            }
        limpia_lista_borrado(lista_volcado);
    }
}

// A removed region leaves one zone per cell; the cells are painted once and reach the copy
// as the rows of cells they make up, not one zone each.
TEST_F(PruebaDisplay, RepintarJuntaLasZonasQueSeTocanOSeSolapan)
{
    clear_to_color(datos.ladrillos, 3);
    for (int j = 4; j < 6; j++)
        for (int i = 3; i < 7; i++)
            marca_zona_borrado(lista_repintado, 5 * i, 5 * j, 1, 1);
    marca_zona_borrado(lista_repintado, 15, 20, 5, 5);      // cells 3-4 x 4-5 again
    marca_zona_borrado(lista_repintado, 40, 20, 1, 1);      // apart: cell 8, 4
    limpia_lista_borrado(lista_volcado);
    repinta_zonas(&datos);
    EXPECT_EQ(zonas_de(lista_volcado), (std::vector<zona>{{40, 20, 5, 5}, {15, 20, 20, 10}}));
    EXPECT_TRUE(zonas_de(lista_repintado).empty());
    EXPECT_EQ(cambiado(datos.buffer, 77), (zona{15, 20, 30, 10}));
    EXPECT_EQ(getpixel(datos.buffer, 37, 22), 77); // cell 7, 4 was not marked
}

TEST_F(PruebaDisplay, VolcarRecortaSaltaLoDeFueraYVaciaLaLista)
{
    escala = 2, origen_x = 10, origen_y = 4;
    pinta_patron(datos.buffer);
    BITMAP *pantalla = create_bitmap_ex(8, 640, 480);
    struct caso { zona marcada; zona destino; } casos[] = {
        {{20, 30, 5, 5}, {50, 64, 10, 10}},
        {{-2, 10, 5, 5}, {10, 24, 10, 10}},     // cut at x 0, width kept
        {{0, -3, 4, 6}, {10, 4, 8, 12}},
        {{240, 0, 20, 5}, {490, 4, 20, 10}},    // cut at the right edge
        {{0, 190, 5, 30}, {10, 384, 10, 20}},   // cut at the bottom edge
        {{250, 0, 5, 5}, {0, 0, 0, 0}},         // skipped
        {{0, 200, 5, 5}, {0, 0, 0, 0}},         // skipped
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.marcada));
        clear_to_color(pantalla, 255);
        const auto &[x, y, w, h] = c.marcada;
        marca_zona_borrado(lista_volcado, x, y, w, h);
        vuelca_zonas(pantalla, &datos);
        EXPECT_EQ(cambiado(pantalla, 255), c.destino);
        EXPECT_TRUE(zonas_de(lista_volcado).empty());
    }
    // A skipped zone does not stop the walk: the older zone is still copied.
    clear_to_color(pantalla, 255);
    marca_zona_borrado(lista_volcado, 20, 30, 5, 5);
    marca_zona_borrado(lista_volcado, 300, 30, 5, 5);
    vuelca_zonas(pantalla, &datos);
    EXPECT_EQ(cambiado(pantalla, 255), (zona{50, 64, 10, 10}));
    EXPECT_TRUE(zonas_de(lista_volcado).empty());

    // Empty lists copy and paint nothing.
    clear_to_color(pantalla, 255);
    clear_to_color(datos.buffer, 77);
    repinta_zonas(&datos);
    vuelca_zonas(pantalla, &datos);
    EXPECT_EQ(cambiado(pantalla, 255), (zona{0, 0, 0, 0}));
    EXPECT_EQ(cambiado(datos.buffer, 77), (zona{0, 0, 0, 0}));
    destroy_bitmap(pantalla);
}

// In steady play a frame repaints and copies the ball's and the paddle's areas
// and nothing else.
TEST_F(PruebaDisplay, FotogramaEstableSoloTocaPelotaYRaqueta)
{
    datos.pelota_x = itofix(100);
    datos.pelota_y = itofix(150);
    datos.raqueta_x = itofix(125);
    marca_zona_borrado(lista_repintado, 0, 0, ANCHO_CAMPO, ALTO_CAMPO); // the serve
    for (int fotograma = 0; fotograma < 3; fotograma++) {
        repinta_zonas(&datos);
        dibujar_pelota(&datos);
        dibujar_raqueta(&datos);
        if (fotograma == 0) {
            limpia_lista_borrado(lista_volcado);
            continue;
        }
        EXPECT_EQ(zonas_de(lista_repintado),
                  (std::vector<zona>{{105, 190, 40, 5}, {98, 148, 5, 5}}));
        // The repainted cells reach lista_volcado top to bottom, before the sprites' marks.
        EXPECT_EQ(zonas_de(lista_volcado),
                  (std::vector<zona>{{105, 190, 40, 5}, {98, 148, 5, 5}, {105, 190, 45, 10},
                                     {95, 145, 10, 10}}));
        limpia_lista_borrado(lista_volcado);
    }
}
