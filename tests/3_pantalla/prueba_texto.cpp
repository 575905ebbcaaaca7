// prueba_texto.cpp -- outlined text: outline, stretch, opaque and transparent backgrounds.
#include "soporte.h"

#include "diagnostico.h"
#include "pantalla.h"

#include <allegro.h>

namespace {

// Draws on an 8-bit bitmap filled with FONDO_DESTINO, so that counting the pixels still at that
// value tells what a call left untouched. This relies on none of the text's colours having the
// value 99.
class PruebaTexto : public PruebaQuimbelo {
protected:
    void SetUp() override
    {
        PruebaQuimbelo::SetUp();
        destino = create_bitmap_ex(8, 200, 100);
        clear_to_color(destino, FONDO_DESTINO);
        // makecol answers for the current colour depth, not for destino's, so these values fit the
        // bitmap only while that depth is 8 bits.
        negro = makecol(0, 0, 0);
        color = makecol(0, 128, 255);
        gris = makecol(192, 192, 192);
    }
    void TearDown() override
    {
        destroy_bitmap(destino);
        PruebaQuimbelo::TearDown();
    }
    // Counts the pixels of the rectangle equal to valor. getpixel gives -1 outside the bitmap, so
    // a rectangle past the edge adds nothing for a real colour.
    int cuenta(int x0, int y0, int w, int h, int valor) const
    {
        int n = 0;
        for (int y = y0; y < y0 + h; y++)
            for (int x = x0; x < x0 + w; x++)
                n += getpixel(destino, x, y) == valor;
        return n;
    }
    static constexpr int FONDO_DESTINO = 99;
    BITMAP *destino = nullptr;
    int negro = 0, color = 0, gris = 0;
};

} // namespace

TEST_F(PruebaTexto, TamanioPropioCopiaElContornoPixelAPixel)
{
    // "I" in the default font at its own size: 8 + 2 by 8 + 2 pixels.
    const int w = text_length(font, "I") + 2, h = text_height(font) + 2;
    ASSERT_EQ(w, 10);
    ASSERT_EQ(h, 10);
    escribe_texto(destino, font, 20, 30, w, h, color, gris, "%s", "I");
    // Reference: the glyph's own pixels, drawn once at (1, 1) of a blank bitmap.
    BITMAP *ref = create_bitmap_ex(8, w, h);
    clear_to_color(ref, 0);
    // Colour 1 on a transparent background over zeros: a pixel of ref reads 1 exactly where the
    // glyph is. Starting at (1, 1) leaves the margin the outline needs.
    textout_ex(ref, font, "I", 1, 1, 1, -1);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Outside the bitmap counts as no glyph, so border pixels can ask for their neighbours
            // too.
            auto glifo = [&](int gx, int gy) {
                return gx >= 0 && gy >= 0 && gx < w && gy < h && getpixel(ref, gx, gy) == 1;
            };
            int esperado = gris;
            // The glyph is tested before the outline because its inner pixels also have glyph
            // neighbours and must keep the text colour.
            if (glifo(x, y))
                esperado = color;
            else if (glifo(x - 1, y) || glifo(x + 1, y) || glifo(x, y - 1) || glifo(x, y + 1))
                esperado = negro; // outline on the four sides only, not the diagonals
            EXPECT_EQ(getpixel(destino, 20 + x, 30 + y), esperado) << x << "," << y;
        }
    destroy_bitmap(ref);
    // 20000 - 100 = 19900 pixels keep the fill, so nothing was drawn outside the rectangle.
    EXPECT_EQ(cuenta(0, 0, 200, 100, FONDO_DESTINO), 200 * 100 - w * h);
}

TEST_F(PruebaTexto, SeEstiraSobreElRectanguloEntero)
{
    // "Puntos:" is 58 x 10 at the font's size; stretched over 134 x 24.
    escribe_texto(destino, font, 10, 20, 134, 24, color, gris, "Puntos:");
    // Stretched pixels are not compared one by one: it is enough that the rectangle is covered,
    // that text and outline both survive, and that the other 20000 - 3216 = 16784 pixels are
    // untouched.
    EXPECT_EQ(cuenta(10, 20, 134, 24, FONDO_DESTINO), 0);
    EXPECT_GT(cuenta(10, 20, 134, 24, color), 0);
    EXPECT_GT(cuenta(10, 20, 134, 24, negro), 0);
    EXPECT_EQ(cuenta(0, 0, 200, 100, FONDO_DESTINO), 200 * 100 - 134 * 24);
}

TEST_F(PruebaTexto, TextoVacioSoloPintaElFondoOpaco)
{
    struct caso { int fondo; int pixeles_cambiados; } casos[] = {
        {gris, 40 * 12},
        {0, 40 * 12},   // 0 is a colour, not transparency
        {-1, 0},
    };
    for (auto c : casos) {
        SCOPED_TRACE(c.fondo);
        // Without this refill the -1 case would still count the 480 pixels painted by the case
        // before it.
        clear_to_color(destino, FONDO_DESTINO);
        escribe_texto(destino, font, 5, 5, 40, 12, color, c.fondo, "%s", "");
        EXPECT_EQ(200 * 100 - cuenta(0, 0, 200, 100, FONDO_DESTINO), c.pixeles_cambiados);
    }
}

TEST_F(PruebaTexto, FondoTransparenteSoloDejaTextoYContorno)
{
    escribe_texto(destino, font, 0, 0, 58, 10, color, -1, "Puntos:");
    int otros = 0;
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 58; x++) {
            int p = getpixel(destino, x, y);
            // Adds 1 for a pixel that is neither fill, text nor outline, such as a background
            // painted by mistake.
            otros += p != FONDO_DESTINO && p != color && p != negro;
        }
    EXPECT_EQ(otros, 0);
    EXPECT_GT(cuenta(0, 0, 58, 10, FONDO_DESTINO), 0);
    EXPECT_GT(cuenta(0, 0, 58, 10, color), 0);
}

TEST_F(PruebaTexto, TextoDemasiadoLargoSeCortaYNulosNoDibujan)
{
    std::string largo(3000, 'x');
    // The length arrives through %s, so it shows only once the text is formatted. The test asks
    // for a filled rectangle and no message, not for where the cut falls.
    escribe_texto(destino, font, 0, 0, 200, 10, color, gris, "%s", largo.c_str());
    EXPECT_EQ(cuenta(0, 0, 200, 10, FONDO_DESTINO), 0);
    EXPECT_TRUE(mensajes_cola().empty());

    clear_to_color(destino, FONDO_DESTINO);
    // Either null pointer alone is enough to draw nothing, and each call queues its own copy of
    // the same message.
    escribe_texto(nullptr, font, 0, 0, 10, 10, color, gris, "x");
    escribe_texto(destino, nullptr, 0, 0, 10, 10, color, gris, "x");
    EXPECT_EQ(cuenta(0, 0, 200, 100, FONDO_DESTINO), 200 * 100);
    EXPECT_EQ(mensajes_cola(), (std::vector<std::string>{"\nescribe_texto: punteros nulos",
                                                         "\nescribe_texto: punteros nulos"}));
}
