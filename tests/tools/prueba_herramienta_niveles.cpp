// prueba_herramienta_niveles.cpp -- the level maker's tool and the shipped level set:
// text grids into PCX files the game loads, checks of PCX files, and the set itself.
#include "soporte.h"

#include "juego.h"

#include <allegro.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

#ifndef QUIMBELO_HERRAMIENTA
#error "QUIMBELO_HERRAMIENTA must name the built level tool"
#endif

namespace {

struct salida_herramienta {
    int estado = -1;
    std::string texto; // standard output and standard error together
};

salida_herramienta herramienta(const std::string &argumentos)
{
    salida_herramienta s;
    s.texto = salida_de(std::string(QUIMBELO_HERRAMIENTA) + " " + argumentos + " 2>&1", &s.estado);
    return s;
}

using mapa_celdas = std::map<std::pair<int, int>, int>; // (x, y) -> value, bricks only

std::string fila_vacia() { return std::string(MAPA_ANCHO, '.'); }

// A source with the given legend and bricks at the given cells (one character each).
std::string fuente(const std::string &leyenda, const std::map<std::pair<int, int>, char> &celdas,
                   int filas = MAPA_ALTO)
{
    std::vector<std::string> mapa(filas, fila_vacia());
    for (const auto &[pos, c] : celdas)
        mapa[pos.second][pos.first] = c;
    std::string s = "# prueba\n" + leyenda;
    for (const std::string &f : mapa)
        s += f + "\n";
    return s;
}

mapa_celdas celdas_de(BITMAP *bmp)
{
    mapa_celdas m;
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++)
            if (int v = getpixel(bmp, x, y))
                m[{x, y}] = v;
    return m;
}

// An 8-bit image of any size with the given cells, saved as PCX.
void guarda_pcx(const std::string &ruta, int ancho, int alto, const mapa_celdas &celdas)
{
    guarda_imagen(ruta, ancho, alto, [&](BITMAP *bmp) {
        for (const auto &[pos, v] : celdas)
            putpixel(bmp, pos.first, pos.second, v);
    });
}

std::vector<std::string> niveles_construidos()
{
    std::vector<std::string> rutas;
    for (int k = 0;; k++) {
        char nombre[32];
        snprintf(nombre, sizeof nombre, "/mapa%02d.pcx", k);
        std::string ruta = std::string(QUIMBELO_NIVELES) + nombre;
        if (!fs::exists(ruta))
            break;
        rutas.push_back(ruta);
    }
    return rutas;
}

// The source with one character less on the given line (1-based).
std::string sin_caracter(std::string s, int linea)
{
    size_t p = 0;
    for (int n = 1; n < linea; n++)
        p = s.find('\n', p) + 1;
    return s.erase(p, 1);
}

} // namespace

class HerramientaNiveles : public PruebaQuimbelo {};

// ---- Text source into PCX -----------------------------------------------------------------

TEST_F(HerramientaNiveles, GeneraUnPcxQueElJuegoCargaCeldaPorCelda)
{
    // Windows line ends, a comment on a legend line and the legend after part of the grid.
    std::string src = "# nivel de prueba\r\nR = 5   # rojo\r\n";
    std::vector<std::string> mapa(MAPA_ALTO, fila_vacia());
    mapa[0] = "RRr" + std::string(46, '.') + "Z";
    mapa[39][0] = 'z';
    for (int j = 0; j < MAPA_ALTO; j++) {
        src += mapa[j] + "\r\n";
        if (j == 10)
            src += "r = 21\r\nZ = 255\r\nz = 16\r\n";
    }
    escribe_fichero(dir + "/n.txt", src);

    salida_herramienta s = herramienta("genera " + dir + "/n.txt " + dir + "/n.pcx");
    ASSERT_EQ(s.estado, 0) << s.texto;

    BITMAP *bmp = carga_mapa_ladrillos((dir + "/n.pcx").c_str());
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bitmap_color_depth(bmp), 8);
    mapa_celdas esperado = {{{0, 0}, 5}, {{1, 0}, 5}, {{2, 0}, 21}, {{49, 0}, 255}, {{0, 39}, 16}};
    EXPECT_EQ(celdas_de(bmp), esperado);
    destroy_bitmap(bmp);

    // And back: the text the tool writes from that PCX builds the same map again.
    s = herramienta("texto " + dir + "/n.pcx " + dir + "/vuelta.txt");
    ASSERT_EQ(s.estado, 0) << s.texto;
    s = herramienta("genera " + dir + "/vuelta.txt " + dir + "/vuelta.pcx");
    ASSERT_EQ(s.estado, 0) << s.texto;
    bmp = carga_mapa_ladrillos((dir + "/vuelta.pcx").c_str());
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(celdas_de(bmp), esperado);
    destroy_bitmap(bmp);
}

TEST_F(HerramientaNiveles, UnaFuenteMalEscritaSeRechazaConSuLineaYSinPcx)
{
    const std::string base = "R = 5\n";
    // Line numbers: 1 comment, 2 legend, 3.. grid rows.
    struct caso {
        const char *nombre;
        std::string texto;
        const char *mensaje;
    } casos[] = {
        {"fila corta", sin_caracter(fuente(base, {}), 3),
         ":3: la fila tiene 49 caracteres, deben ser 50"},
        {"39 filas", fuente(base, {}, 39), "el mapa tiene 39 filas, deben ser 40"},
        {"caracter sin leyenda", fuente(base, {{{7, 2}, 'Q'}}),
         ":5: columna 7: 'Q' no esta en la leyenda"},
        {"valor 0", fuente("R = 0\n", {}), ":2: el valor de 'R' debe ir de 1 a 255"},
        {"valor 256", fuente("R = 256\n", {}), ":2: el valor de 'R' debe ir de 1 a 255"},
        {"leyenda repetida", fuente("R = 5\nR = 6\n", {}), ":3: 'R' ya tiene valor en la linea 2"},
        {"punto con leyenda", fuente(". = 3\n", {}), ":2: el caracter '.' no puede tener leyenda"},
        {"valor no numerico", fuente("R = cinco\n", {}), ":2: leyenda mal escrita"},
    };
    for (const caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        escribe_fichero(dir + "/m.txt", c.texto);
        salida_herramienta s = herramienta("genera " + dir + "/m.txt " + dir + "/m.pcx");
        EXPECT_EQ(s.estado, 1);
        EXPECT_NE(s.texto.find(c.mensaje), std::string::npos) << s.texto;
        EXPECT_FALSE(existe_fichero(dir + "/m.pcx"));
    }
}

// ---- Checking a PCX ----------------------------------------------------------------------------

TEST_F(HerramientaNiveles, CompruebaCuentaLosLadrillosComoLosQuitaLaPelota)
{
    mapa_celdas m;
    // An L of seven cells of 5: one brick.
    for (int y = 2; y <= 6; y++)
        m[{2, y}] = 5;
    m[{3, 6}] = m[{4, 6}] = 5;
    // 5 beside 21: same colour, two bricks.
    m[{10, 2}] = 5;
    m[{11, 2}] = 21;
    // Two cells of 3 touching only at a corner: two bricks.
    m[{20, 2}] = 3;
    m[{21, 3}] = 3;
    // A black brick, one at the serve position, one in the paddle's rows.
    m[{30, 2}] = 32;
    m[{25, 34}] = 7;
    m[{0, 38}] = 9;
    guarda_pcx(dir + "/c.pcx", MAPA_ANCHO, MAPA_ALTO, m);

    salida_herramienta s = herramienta("comprueba " + dir + "/c.pcx");
    EXPECT_EQ(s.estado, 0) << s.texto;
    for (const char *linea :
         {"cabecera: 8 bits por pixel, 1 plano(s), 50x40, 50 bytes por linea",
          "imagen: 8 bits, 50x40", "ladrillos: 14 celdas en 8 regiones",
          "region mayor: 7 celdas de valor 5 (rojo) desde la celda 2,2",
          "aviso: 1 regiones con valor multiplo de 16", "posicion de saque (25,34)",
          "aviso: 1 celdas en las filas 38 y 39", "  valido"})
        EXPECT_NE(s.texto.find(linea), std::string::npos) << linea << "\n" << s.texto;
    EXPECT_EQ(s.texto.find("recorte"), std::string::npos);
}

TEST_F(HerramientaNiveles, CompruebaDiceQueFallaYSaleConSuCodigo)
{
    // A larger image is cropped: what lies outside the top-left 50 x 40 is not counted.
    guarda_pcx(dir + "/grande.pcx", 64, 48,
               {{{0, 0}, 4}, {{50, 0}, 4}, {{3, 40}, 6}, {{63, 47}, 6}});
    guarda_pcx(dir + "/bajo.pcx", 50, 39, {{{0, 0}, 4}});
    guarda_pcx(dir + "/vacio.pcx", MAPA_ANCHO, MAPA_ALTO, {});
    BITMAP *color = create_bitmap_ex(24, MAPA_ANCHO, MAPA_ALTO);
    ASSERT_NE(color, nullptr);
    // Noise, so that the compressed file is long enough to reach the plane test.
    for (int y = 0; y < MAPA_ALTO; y++)
        for (int x = 0; x < MAPA_ANCHO; x++)
            putpixel(color, x, y, makecol_depth(24, (x * 37) & 255, (y * 91) & 255, (x * y) & 255));
    PALETTE pal;
    generate_332_palette(pal);
    ASSERT_EQ(save_bitmap((dir + "/color.pcx").c_str(), color, pal), 0);
    destroy_bitmap(color);
    // A 68-byte header claiming 65536 x 65536 pixels.
    std::string cab(68, '\0');
    cab[0] = 10, cab[1] = 5, cab[2] = 1, cab[3] = 8, cab[8] = cab[9] = cab[10] = cab[11] = '\xff';
    cab[65] = 1;
    escribe_fichero(dir + "/hostil.pcx", cab);

    struct caso {
        const char *fichero;
        int estado;
        std::vector<const char *> lineas;
    } casos[] = {
        {"grande.pcx",
         0,
         {"imagen: 8 bits, 64x48",
          "recorte: se usan los 50x40 pixeles de arriba a la izquierda; 3 pixeles",
          "ladrillos: 1 celdas en 1 regiones", "  valido"}},
        {"bajo.pcx", 2, {"RECHAZADO: mide 50x39 y debe medir al menos 50x40"}},
        {"color.pcx",
         2,
         {"cabecera: 8 bits por pixel, 3 plano(s)",
          "RECHAZADO: no tiene 8 bits por pixel en un solo plano"}},
        {"hostil.pcx", 2, {"RECHAZADO: es demasiado corto"}},
        {"no_existe.pcx", 2, {"RECHAZADO: no se puede abrir"}},
        {"vacio.pcx", 3, {"ladrillos: 0 celdas en 0 regiones", "ERROR: no hay ladrillos"}},
    };
    for (const caso &c : casos) {
        SCOPED_TRACE(c.fichero);
        salida_herramienta s = herramienta("comprueba " + dir + "/" + c.fichero);
        EXPECT_EQ(s.estado, c.estado) << s.texto;
        for (const char *linea : c.lineas)
            EXPECT_NE(s.texto.find(linea), std::string::npos) << linea << "\n" << s.texto;
    }
    // Several files: each is reported, and the worst result is the exit status.
    salida_herramienta s =
        herramienta("comprueba " + dir + "/grande.pcx " + dir + "/vacio.pcx " + dir + "/bajo.pcx");
    EXPECT_EQ(s.estado, 3) << s.texto;
    EXPECT_NE(s.texto.find("bajo.pcx:"), std::string::npos);
}

// The checker plays the level with the headless player from several serves and prints the
// longest time without a point, seconds with one decimal, then each serve's; past 15 s it
// warns of a hunt. The status stays that of a valid level.
TEST_F(HerramientaNiveles, CompruebaMideLaSequiaMasLargaYAvisaDeUnaCaza)
{
    mapa_celdas bandas;
    // Four bands across the field: whatever the ball does going up, it meets one.
    for (int y = 4; y < 8; y++)
        for (int x = 0; x < MAPA_ANCHO; x++)
            bandas[{x, y}] = 4 + y % 2;
    struct caso {
        const char *fichero;
        mapa_celdas celdas;
        int minimo, maximo; // the figure's bounds, tenths of a second
        bool caza;
    } casos[] = {
        // The serve wait alone is 1.5 s; a band is met on the first flights.
        {"bandas.pcx", bandas, 15, 100, false},
        // Two single cells, one in the top left corner, one against the right wall.
        {"dos_celdas.pcx", {{{0, 0}, 4}, {{49, 20}, 4}}, 151, 1201, true},
    };
    for (const caso &c : casos) {
        SCOPED_TRACE(c.fichero);
        guarda_pcx(dir + "/" + c.fichero, MAPA_ANCHO, MAPA_ALTO, c.celdas);
        salida_herramienta s = herramienta("comprueba " + dir + "/" + c.fichero);
        EXPECT_EQ(s.estado, 0) << s.texto;
        int entero = -1, decima = -1;
        size_t p = s.texto.find("  sequia: ");
        ASSERT_NE(p, std::string::npos) << s.texto;
        ASSERT_EQ(sscanf(s.texto.c_str() + p, "  sequia: %d,%d s como mucho sin un punto", &entero,
                         &decima),
                  2)
            << s.texto;
        EXPECT_GE(entero * 10 + decima, c.minimo) << s.texto;
        EXPECT_LE(entero * 10 + decima, c.maximo) << s.texto;
        EXPECT_NE(s.texto.find("(jugador automatico, 8 saques: "), std::string::npos) << s.texto;
        EXPECT_NE(s.texto.find("superado en "), std::string::npos) << s.texto;
        EXPECT_EQ(s.texto.find("aviso: mas de 15 s sin un punto: una caza") != std::string::npos ||
                      s.texto.find("aviso: la pelota da vueltas sin tocar un ladrillo") !=
                          std::string::npos,
                  c.caza)
            << s.texto;
    }
}

// An image editor shows a level in the game's colours: entry v of the palette the tool
// writes is the brick colour of v mod 16.
TEST_F(HerramientaNiveles, LaPaletaDelPcxEsLaDeLosLadrillos)
{
    std::vector<std::string> mapa(MAPA_ALTO, fila_vacia());
    mapa[0] = "R" + std::string(MAPA_ANCHO - 1, '.');
    escribe_fichero(dir + "/n.txt", "R = 5\n" + [&] {
        std::string t;
        for (const auto &f : mapa)
            t += f + "\n";
        return t;
    }());
    salida_herramienta s = herramienta("genera " + dir + "/n.txt " + dir + "/n.pcx");
    ASSERT_EQ(s.estado, 0) << s.texto;
    PALETTE pal;
    BITMAP *bmp = load_pcx((dir + "/n.pcx").c_str(), pal);
    ASSERT_NE(bmp, nullptr);
    destroy_bitmap(bmp);
    for (int v = 0; v < PAL_SIZE; v++) {
        const color_real &c = COLORES_REALES[v % 16];
        EXPECT_EQ(pal[v].r, c.r >> 2) << v << " " << c.nombre;
        EXPECT_EQ(pal[v].g, c.g >> 2) << v << " " << c.nombre;
        EXPECT_EQ(pal[v].b, c.b >> 2) << v << " " << c.nombre;
    }
}

// The level makers' guide names each value's colour as the game shows it.
TEST_F(HerramientaNiveles, LaGuiaNombraLosColoresDelJuego)
{
    std::map<int, std::string> nombres;
    for (const std::string &linea : lineas_de(lee_fichero(QUIMBELO_GUIA_NIVELES))) {
        // | 0 | black (empty when 0) | 8 | pink |
        std::vector<std::string> campos;
        for (size_t p = 0; p < linea.size() && linea[0] == '|';) {
            size_t q = linea.find('|', p + 1);
            if (q == std::string::npos)
                break;
            std::string campo = linea.substr(p + 1, q - p - 1);
            campo.erase(0, campo.find_first_not_of(' '));
            campo.erase(campo.find_last_not_of(' ') + 1);
            campos.push_back(campo);
            p = q;
        }
        for (size_t k = 0; k + 1 < campos.size(); k += 2)
            if (!campos[k].empty() &&
                campos[k].find_first_not_of("0123456789") == std::string::npos)
                nombres[std::stoi(campos[k])] = campos[k + 1].substr(0, campos[k + 1].find(" ("));
    }
    ASSERT_EQ(nombres.size(), 16u) << "the guide's colour table";
    for (int v = 0; v < 16; v++)
        EXPECT_EQ(nombres[v], COLORES_REALES[v].nombre) << v;
}

// ---- The shipped level set
// ------------------------------------------------------------------------

TEST_F(HerramientaNiveles, LosNivelesConstruidosSonVeinticuatroOMasYValidos)
{
    std::vector<std::string> rutas = niveles_construidos();
    ASSERT_GE(rutas.size(), 24u);
    for (const std::string &ruta : rutas) {
        SCOPED_TRACE(ruta);
        salida_herramienta s = herramienta("comprueba " + ruta);
        EXPECT_EQ(s.estado, 0) << s.texto;
        // Serve position and paddle rows clear, no invisible black bricks.
        EXPECT_EQ(s.texto.find("aviso"), std::string::npos) << s.texto;
    }
}
