// prueba_modo_x.cpp -- the display on a real X server: modes, layout, a photographed frame.
#include "soporte.h"

#include "display/display.h"

#include <allegro.h>

#include <filesystem>
#include <map>
#include <cstdio>
#include <sstream>

#ifndef QUIMBELO_SONDA
#error "QUIMBELO_SONDA must name the display probe"
#endif

namespace {

struct disposicion {
    int r, pantalla_w, pantalla_h, escala, origen_x, origen_y, marcador, guardado_w, guardado_h;
    std::vector<std::string> mensajes;
};

// Parses the probe's report, one entry per size asked for.
std::map<std::string, disposicion> lee_informe(const std::string &salida)
{
    std::map<std::string, disposicion> m;
    std::istringstream s(salida);
    std::string linea, actual;
    while (std::getline(s, linea)) {
        char tam[64];
        disposicion d{};
        int gw, gh;
        if (sscanf(linea.c_str(), "tam %63s r %d pantalla %dx%d escala %d origen %d,%d marcador %d",
                   tam, &d.r, &d.pantalla_w, &d.pantalla_h, &d.escala, &d.origen_x, &d.origen_y,
                   &d.marcador) == 8) {
            actual = tam;
            m[actual] = d;
        } else if (sscanf(linea.c_str(), "guardado %dx%d", &gw, &gh) == 2 && !actual.empty()) {
            m[actual].guardado_w = gw;
            m[actual].guardado_h = gh;
        } else if (linea.rfind("  mensaje ", 0) == 0 && !actual.empty()) {
            m[actual].mensajes.push_back(linea.substr(10));
        }
    }
    return m;
}

class PruebaModoX : public PruebaQuimbelo {};

} // namespace

TEST_F(PruebaModoX, TablaDeDisposicionEnModosReales)
{
    servidor_x x(1280, 1024);
    ASSERT_FALSE(x.display.empty());
    struct caso {
        const char *tam;
        int escala, origen_x, origen_y, marcador;
    } casos[] = {
        {"320x200", 1, 3, 0, 67},    {"300x200", 1, 0, 0, 55},    {"320x240", 1, 3, 20, 67},
        {"640x480", 2, 6, 40, 134},  {"800x600", 3, 0, 0, 105},   {"1024x768", 3, 35, 84, 239},
        {"500x399", 1, 75, 99, 175}, {"500x400", 2, 0, 0, 50},    {"301x200", 1, 0, 0, 56},
    };
    std::vector<std::string> args{QUIMBELO_SONDA, "modos", dir + "/quimbelo.cfg"};
    for (const auto &c : casos)
        args.push_back(c.tam);
    auto res = ejecuta(args, x.display, dir, 60);
    ASSERT_EQ(res.estado, 0) << res.salida << res.errores;
    auto informe = lee_informe(res.salida);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tam);
        ASSERT_EQ(informe.count(c.tam), 1u) << res.salida;
        const auto &d = informe[c.tam];
        const std::string pedido = std::to_string(d.pantalla_w) + "x" + std::to_string(d.pantalla_h);
        EXPECT_EQ(d.r, 0);
        EXPECT_EQ(pedido, c.tam);
        EXPECT_EQ(d.escala, c.escala);
        EXPECT_EQ(d.origen_x, c.origen_x);
        EXPECT_EQ(d.origen_y, c.origen_y);
        EXPECT_EQ(d.marcador, c.marcador);
        EXPECT_TRUE(d.mensajes.empty());
        // The size in force is stored for the next run.
        EXPECT_EQ(d.guardado_w, d.pantalla_w);
        EXPECT_EQ(d.guardado_h, d.pantalla_h);
    }
}

TEST_F(PruebaModoX, ModosPequeniosYTamaniosBasura)
{
    servidor_x x(1280, 1024);
    ASSERT_FALSE(x.display.empty());
    // Sizes out of 1..32767 abort the process inside the X11 driver if they reach
    // set_gfx_mode; they are taken as absent and the default 320 x 200 opens.
    std::vector<std::string> args{QUIMBELO_SONDA, "modos", dir + "/quimbelo.cfg",
                                  "299x200", "300x199", "-5x480", "640x-1", "99999x200",
                                  "640x40000", "0x0"};
    auto res = ejecuta(args, x.display, dir, 60);
    ASSERT_EQ(res.estado, 0) << res.salida << res.errores;
    auto informe = lee_informe(res.salida);
    for (const char *t : {"299x200", "300x199"}) {
        SCOPED_TRACE(t);
        ASSERT_EQ(informe.count(t), 1u) << res.salida;
        const auto &d = informe[t];
        EXPECT_EQ(d.r, 4);
        const std::string mensaje = "La resolucion seleccionada (" + std::string(t) +
                                    ") es demasiado pequenia.";
        EXPECT_EQ(d.mensajes, (std::vector<std::string>{
                                  mensaje, "El minimo para jugar es 300x200. Ejecuta el programa con -r."}));
        // Stored anyway: the next run fails the same way until it is started with -r.
        EXPECT_EQ(std::to_string(d.guardado_w) + "x" + std::to_string(d.guardado_h), t);
    }
    for (const char *t : {"-5x480", "640x-1", "99999x200", "640x40000", "0x0"}) {
        SCOPED_TRACE(t);
        ASSERT_EQ(informe.count(t), 1u) << res.salida;
        const auto &d = informe[t];
        EXPECT_EQ(d.r, 0);
        EXPECT_EQ(d.pantalla_w, 320);
        EXPECT_EQ(d.pantalla_h, 200);
        EXPECT_EQ(d.guardado_w, 320);
        EXPECT_EQ(d.guardado_h, 200);
    }
}

// As after "-r": the dialog opens over the safe mode at the stored size; the keys
// drive it. ENTER takes the highlighted Autodetect 320 x 200, ESC cancels, and the
// seventh driver, DGA 2.0, is refused on this server and leaves no driver at all.
TEST_F(PruebaModoX, DialogoDeModosConTeclas)
{
    servidor_x x;
    ASSERT_FALSE(x.display.empty());
    const std::vector<std::string> dga(6, "Down");
    struct caso {
        std::vector<std::string> teclas;
        int r, ancho, alto;
        std::string mensaje; // start of the only message, "" for none
    } casos[] = {
        {{}, 0, 320, 200, ""},
        {{"Escape"}, 2, 640, 480, "entra_en_modo_grafico: El usuario salio del programa."},
        // No driver left (0 x 0): the configured size is kept, not 0 x 0.
        {dga, 3, 640, 480, "entra_en_modo_grafico: no se pudo activar modo "},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.r);
        proceso p({QUIMBELO_SONDA, "dialogo", dir + "/quimbelo.cfg", "640x480"}, x.display, dir);
        std::string ventana = busca_ventana(x.display, 15);
        ASSERT_FALSE(ventana.empty());
        imagen img = captura_de_ancho(x.display, ventana, 640);
        EXPECT_EQ(img.ancho, 640);
        EXPECT_EQ(img.alto, 480);
        espera_ms(300); // the dialog is drawn just after the mode opens
        for (const auto &t : c.teclas)
            pulsa_tecla(x.display, ventana, t);
        const std::string fin = c.r == 2 ? "Escape" : "Return";
        for (int i = 0; i < 10 && p.vivo(); i++)
            pulsa_tecla(x.display, ventana, fin);
        auto res = p.espera(15);
        ASSERT_EQ(res.estado, 0) << res.salida << res.errores;
        auto informe = lee_informe(res.salida);
        ASSERT_EQ(informe.count("640x480"), 1u) << res.salida;
        const auto &d = informe["640x480"];
        EXPECT_EQ(d.r, c.r);
        if (c.mensaje.empty()) {
            EXPECT_TRUE(d.mensajes.empty());
        } else {
            ASSERT_EQ(d.mensajes.size(), 1u);
            EXPECT_EQ(d.mensajes[0].rfind(c.mensaje, 0), 0u) << d.mensajes[0];
        }
        EXPECT_EQ(d.guardado_w, c.ancho);
        EXPECT_EQ(d.guardado_h, c.alto);
    }
}

namespace {

// The RGB that palette entry i shows on the 24-bit X server.
uint32_t color_de_indice(int i)
{
    PALETTE pal;
    get_palette(pal);
    auto ancho8 = [](int c) { return (c << 2) | (c >> 4); };
    return (uint32_t(ancho8(pal[i].r)) << 16) | (uint32_t(ancho8(pal[i].g)) << 8) |
           uint32_t(ancho8(pal[i].b));
}

} // namespace

TEST_F(PruebaModoX, CuadroDeJuegoFotografiadoA640x480)
{
    servidor_x x(1024, 768);
    ASSERT_FALSE(x.display.empty());
    proceso p({QUIMBELO_SONDA, "cuadro", dir + "/quimbelo.cfg"}, x.display, dir);
    std::string ventana = busca_ventana(x.display, 15);
    ASSERT_FALSE(ventana.empty());
    const uint32_t gris = color_en_pantalla(192, 192, 192), negro = color_en_pantalla(0, 0, 0);
    // Wait until the frame is on screen: the playfield's corner brick has appeared.
    imagen img;
    for (int i = 0; i < 200; i++) {
        img = captura(x.display, ventana);
        if (img.ancho == 640 && img.pixel(8, 42) == color_en_pantalla(0, 0, 170))
            break;
        espera_ms(50);
    }
    ASSERT_EQ(img.ancho, 640);
    ASSERT_EQ(img.alto, 480);
    if (getenv("QUIMBELO_CONSERVA_PRUEBAS"))
        img.guarda_png("/tmp/cuadro_640x480.png");

    // The palette as the screen shows it: the grey frame, and its 3-3-2 neighbours.
    EXPECT_EQ(img.pixel(0, 0), gris);
    EXPECT_EQ(img.pixel(639, 479), gris);
    EXPECT_NE(gris, negro);

    // Playfield origin (6, 40) and scale 2: buffer pixel (bx, by) is screen
    // (6 + 2 bx .. 7 + 2 bx, 40 + 2 by .. 41 + 2 by).
    auto campo = [&](int bx, int by) {
        uint32_t c = img.pixel(6 + 2 * bx, 40 + 2 * by);
        for (int dy = 0; dy < 2; dy++)
            for (int dx = 0; dx < 2; dx++)
                EXPECT_EQ(img.pixel(6 + 2 * bx + dx, 40 + 2 * by + dy), c) << bx << "," << by;
        return c;
    };
    EXPECT_EQ(img.pixel(5, 40), gris);
    EXPECT_EQ(img.pixel(6, 39), gris);
    EXPECT_EQ(img.pixel(506, 440), gris);  // right of the playfield's last column
    EXPECT_EQ(img.pixel(505, 439), negro); // its bottom-right pixel, an empty cell
    EXPECT_EQ(img.pixel(200, 440), gris);  // below its last row
    EXPECT_EQ(campo(0, 0), negro);         // the corner brick's outline on the map edge
    EXPECT_EQ(campo(1, 1), color_en_pantalla(0, 0, 170));
    EXPECT_EQ(campo(3, 3), color_en_pantalla(0, 0, 170));
    EXPECT_EQ(campo(4, 4), negro);

    // A single-cell brick (10, 10), red: one-pixel outline round a 3 x 3 centre.
    const uint32_t rojo = color_en_pantalla(255, 0, 0);
    for (int by = 50; by <= 54; by++)
        for (int bx = 50; bx <= 54; bx++) {
            bool borde = bx == 50 || bx == 54 || by == 50 || by == 54;
            EXPECT_EQ(campo(bx, by), borde ? negro : rojo) << bx << "," << by;
        }

    // Two different bricks touching: two black pixels between; one brick of two
    // cells: no line inside.
    EXPECT_EQ(campo(103, 52), color_en_pantalla(0, 170, 0));
    EXPECT_EQ(campo(104, 52), negro);
    EXPECT_EQ(campo(105, 52), negro);
    EXPECT_EQ(campo(106, 52), color_en_pantalla(255, 255, 0));
    const uint32_t verde = color_en_pantalla(0, 255, 0);
    for (int bx = 151; bx <= 158; bx++)
        EXPECT_EQ(campo(bx, 52), verde) << bx;

    // Ball at (100.7, 150.2): top-left (98, 148), transparent corners.
    const uint32_t verde_pelota = color_en_pantalla(0, 250, 0);
    EXPECT_EQ(campo(100, 150), verde_pelota);
    EXPECT_EQ(campo(98, 150), verde_pelota);
    EXPECT_EQ(campo(102, 150), verde_pelota);
    EXPECT_EQ(campo(100, 148), verde_pelota);
    EXPECT_EQ(campo(98, 148), negro);
    EXPECT_EQ(campo(97, 150), negro);
    EXPECT_EQ(campo(103, 150), negro);

    // Paddle at 125.5: x 106 to 145, rows 190 to 194.
    const uint32_t rojo_raqueta = color_en_pantalla(250, 0, 0);
    EXPECT_EQ(campo(106, 192), rojo_raqueta);
    EXPECT_EQ(campo(145, 192), rojo_raqueta);
    EXPECT_EQ(campo(125, 190), rojo_raqueta);
    EXPECT_EQ(campo(125, 194), rojo_raqueta);
    EXPECT_EQ(campo(105, 192), negro);
    EXPECT_EQ(campo(146, 192), negro);
    EXPECT_EQ(campo(125, 189), negro);
    EXPECT_EQ(campo(106, 190), negro); // rounded end

    // The scoreboard column, pixel for pixel against the same four texts drawn
    // here into a memory bitmap: (506, 24, 134, 24), (573, 48, 67, 24),
    // (506, 96, 134, 24) and (624, 120, 16, 24).
    BITMAP *ref = create_bitmap_ex(8, 640, 480);
    const int color = makecol(0, 128, 255), fondo = makecol(192, 192, 192);
    clear_to_color(ref, fondo);
    escribe_texto(ref, font, 506, 24, 134, 24, color, fondo, "Puntos:");
    escribe_texto(ref, font, 573, 48, 67, 24, color, fondo, "%05d", 7);
    escribe_texto(ref, font, 506, 96, 134, 24, color, fondo, " Vidas:");
    escribe_texto(ref, font, 624, 120, 16, 24, color, fondo, "%d", 3);
    int distintos = 0, texto = 0;
    for (int y = 0; y < 480; y++)
        for (int xx = 506; xx < 640; xx++) {
            uint32_t esperado = color_de_indice(getpixel(ref, xx, y));
            texto += esperado == color_en_pantalla(0, 128, 255);
            if (img.pixel(xx, y) != esperado && distintos++ < 5)
                ADD_FAILURE() << "marcador en " << xx << "," << y;
        }
    destroy_bitmap(ref);
    EXPECT_EQ(distintos, 0);
    EXPECT_GT(texto, 100);
}

// ---- The game itself ------------------------------------------------------------------------

TEST(PruebaModoJuego, ModoDemasiadoPequenioTerminaConCodigoCuatro)
{
    servidor_x x;
    ASSERT_FALSE(x.display.empty());
    directorio_juego juego;
    escribe_fichero(juego.fichero("quimbelo.cfg"), config_tamano(299, 200));
    auto res = ejecuta({juego.exe()}, x.display, juego.ruta, 30);
    ASSERT_TRUE(res.a_tiempo);
    EXPECT_EQ(res.estado, 4) << res.salida << res.errores;
    const auto primero = res.salida.find("La resolucion seleccionada (299x200) es demasiado pequenia.");
    const auto segundo = res.salida.find("El minimo para jugar es 300x200. Ejecuta el programa con -r.");
    EXPECT_NE(primero, std::string::npos) << res.salida;
    EXPECT_NE(segundo, std::string::npos) << res.salida;
    EXPECT_LT(primero, segundo);
    // The too small size is stored again, so the next run fails the same way.
    const std::string cfg = lee_fichero(juego.fichero("quimbelo.cfg"));
    EXPECT_NE(cfg.find("ancho_pantalla = 299"), std::string::npos) << cfg;
}

TEST(PruebaModoJuego, TamanioBasuraAbreElModoPorDefecto)
{
    servidor_x x;
    ASSERT_FALSE(x.display.empty());
    directorio_juego juego;
    escribe_fichero(juego.fichero("quimbelo.cfg"), config_tamano(640, 40000));
    proceso p({juego.exe()}, x.display, juego.ruta);
    std::string ventana = busca_ventana(x.display, 15);
    ASSERT_FALSE(ventana.empty());
    // The menu is up in a 320 x 200 window; ESC there leaves the program.
    imagen img = captura_de_ancho(x.display, ventana, 320);
    EXPECT_EQ(img.ancho, 320);
    EXPECT_EQ(img.alto, 200);
    resultado_proceso res;
    for (int i = 0; i < 20 && p.vivo(); i++)
        pulsa_tecla(x.display, ventana, "Escape");
    res = p.espera(10);
    EXPECT_TRUE(res.a_tiempo);
    EXPECT_EQ(res.estado, 0) << res.salida << res.errores;
    const std::string cfg = lee_fichero(juego.fichero("quimbelo.cfg"));
    EXPECT_NE(cfg.find("ancho_pantalla = 320"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("alto_pantalla = 200"), std::string::npos) << cfg;
}
