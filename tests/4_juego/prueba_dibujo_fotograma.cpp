// prueba_dibujo_fotograma.cpp -- the frame's back-buffer drawing: brick outlines and colours, ball
// and paddle.
#include "comun_fotograma.h"

#include "diagnostico.h"

#include <string>

namespace {

// The 5 x 5 block of cell (i, j) as text: '#' line colour, 'o' any other colour.
std::string bloque(BITMAP *b, int i, int j)
{
    std::string s;
    for (int y = 0; y < 5; y++) {
        for (int x = 0; x < 5; x++)
            s += getpixel(b, 5 * i + x, 5 * j + y) == colores_ladrillo[0] ? '#' : 'o';
        s += '\n';
    }
    return s;
}

class PruebaLadrillos : public PruebaDisplay {
protected:
    void pinta_todo() { dibuja_ladrillos(&datos, 0, 0, MAPA_ANCHO, MAPA_ALTO); }
};

} // namespace

TEST_F(PruebaLadrillos, CeldaSueltaTieneContornoDeUnPixel)
{
    putpixel(datos.ladrillos, 10, 10, 7);
    pinta_todo();
    EXPECT_EQ(bloque(datos.buffer, 10, 10), "#####\n#ooo#\n#ooo#\n#ooo#\n#####\n");
    EXPECT_EQ(getpixel(datos.buffer, 52, 52), colores_ladrillo[7]);
    EXPECT_EQ(getpixel(datos.buffer, 49, 52), colores_ladrillo[0]); // the empty neighbour
}

TEST_F(PruebaLadrillos, LineasEntreLadrillosDistintosYNingunaDentroDeUno)
{
    // Same value side by side: one brick. Different values: a two-pixel line.
    putpixel(datos.ladrillos, 20, 5, 3);
    putpixel(datos.ladrillos, 21, 5, 3);
    putpixel(datos.ladrillos, 22, 5, 19); // same colour entry as 3, another brick
    pinta_todo();
    EXPECT_EQ(bloque(datos.buffer, 20, 5), "#####\n#oooo\n#oooo\n#oooo\n#####\n");
    EXPECT_EQ(bloque(datos.buffer, 21, 5), "#####\noooo#\noooo#\noooo#\n#####\n");
    EXPECT_EQ(bloque(datos.buffer, 22, 5), "#####\n#ooo#\n#ooo#\n#ooo#\n#####\n");
    EXPECT_EQ(getpixel(datos.buffer, 107, 27), colores_ladrillo[3]);
    EXPECT_EQ(getpixel(datos.buffer, 112, 27), colores_ladrillo[3]);
}

TEST_F(PruebaLadrillos, ColorPorValorModuloDieciseisYBordesDelMapa)
{
    struct caso { int valor, entrada; } casos[] = {{21, 5}, {16, 0}, {255, 15}, {1, 1}};
    for (auto c : casos) {
        SCOPED_TRACE(c.valor);
        clear(datos.ladrillos);
        putpixel(datos.ladrillos, 0, 0, c.valor);      // map corner: lines on its edges
        putpixel(datos.ladrillos, 49, 39, c.valor);
        pinta_todo();
        EXPECT_EQ(getpixel(datos.buffer, 2, 2), colores_ladrillo[c.entrada]);
        // Inside in entry 0 (a multiple of 16) the whole block reads as line colour.
        const std::string contorno = c.entrada ? "#####\n#ooo#\n#ooo#\n#ooo#\n#####\n"
                                               : "#####\n#####\n#####\n#####\n#####\n";
        EXPECT_EQ(bloque(datos.buffer, 0, 0), contorno);
        EXPECT_EQ(bloque(datos.buffer, 49, 39), contorno);
    }
    // A multiple of 16 is black inside but still outlined, and still a brick.
    putpixel(datos.ladrillos, 49, 39, 16);
    EXPECT_EQ(es_borde_ladrillo(&datos, 48, 39, 16), 1);
    EXPECT_EQ(es_borde_ladrillo(&datos, 49, 39, 16), 0);
    EXPECT_EQ(es_borde_ladrillo(&datos, 50, 39, 16), 1);
    EXPECT_EQ(es_borde_ladrillo(&datos, -1, 0, 16), 1);
    EXPECT_EQ(es_borde_ladrillo(&datos, 0, 40, 16), 1);
}

// In a true-colour depth every entry keeps its components whole, so each of the 16 is
// told apart from its neighbours (dark blue and blue share a 3-3-2 palette entry).
TEST_F(PruebaLadrillos, LosDieciseisColoresSonLosDeSuValor)
{
    set_color_depth(32);
    inicializa_colores();
    for (int i = 0; i < 16; i++) {
        const color_real &c = COLORES_REALES[i];
        EXPECT_EQ(getr32(colores_ladrillo[i]), c.r) << i << " " << c.nombre;
        EXPECT_EQ(getg32(colores_ladrillo[i]), c.g) << i << " " << c.nombre;
        EXPECT_EQ(getb32(colores_ladrillo[i]), c.b) << i << " " << c.nombre;
    }
    set_color_depth(8);
    inicializa_colores();
    for (int i = 0; i < 16; i++) {
        const color_real &c = COLORES_REALES[i];
        EXPECT_EQ(colores_ladrillo[i], makecol8(c.r, c.g, c.b)) << i << " " << c.nombre;
    }
}

TEST_F(PruebaLadrillos, SoloPintaLasCeldasPedidas)
{
    clear_to_color(datos.ladrillos, 4);
    clear_to_color(datos.buffer, 77);
    dibuja_ladrillos(&datos, 3, 2, 5, 3);
    int pintados = 0;
    for (int y = 0; y < ALTO_CAMPO; y++)
        for (int x = 0; x < ANCHO_CAMPO; x++)
            if (getpixel(datos.buffer, x, y) != 77) {
                pintados++;
                EXPECT_TRUE(x >= 15 && x < 25 && y >= 10 && y < 15) << x << "," << y;
            }
    EXPECT_EQ(pintados, 50);
}

TEST_F(PruebaDisplay, PelotaRedondeaHaciaAbajoYRaquetaAlMasCercano)
{
    datos.pelota_x = ftofix(100.7);
    datos.pelota_y = ftofix(150.2);
    dibujar_pelota(&datos);
    EXPECT_EQ(zonas_de(lista_repintado).front(), (zona{98, 148, 5, 5}));
    EXPECT_EQ(getpixel(datos.buffer, 98, 148), 201);
    EXPECT_EQ(getpixel(datos.buffer, 102, 152), 201);
    EXPECT_EQ(getpixel(datos.buffer, 97, 148), 77);

    struct caso { fixed x; int izquierda; } casos[] = {
        {ftofix(125.5), 106}, {ftofix(125.49), 105}, {itofix(20), 0}, {ftofix(-0.5), -20}};
    for (auto c : casos) {
        SCOPED_TRACE(c.izquierda);
        limpia_lista_borrado(lista_repintado);
        datos.raqueta_x = c.x;
        dibujar_raqueta(&datos);
        EXPECT_EQ(zonas_de(lista_repintado).front(), (zona{c.izquierda, 190, 40, 5}));
    }
    EXPECT_EQ(getpixel(datos.buffer, 106, 190), 202);
    EXPECT_EQ(getpixel(datos.buffer, 145, 194), 202);
    EXPECT_EQ(getpixel(datos.buffer, 106, 189), 77);
}

TEST_F(PruebaDisplay, RegistroNuloNoDibujaNada)
{
    dibuja_pantalla(nullptr);
    dibujar_pelota(nullptr);
    dibujar_raqueta(nullptr);
    dibuja_marcador(datos.buffer, nullptr);
    dibuja_marco_pantalla(nullptr);
    EXPECT_EQ(mensajes_cola(), (std::vector<std::string>{"\ndibuja_pantalla: puntero nulo",
                                                         "\ndibujar_pelota: puntero nulo",
                                                         "\ndibujar_raqueta: puntero nulo",
                                                         "\ndibuja_marcador: punteros nulos",
                                                         "\ndibuja_marco_pantalla: Puntero nulo"}));
    EXPECT_TRUE(zonas_de(lista_repintado).empty());
    EXPECT_TRUE(zonas_de(lista_volcado).empty());
}
