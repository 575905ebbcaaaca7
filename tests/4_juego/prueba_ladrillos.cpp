// prueba_ladrillos.cpp -- brick removal on a real brick map: whole regions by edge
// contact, the recursive visiting order kept by the explicit stack, the score, the
// repaint marks, the level-finished test and a region as large as the map.
#include "juego_prueba.h"

#include <cstdio>
#include <set>

namespace {

// Rebuilds the log text for one removed cell, so a test can compare the removal order line by
// line; it must match the game's wording exactly.
std::string linea_borrado(int x, int y, int color)
{
    char texto[80];
    snprintf(texto, sizeof texto, "elimina_ladrillo: borrando %d,%d de color %d", x, y, color);
    return texto;
}

// The fill as it reads, recursively: the order the game's fill must keep.
void orden_recursivo(std::vector<std::vector<int>> &mapa, int x, int y, int color,
                     std::vector<std::pair<int, int>> &orden)
{
    // The bounds are tested before the map is indexed. A cell already cleared fails the colour
    // test too, so the colour passed in must not be 0 or the recursion would not end.
    if (x < 0 || y < 0 || x >= MAPA_ANCHO || y >= MAPA_ALTO || mapa[y][x] != color)
        return;
    // Clearing the cell before visiting its neighbours keeps a loop in the region from being
    // walked twice.
    mapa[y][x] = 0;
    orden.push_back({x, y});
    orden_recursivo(mapa, x, y + 1, color, orden);
    orden_recursivo(mapa, x + 1, y, color, orden);
    orden_recursivo(mapa, x - 1, y, color, orden);
    orden_recursivo(mapa, x, y - 1, color, orden);
}

class Ladrillos : public PruebaJuego {
protected:
    // Returns the repaint marks in the order they were made. The walk starts at siguiente because
    // the list's first node is a head that holds no mark.
    std::vector<zona_borrado> marcas_repintado() const
    {
        std::vector<zona_borrado> v;
        for (zona_borrado *z = lista_repintado->siguiente; z; z = z->siguiente)
            v.insert(v.begin(), *z); // the list is newest first
        return v;
    }
    int celdas_con(int valor) const
    {
        int n = 0;
        for (int y = 0; y < MAPA_ALTO; y++)
            for (int x = 0; x < MAPA_ANCHO; x++)
                n += celda(x, y) == valor;
        return n;
    }
};

TEST_F(Ladrillos, LaRegionSeBorraEnElOrdenAbajoDerechaIzquierdaArriba)
{
    abre_log();
    // A winding region with branches, dead ends and a loop, beside a brick of another value.
    const char *dibujo[] = {
        "#####.##",
        "#...#..#",
        "#.#.####",
        "###.#..#",
        "....####",
        ".##.#.5.",
    };
    // The reference fill clears the map it walks, so it gets its own copy, full size because its
    // bounds are those of the whole map.
    std::vector<std::vector<int>> copia(MAPA_ALTO, std::vector<int>(MAPA_ANCHO, 0));
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 8; x++) {
            int v = dibujo[y][x] == '#' ? 4 : dibujo[y][x] == '5' ? 5 : 0;
            putpixel(datos->ladrillos, 10 + x, 10 + y, v);
            copia[10 + y][10 + x] = v;
        }
    std::vector<std::pair<int, int>> esperado;
    // The start is column 4, row 2 of the drawing. The fill first runs down through 14,13, 14,14
    // and 14,15, then backs up to 14,14 and turns right to 15,14.
    orden_recursivo(copia, 14, 12, 4, esperado);

    elimina_ladrillo(datos, 14, 12, -1);

    std::vector<std::string> lineas;
    for (auto [x, y] : esperado)
        lineas.push_back(linea_borrado(x, y, 4));
    EXPECT_EQ(lineas_juego(), lineas);
    auto marcas = marcas_repintado();
    ASSERT_EQ(marcas.size(), esperado.size());
    for (size_t i = 0; i < marcas.size(); i++) {
        // Marks are placed in pixels, five to a cell, so cell 14,12 is marked at 70,60, while the
        // size stays 1 by 1.
        EXPECT_EQ(marcas[i].x, 5 * esperado[i].first);
        EXPECT_EQ(marcas[i].y, 5 * esperado[i].second);
        EXPECT_EQ(marcas[i].ancho, 1);
        EXPECT_EQ(marcas[i].alto, 1);
    }
    // One point per cell: 26 here. The detached pair and the 5 remain, so the level is not
    // finished.
    EXPECT_EQ(datos->puntos, int(esperado.size()));
    EXPECT_EQ(celdas_con(4), 2) << "the detached pair .##. at the bottom left stays";
    EXPECT_EQ(celdas_con(5), 1);
    EXPECT_EQ(datos->estado & JUEGO_FIN_NIVEL, 0u);
}

struct caso_region {
    const char *nombre;
    std::vector<std::pair<int, int>> celdas_5;
    std::vector<std::pair<int, int>> celdas_otro; // value 21 (same colour as 5) or 5 again
    // Has no effect when celdas_otro is empty.
    int valor_otro;
    std::pair<int, int> toque;
    int puntos;
    // True only where the touched region holds every brick on the map.
    bool fin_nivel;
};

// GoogleTest finds this by overload and prints the case's name instead of its raw bytes.
void PrintTo(const caso_region &c, std::ostream *os) { *os << c.nombre; }

// Four cells down and three to the right. Touched at 6,6 the fill has to go left and then up to
// reach all seven.
const std::vector<std::pair<int, int>> ELE = {{3, 3}, {3, 4}, {3, 5}, {3, 6},
                                              {4, 6}, {5, 6}, {6, 6}};

// ELE is copied in here, so it must stay defined above this table. The corner case scores 1
// because 21,21 meets 20,20 only diagonally.
const caso_region CASOS_REGION[] = {
    {"ele_tocada_arriba", ELE, {}, 0, {3, 3}, 7, true},
    {"ele_tocada_en_la_punta", ELE, {}, 0, {6, 6}, 7, true},
    {"cinco_junto_a_veintiuno", {{10, 10}, {11, 10}}, {{12, 10}, {12, 11}}, 21, {11, 10}, 2, false},
    {"contacto_en_esquina", {{20, 20}}, {{21, 21}}, 5, {20, 20}, 1, false},
    {"celda_vacia", {{0, 0}}, {}, 0, {1, 0}, 0, false},
};

class Regiones : public Ladrillos, public ::testing::WithParamInterface<caso_region> {};

TEST_P(Regiones, SeBorraSoloLaRegionTocada)
{
    const caso_region &c = GetParam();
    abre_log();
    pon_ladrillos(c.celdas_5, 5);
    pon_ladrillos(c.celdas_otro, c.valor_otro);

    elimina_ladrillo(datos, c.toque.first, c.toque.second, -1);

    EXPECT_EQ(datos->puntos, c.puntos);
    EXPECT_EQ(int(lineas_juego().size()), c.puntos);
    // Cells empty from the start plus those removed: for cinco_junto_a_veintiuno, 2000 - 4 + 2 =
    // 1998.
    EXPECT_EQ(celdas_con(0),
              MAPA_ANCHO * MAPA_ALTO - int(c.celdas_5.size() + c.celdas_otro.size()) + c.puntos);
    for (auto [x, y] : c.celdas_otro)
        EXPECT_EQ(celda(x, y), c.valor_otro) << x << "," << y;
    EXPECT_EQ((datos->estado & JUEGO_FIN_NIVEL) != 0, c.fin_nivel);
}

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ladrillos, Regiones, ::testing::ValuesIn(CASOS_REGION),
                         [](const auto &caso) { return std::string(caso.param.nombre); });

// A touch on an empty cell is no removal: not even on an empty map is the level
// tested, so a wall contact never ends it.
TEST_F(Ladrillos, UnToqueEnCeldaVaciaNoCompruebaElNivel)
{
    abre_log();
    elimina_ladrillo(datos, 7, 7, -1);
    elimina_ladrillo(datos, 7, 7, 0);
    // This and the next call fall one column outside the map, on its left and right.
    elimina_ladrillo(datos, -1, 0, -1);
    elimina_ladrillo(datos, 50, 39, -1);
    EXPECT_EQ(datos->estado, 0u);
    EXPECT_EQ(datos->puntos, 0);
    EXPECT_TRUE(lineas_juego().empty());
    EXPECT_EQ(lista_repintado->siguiente, nullptr);
}

// The whole map as one brick: 2000 cells deep for a recursive fill.
TEST_F(Ladrillos, ElMapaEnteroDeUnValorSeBorraDeUnaVez)
{
    abre_log(2100);
    clear_to_color(datos->ladrillos, 1);
    elimina_ladrillo(datos, 25, 20, -1);
    EXPECT_EQ(datos->puntos, 2000);
    EXPECT_EQ(lineas_juego().size(), 2000u);
    EXPECT_EQ(celdas_con(0), 2000);
    EXPECT_TRUE(datos->estado & JUEGO_FIN_NIVEL);
    // A set drops repeated positions, so 2000 entries mean that every cell was marked, not just
    // that 2000 marks exist.
    std::set<std::pair<int, int>> marcadas;
    for (const auto &z : marcas_repintado())
        marcadas.insert({z.x, z.y});
    EXPECT_EQ(marcadas.size(), 2000u);
}

TEST_F(Ladrillos, PunterosNulosYMapaAusenteSeInforman)
{
    elimina_ladrillo(nullptr, 0, 0, -1);
    comprueba_si_quedan_ladrillos(nullptr);
    // The pointer is kept and put back below, since the fixture's map is only hidden for these two
    // calls.
    BITMAP *mapa = datos->ladrillos;
    datos->ladrillos = nullptr;
    elimina_ladrillo(datos, 0, 0, -1);
    comprueba_si_quedan_ladrillos(datos);
    datos->ladrillos = mapa;
    EXPECT_EQ(datos->estado, 0u);
    EXPECT_EQ(mensajes_cola(),
              (std::vector<std::string>{
                  "\nelimina_ladrillo: puntero nulo",
                  "\ncomprueba_si_quedan_ladrillos: puntero nulo",
                  "\nelimina_ladrillo: el mapa de ladrillos no existe (!)",
                  "\ncomprueba_si_quedan_ladrillos: el mapa de ladrillos no existe (!)",
              }));
}

} // namespace
