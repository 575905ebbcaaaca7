// modo_grafico.cpp -- the display on a real X server: modes, layout, a photographed frame.
#include "e2e.h"
#include "soporte.h"

#include "pantalla.h"

#include <allegro.h>

#include <chrono>
#include <csignal>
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
        {"320x200", 1, 3, 0, 67},    {"300x200", 1, 0, 0, 50},    {"320x240", 1, 3, 20, 67},
        {"640x480", 2, 6, 40, 134},  {"800x600", 2, 70, 100, 230}, {"1024x768", 3, 35, 84, 239},
        {"500x399", 1, 75, 99, 175}, {"500x400", 1, 75, 100, 175}, {"301x200", 1, 0, 0, 51},
        {"1280x1024", 4, 12, 112, 268},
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
        const std::string pedido =
            std::to_string(d.pantalla_w) + "x" + std::to_string(d.pantalla_h);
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

namespace {

// Runs the probe on one size or a dialog, and plays the dialog sessions: the keys of
// each in turn, every session in a dialog of its own (a refused mode brings a new one).
disposicion ejecuta_dialogos(const std::string &display, const std::string &dir,
                             const std::vector<std::string> &args,
                             const std::vector<std::vector<std::string>> &sesiones)
{
    proceso p(args, display, dir);
    for (const auto &teclas : sesiones) {
        std::string ventana = espera_dialogo_de_modos(display);
        if (ventana.empty()) {
            ADD_FAILURE() << "no mode dialog";
            break;
        }
        for (const auto &t : teclas)
            pulsa_tecla(display, ventana, t);
    }
    auto res = p.espera(15);
    EXPECT_EQ(res.estado, 0) << res.salida << res.errores;
    auto informe = lee_informe(res.salida);
    EXPECT_EQ(informe.size(), 1u) << res.salida;
    return informe.empty() ? disposicion{} : informe.begin()->second;
}

const std::string CANCELADO = "entra_en_modo_grafico: El usuario salio del programa.";

} // namespace

// A stored size the game cannot use opens the dialog in the default 320 x 200 instead
// of ending; the reason is queued, and a cancelled dialog stores nothing. Sizes out of
// 1..32767 would abort the process inside the X11 driver: they never reach it.
TEST_F(PruebaModoX, TamaniosInutilizablesAbrenElDialogo)
{
    servidor_x x(1280, 1024);
    ASSERT_FALSE(x.display.empty());
    auto pequenio = [](const std::string &t) {
        return std::vector<std::string>{
            "La resolucion seleccionada (" + t + ") es demasiado pequenia.",
            "El minimo para jugar es 300x200. Ejecuta el programa con -r.", CANCELADO};
    };
    auto grande = [](const std::string &t) {
        return std::vector<std::string>{"La resolucion seleccionada (" + t +
                                            ") no cabe en el escritorio (1280x1024).",
                                        CANCELADO};
    };
    struct caso {
        std::string tam, leido;
        std::vector<std::string> mensajes;
    } casos[] = {
        {"299x200", "299x200", pequenio("299x200")},
        {"300x199", "300x199", pequenio("300x199")},
        {"80x80", "80x80", pequenio("80x80")},
        {"0x0", "0x0", pequenio("0x0")},
        {"-5x480", "-5x480", pequenio("-5x480")},
        {"1281x600", "1281x600", grande("1281x600")},
        {"1280x1025", "1280x1025", grande("1280x1025")},
        {"99999x200", "99999x200", grande("99999x200")},
        {"640x40000", "640x40000", grande("640x40000")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tam);
        disposicion d = ejecuta_dialogos(
            x.display, dir, {QUIMBELO_SONDA, "modos", dir + "/quimbelo.cfg", c.tam}, {{"Escape"}});
        EXPECT_EQ(d.r, 2);
        EXPECT_EQ(d.pantalla_w, 320);
        EXPECT_EQ(d.pantalla_h, 200);
        EXPECT_EQ(d.mensajes, c.mensajes);
        EXPECT_EQ(std::to_string(d.guardado_w) + "x" + std::to_string(d.guardado_h), c.leido);
    }
}

// The dialog lists only modes the game can use: 8 bits, at least 300 x 200, and for a
// window (or autodetection, which may end in one) no larger than the 1280 x 1024 desktop.
TEST_F(PruebaModoX, ElDialogoSoloOfreceModosUtilizables)
{
    servidor_x x(1280, 1024);
    ASSERT_FALSE(x.display.empty());
    const std::vector<std::pair<std::string, int>> casos = {
        {"auto:320x200:8", 0},      {"auto:300x200:8", 0},       {"auto:1280x1024:8", 0},
        {"auto:80x80:8", 1},        {"ventana:256x200:8", 1},    {"ventana:320x199:8", 1},
        {"ventana:1600x1200:8", 1}, {"auto:1280x1025:8", 1},     {"XWIN:1281x1024:8", 1},
        {"XWIN:640x480:8", 0},      {"XWIN:640x480:16", 1},      {"auto:640x480:32", 1},
        // A full screen has its own sizes; the library lists those the monitor takes.
        {"completa:1600x1200:8", 0}, {"XWFS:1600x1200:8", 0},    {"XWFS:160x120:8", 1},
    };
    std::vector<std::string> args{QUIMBELO_SONDA, "filtro", dir + "/quimbelo.cfg"};
    for (const auto &c : casos)
        args.push_back(c.first);
    auto res = ejecuta(args, x.display, dir, 30);
    ASSERT_EQ(res.estado, 0) << res.salida << res.errores;
    for (const auto &c : casos)
        EXPECT_NE(res.salida.find("filtro " + c.first + " " + std::to_string(c.second) + "\n"),
                  std::string::npos)
            << c.first << "\n" << res.salida;
}

// As after "-r": the dialog opens over the safe mode at the stored size, with "En ventana"
// and that size selected; the keys drive it. ENTER keeps them, ESC cancels, and the last
// driver, DGA 2.0 (four places down), is refused on this server: the dialog comes back,
// with the refused choice selected, until a mode opens or the player cancels. Only a mode
// played in is stored.
TEST_F(PruebaModoX, DialogoDeModosConTeclas)
{
    servidor_x x;
    ASSERT_FALSE(x.display.empty());
    std::vector<std::string> dga(4, "Down"), ventana(4, "Up");
    dga.push_back("Return");
    ventana.push_back("Return");
    // DGA's first mode is the server's own, whatever its size.
    const std::string rechazado = "entra_en_modo_grafico: no se pudo activar modo ";
    struct caso {
        const char *nombre;
        std::vector<std::vector<std::string>> sesiones;
        int r, ancho, alto;
        std::vector<std::string> mensajes; // their beginnings
    } casos[] = {
        {"aceptado", {{"Return"}}, 0, 640, 480, {}},
        {"otro tamanio", {{"Tab", "Down", "Return"}}, 0, 800, 600, {}},
        {"cancelado", {{"Escape"}}, 2, 640, 480, {CANCELADO}},
        {"rechazado y luego aceptado", {dga, ventana}, 0, 640, 480, {rechazado}},
        {"rechazado y luego cancelado", {dga, {"Escape"}}, 2, 640, 480, {rechazado, CANCELADO}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        disposicion d = ejecuta_dialogos(
            x.display, dir, {QUIMBELO_SONDA, "dialogo", dir + "/quimbelo.cfg", "640x480"},
            c.sesiones);
        EXPECT_EQ(d.r, c.r);
        ASSERT_EQ(d.mensajes.size(), c.mensajes.size());
        for (size_t i = 0; i < c.mensajes.size(); i++)
            EXPECT_EQ(d.mensajes[i].rfind(c.mensajes[i], 0), 0u) << d.mensajes[i];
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

    // The scoreboard column, pixel for pixel against the same six texts drawn
    // here into a memory bitmap: (506, 24, 134, 24), (573, 48, 67, 24),
    // (506, 96, 134, 24), (624, 120, 16, 24), and the level's two digits each as wide
    // as the lives' one: (506, 168, 134, 24), (608, 192, 32, 24).
    BITMAP *ref = create_bitmap_ex(8, 640, 480);
    const int color = makecol(0, 128, 255), fondo = makecol(192, 192, 192);
    clear_to_color(ref, fondo);
    escribe_texto(ref, font, 506, 24, 134, 24, color, fondo, "Puntos:");
    escribe_texto(ref, font, 573, 48, 67, 24, color, fondo, "%05d", 7);
    escribe_texto(ref, font, 506, 96, 134, 24, color, fondo, " Vidas:");
    escribe_texto(ref, font, 624, 120, 16, 24, color, fondo, "%d", 3);
    escribe_texto(ref, font, 506, 168, 134, 24, color, fondo, " Nivel:");
    escribe_texto(ref, font, 608, 192, 32, 24, color, fondo, "%d", 12);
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

// Frames of play in a real window, a large removal among them: the window shows what a full
// repaint of the last moment would, pixel for pixel.
TEST_F(PruebaModoX, FotogramasEnVentanaComoUnRepintadoCompleto)
{
    servidor_x x(1024, 768);
    ASSERT_FALSE(x.display.empty());
    const std::string ruta = dir + "/esperado.pcx";
    proceso p({QUIMBELO_SONDA, "secuencia", dir + "/quimbelo.cfg", ruta}, x.display, dir);
    std::string ventana = busca_ventana(x.display, 15);
    ASSERT_FALSE(ventana.empty());
    ASSERT_TRUE(espera_hasta([&] { return existe_fichero(ruta); }, 30));
    PALETTE paleta;
    BITMAP *esperado = load_bitmap(ruta.c_str(), paleta);
    ASSERT_NE(esperado, nullptr);
    auto rgb = [&](int i) {
        auto ancho8 = [](int c) { return uint32_t((c << 2) | (c >> 4)); };
        return (ancho8(paleta[i].r) << 16) | (ancho8(paleta[i].g) << 8) | ancho8(paleta[i].b);
    };
    // The X server may still be taking the last lines: look again for a moment.
    int distintos = -1, x0 = 0, y0 = 0;
    imagen img;
    for (int intento = 0; intento < 40 && distintos != 0; intento++, espera_ms(50)) {
        img = captura(x.display, ventana);
        if (img.ancho != 640 || img.alto != 480)
            continue;
        distintos = 0;
        for (int y = 0; y < 480; y++)
            for (int xx = 0; xx < 640; xx++)
                if (img.pixel(xx, y) != rgb(getpixel(esperado, xx, y)) && distintos++ == 0)
                    x0 = xx, y0 = y;
    }
    destroy_bitmap(esperado);
    if (getenv("QUIMBELO_CONSERVA_PRUEBAS"))
        img.guarda_png("/tmp/secuencia_640x480.png");
    EXPECT_EQ(distintos, 0) << "first at " << x0 << "," << y0;
    auto res = p.espera(1);
    EXPECT_NE(res.salida.find("listo 2037 2"), std::string::npos) << res.salida;
}

// ---- The game itself ------------------------------------------------------------------------

// The dialog never locks a player out: whatever was stored, it comes up, and only a
// cancel ends the run (ESTADO_DIALOGO_CANCELADO), storing nothing.
TEST(PruebaModoJuego, UnTamanioInutilizableAbreElDialogo)
{
    struct caso {
        const char *nombre;
        int servidor_w, servidor_h;
        std::string cfg; // "" for none: a first start
        std::vector<std::string> teclas;
        int estado;
        std::string mensaje, guardado;
    } casos[] = {
        {"80x80 guardado",
         1024,
         768,
         config_tamano(80, 80),
         {"Return"},
         0,
         "La resolucion seleccionada (80x80) es demasiado pequenia.",
         "800x600"},
        {"mayor que la pantalla X",
         1024,
         768,
         config_tamano(1280, 1024),
         {"Escape"},
         ESTADO_DIALOGO_CANCELADO,
         "La resolucion seleccionada (1280x1024) no cabe en el escritorio (1024x768).",
         "1280x1024"},
        {"primer arranque cancelado",
         1024,
         768,
         "",
         {"Escape"},
         ESTADO_DIALOGO_CANCELADO,
         CANCELADO,
         "x"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        servidor_x x(c.servidor_w, c.servidor_h);
        ASSERT_FALSE(x.display.empty());
        directorio_juego juego;
        if (!c.cfg.empty())
            escribe_fichero(juego.fichero("quimbelo.cfg"), c.cfg);
        // Twice: what the first run stored (or did not) must open the dialog again.
        for (int arranque = 0; arranque < 2; arranque++) {
            SCOPED_TRACE(arranque);
            proceso p({juego.exe()}, x.display, juego.ruta);
            const bool sin_dialogo = arranque == 1 && c.estado == 0;
            std::string ventana = espera_dialogo_de_modos(x.display, sin_dialogo ? 4 : 15);
            if (sin_dialogo) {
                // A size that was played in is opened at once.
                EXPECT_TRUE(ventana.empty());
                ventana = busca_ventana(x.display);
            }
            ASSERT_FALSE(ventana.empty());
            if (!sin_dialogo) {
                imagen img = captura(x.display, ventana);
                const uint32_t blanco = color_en_pantalla(255, 255, 255);
                // (The entries selected are drawn the other way round.)
                for (const char *texto :
                     {"Aceptar", "Cancelar", "Pantalla completa", "X11 en ventana", "DGA 2.0"})
                    EXPECT_TRUE(busca_texto(img, texto, blanco, 0, 0, img.ancho, img.alto))
                        << texto;
                // The first sizes of the list: up to the 1024 x 768 desktop, not beyond.
                EXPECT_TRUE(busca_texto(img, "1024x768", blanco, 0, 0, img.ancho, img.alto));
                EXPECT_FALSE(busca_texto(img, "1280x960", blanco, 0, 0, img.ancho, img.alto));
            }
            for (const auto &t : c.teclas)
                pulsa_tecla(x.display, ventana, t);
            // Accepted ("En ventana"): the menu comes; ESC there leaves.
            for (int i = 0; i < 20 && p.vivo() && c.estado == 0; i++) {
                espera_ms(300);
                pulsa_tecla(x.display, busca_ventana(x.display, 1), "Escape");
            }
            auto res = p.espera(15);
            ASSERT_TRUE(res.a_tiempo);
            EXPECT_EQ(res.estado, c.estado) << res.salida << res.errores;
            if (arranque == 0) {
                EXPECT_NE(res.salida.find("\n" + c.mensaje + "\n"), std::string::npos)
                    << res.salida;
            }
            const std::string cfg = juego.fichero("quimbelo.cfg");
            EXPECT_EQ(e2e::valor_config(cfg, "ancho_pantalla") + "x" +
                          e2e::valor_config(cfg, "alto_pantalla"),
                      c.guardado);
        }
    }
}

// A first start that just plays: the dialog opens with "En ventana" and the largest listed
// size that leaves the desktop room for a title bar and a panel (64 pixels), or, where
// the window manager publishes a work area, that fits it below a title bar; so ENTER gives
// that window. The choice, driver included, is stored and opened at the next start without
// the dialog. With -r the stored choice is selected, a full screen too, and ENTER keeps it.
TEST(PruebaModoJuego, PrimerArranqueYEleccionGuardada)
{
    struct caso {
        const char *nombre;
        int servidor_w, servidor_h;
        std::string cfg; // "" for none: a first start
        std::vector<std::string> opciones;
        int ancho, alto;
        std::string tarjeta;
        int area_alto = 0; // a work area of the whole width and this height from the top
    } casos[] = {
        {"primer arranque en 1280x1024", 1280, 1024, "", {}, 1280, 960, "ventana"},
        {"primer arranque en 1024x768", 1024, 768, "", {}, 800, 600, "ventana"},
        // 1280x960 leaves 64 pixels of the desktop, but not a title bar's in a work area
        // that a 124-pixel panel leaves.
        {"area de trabajo de 1280x900", 1280, 1024, "", {}, 1280, 720, "ventana", 900},
        {"area de trabajo de 1280x1000", 1280, 1024, "", {}, 1280, 960, "ventana", 1000},
        {"-r con una ventana guardada", 1024, 768, config_tamano(640, 480), {"-r"}, 640, 480,
         "ventana"},
        {"-r con pantalla completa guardada", 1280, 1024,
         config_tamano(640, 480) + "tarjeta_grafica = XWFS\n", {"--res"}, 640, 480, "XWFS"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        servidor_x x(c.servidor_w, c.servidor_h);
        ASSERT_FALSE(x.display.empty());
        directorio_juego juego;
        if (!c.cfg.empty())
            escribe_fichero(juego.fichero("quimbelo.cfg"), c.cfg);
        if (c.area_alto > 0) {
            ASSERT_TRUE(pon_area_de_trabajo(x.display, 0, 0, c.servidor_w, c.area_alto));
        }
        for (int arranque = 0; arranque < 2; arranque++) {
            SCOPED_TRACE(arranque);
            std::vector<std::string> args{juego.exe()};
            if (arranque == 0)
                args.insert(args.end(), c.opciones.begin(), c.opciones.end());
            proceso p(args, x.display, juego.ruta);
            if (arranque == 0) {
                std::string dialogo = espera_dialogo_de_modos(x.display);
                ASSERT_FALSE(dialogo.empty());
                pulsa_tecla(x.display, dialogo, "Return");
            }
            std::string ventana = e2e::ventana_de_tamano(x.display, c.ancho, c.alto);
            ASSERT_FALSE(ventana.empty());
            const auto menu = e2e::pantalla::de_tamano(c.ancho, c.alto);
            ASSERT_TRUE(espera_hasta(
                [&] { return menu.seleccion_menu(captura(x.display, ventana)) == 0; }, 15))
                << "no menu";
            pulsa_tecla(x.display, ventana, "Escape");
            auto res = p.espera(15);
            EXPECT_EQ(res.estado, 0) << res.salida << res.errores;
            EXPECT_EQ(res.salida, "") << "nothing to report";
            const std::string cfg = juego.fichero("quimbelo.cfg");
            EXPECT_EQ(e2e::valor_config(cfg, "ancho_pantalla") + "x" +
                          e2e::valor_config(cfg, "alto_pantalla"),
                      std::to_string(c.ancho) + "x" + std::to_string(c.alto));
            EXPECT_EQ(e2e::valor_config(cfg, "tarjeta_grafica"), c.tarjeta);
        }
    }
}

// The dialog's choices read plainly: each list's selected entry in white on a blue bar
// (the library's own list drew it over a dotted frame that cut its letters), and every
// size label whole beside the scroll bar ("1280x1024", not "1280x102").
TEST(PruebaModoJuego, ElDialogoMuestraSuEleccionYLosTamaniosEnteros)
{
    servidor_x x(1920, 1200);
    ASSERT_FALSE(x.display.empty());
    directorio_juego juego;
    proceso p({juego.exe()}, x.display, juego.ruta);
    const std::string dialogo = espera_dialogo_de_modos(x.display);
    ASSERT_FALSE(dialogo.empty());
    const imagen img = captura(x.display, dialogo);
    img.guarda_png(juego.fichero("dialogo.png"));
    const uint32_t blanco = color_en_pantalla(255, 255, 255), azul = color_en_pantalla(0, 64, 192);
    int azules = 0;
    for (int y = 0; y < img.alto; y++)
        for (int i = 0; i < img.ancho; i++)
            azules += img.pixel(i, y) == azul;
    // Two bars, one a row of each list.
    EXPECT_GT(azules, 2 * 80 * 8) << "no blue bar under the selections";
    for (const char *texto : {"En ventana", "1920x1080", "1280x1024", "1600x1200"}) {
        SCOPED_TRACE(texto);
        EXPECT_TRUE(busca_texto(img, texto, blanco, 0, 0, img.ancho, img.alto));
    }
    pulsa_tecla(x.display, dialogo, "Escape");
    EXPECT_EQ(p.espera(15).estado, ESTADO_DIALOGO_CANCELADO);
}

// The ENTER that accepts the first start's dialog is the dialog's alone: tapped with no
// time held, or held past the keyboard's auto-repeat delay (the change of mode made the
// library forget it held, and its repeats came as presses), it starts no game on the menu
// behind; the next ENTER does.
TEST(PruebaModoJuego, ElEnterQueAceptaElDialogoNoLlegaAlMenu)
{
    const struct {
        const char *nombre;
        int ms; // held; 0: pressed and released in one instant
    } casos[] = {{"toque", 0}, {"toque otra vez", 0}, {"toque y van tres", 0},
                 {"sostenido 300 ms", 300}, {"sostenido 1200 ms", 1200}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        servidor_x x(1024, 768);
        ASSERT_FALSE(x.display.empty());
        directorio_juego juego(true);
        const std::string log = juego.fichero("juego.log");
        proceso p({juego.exe(), "-l", log}, x.display, juego.ruta);
        const std::string dialogo = espera_dialogo_de_modos(x.display);
        ASSERT_FALSE(dialogo.empty());
        if (c.ms == 0) {
            toca_tecla(x.display, dialogo, "Return");
        } else {
            baja_tecla(x.display, dialogo, "Return");
            espera_ms(c.ms);
            suelta_tecla(x.display, dialogo, "Return");
        }
        const std::string ventana = e2e::ventana_de_tamano(x.display, 800, 600);
        ASSERT_FALSE(ventana.empty());
        const auto menu = e2e::pantalla::de_tamano(800, 600);
        ASSERT_TRUE(
            espera_hasta([&] { return menu.seleccion_menu(captura(x.display, ventana)) == 0; }, 15))
            << "no menu";
        espera_ms(1500);
        EXPECT_EQ(lee_fichero(log).find(INICIO_PARTIDA), std::string::npos)
            << "the dialog's ENTER started a game";
        pulsa_tecla(x.display, ventana, "Return");
        EXPECT_TRUE(espera_hasta(
            [&] { return lee_fichero(log).find(INICIO_PARTIDA) != std::string::npos; }, 10))
            << "the menu's own ENTER was lost";
        // The game, the records table and the menu each leave on ESC.
        for (int i = 0; i < 10 && p.vivo(); i++) {
            pulsa_tecla(x.display, ventana, "Escape");
            espera_ms(300);
        }
        EXPECT_EQ(p.espera(10).estado, 0);
    }
}

// The stored driver is opened again without the dialog; one that no longer works gives way
// to a window of the stored size, with its reason shown at the end, and the window is then
// what is stored.
TEST(PruebaModoJuego, ControladorGuardado)
{
    struct caso {
        std::string tarjeta, guardada, mensaje;
    } casos[] = {
        {"XWFS", "XWFS", ""},
        {"completa", "completa", ""},
        {"ventana", "ventana", ""},
        {"DGA2", "ventana",
         "\nentra_en_modo_grafico: el controlador grafico guardado (DGA2) no funciona: "},
        {"NADA", "ventana",
         "\nentra_en_modo_grafico: el controlador grafico guardado (NADA) no funciona: "},
    };
    servidor_x x(1024, 768);
    ASSERT_FALSE(x.display.empty());
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tarjeta);
        directorio_juego juego;
        const std::string cfg = juego.fichero("quimbelo.cfg");
        escribe_fichero(cfg, config_tamano(640, 480) + "tarjeta_grafica = " + c.tarjeta + "\n");
        proceso p({juego.exe()}, x.display, juego.ruta);
        std::string ventana = e2e::ventana_de_tamano(x.display, 640, 480);
        ASSERT_FALSE(ventana.empty());
        const auto menu = e2e::pantalla::de_tamano(640, 480);
        ASSERT_TRUE(
            espera_hasta([&] { return menu.seleccion_menu(captura(x.display, ventana)) == 0; }, 15))
            << "no menu";
        pulsa_tecla(x.display, ventana, "Escape");
        auto res = p.espera(15);
        EXPECT_EQ(res.estado, 0) << res.salida;
        if (c.mensaje.empty())
            EXPECT_EQ(res.salida, "");
        else
            EXPECT_EQ(res.salida.rfind(c.mensaje, 0), 0u) << res.salida;
        EXPECT_EQ(e2e::valor_config(cfg, "tarjeta_grafica"), c.guardada);
    }
}

// A logout, a Ctrl-C or the close button while the dialog waits: the run ends within a
// second, as a cancelled dialog does (status 2), and nothing is stored: a first start
// leaves no configuration, and after -r the stored one is as it was.
TEST(PruebaModoJuego, ElDialogoAtiendeLasPeticionesDeCierre)
{
    servidor_x x;
    ASSERT_FALSE(x.display.empty());
    struct caso {
        const char *nombre;
        int senal; // 0: the window's close button
        std::string cfg;
    } casos[] = {
        {"SIGTERM", SIGTERM, ""},
        {"SIGHUP", SIGHUP, config_tamano(640, 480)},
        {"SIGINT", SIGINT, ""},
        {"boton de cierre", 0, config_tamano(640, 480)},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        directorio_juego juego;
        const std::string cfg = juego.fichero("quimbelo.cfg");
        if (!c.cfg.empty())
            escribe_fichero(cfg, c.cfg);
        std::vector<std::string> args{juego.exe()};
        if (!c.cfg.empty())
            args.push_back("-r");
        proceso p(args, x.display, juego.ruta);
        std::string dialogo = espera_dialogo_de_modos(x.display);
        ASSERT_FALSE(dialogo.empty());
        const auto antes = std::chrono::steady_clock::now();
        if (c.senal)
            kill(p.pid(), c.senal);
        else
            ASSERT_TRUE(pide_cierre_ventana(x.display, dialogo));
        ASSERT_TRUE(espera_hasta([&] { return !p.vivo(); }, 5));
        const double tardado =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - antes).count();
        EXPECT_LT(tardado, 1.0);
        auto res = p.espera(1);
        EXPECT_EQ(res.senal, 0);
        EXPECT_EQ(res.estado, ESTADO_DIALOGO_CANCELADO) << res.salida;
        EXPECT_NE(res.salida.find("\nentra_en_modo_grafico: se pidio cerrar el programa antes de "
                                  "elegir un modo.\n"),
                  std::string::npos)
            << res.salida;
        if (c.cfg.empty())
            EXPECT_FALSE(existe_fichero(cfg));
        else
            EXPECT_EQ(lee_fichero(cfg), c.cfg);
    }
}

// The window tells window managers and docks whose it is: the game's class, and the game's
// icon at the four sizes they ask for, drawn from the shipped SVG (a red brick at the top
// left, a transparent rounded corner, the green ball, the red paddle).
TEST(PruebaModoJuego, ClaseEIconoDeLaVentana)
{
    servidor_x x(1024, 768);
    ASSERT_FALSE(x.display.empty());
    directorio_juego juego;
    escribe_fichero(juego.fichero("quimbelo.cfg"), config_tamano(640, 480));
    proceso p({juego.exe()}, x.display, juego.ruta);
    ASSERT_FALSE(busca_ventana(x.display, 15).empty());
    // A window manager reads them on the top-level window, the root's child.
    std::string ventana;
    const std::string hijas = salida_de("DISPLAY=" + x.display + " xwininfo -root -children");
    for (const auto &l : lineas_de(hijas))
        if (l.find("\"Proyecto Quimbelo\"") != std::string::npos)
            ventana = l.substr(l.find("0x"), l.find(' ', l.find("0x")) - l.find("0x"));
    ASSERT_FALSE(ventana.empty());
    const std::string xprop = "DISPLAY=" + x.display + " xprop -id " + ventana;
    EXPECT_EQ(salida_de(xprop + " WM_CLASS"), "WM_CLASS(STRING) = \"quimbelo\", \"Quimbelo\"\n");

    std::string numeros = salida_de(xprop + " -notype 32c _NET_WM_ICON");
    std::vector<uint32_t> icono;
    for (size_t i = numeros.find('='); i != std::string::npos && i + 1 < numeros.size();
         i = numeros.find(',', i + 1))
        icono.push_back(static_cast<uint32_t>(std::stoul(numeros.substr(i + 1))));
    std::map<int, std::vector<uint32_t>> tamanos; // side -> its ARGB pixels
    for (size_t i = 0; i + 1 < icono.size();) {
        const uint32_t w = icono[i], h = icono[i + 1];
        ASSERT_EQ(w, h) << "a square icon";
        ASSERT_LE(i + 2 + size_t(w) * h, icono.size());
        tamanos[int(w)].assign(icono.begin() + i + 2, icono.begin() + i + 2 + size_t(w) * h);
        i += 2 + size_t(w) * h;
    }
    ASSERT_EQ(tamanos.size(), 4u) << numeros.substr(0, 200);
    for (int lado : {16, 32, 48, 64}) {
        SCOPED_TRACE(lado);
        ASSERT_EQ(tamanos.count(lado), 1u);
        // A point of the 64 px drawing at this size.
        auto en = [&](int x64, int y64) {
            return tamanos[lado][y64 * lado / 64 * lado + x64 * lado / 64];
        };
        // Opaque, and near that colour: the small sizes are smoothed.
        auto es = [](uint32_t argb, uint32_t rgb) {
            bool cerca = argb >> 24 == 0xFF;
            for (int c = 0; c < 24; c += 8)
                cerca = cerca && std::abs(int(argb >> c & 0xFF) - int(rgb >> c & 0xFF)) < 0x40;
            return cerca;
        };
        EXPECT_LT(en(0, 0) >> 24, 0xFFu) << "the rounded corner shows the desktop";
        EXPECT_EQ(en(10, 9), 0xFFFF0000u) << "the first brick";
        EXPECT_TRUE(es(en(34, 40), 0x00FA00)) << std::hex << en(34, 40) << " the ball";
        EXPECT_TRUE(es(en(32, 55), 0xFA0000)) << std::hex << en(32, 55) << " the paddle";
        EXPECT_EQ(en(32, 30), 0xFF000000u) << "the background";
    }
    pulsa_tecla(x.display, ventana, "Escape");
    EXPECT_EQ(p.espera(15).estado, 0);
}
