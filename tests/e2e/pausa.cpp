// pausa.cpp -- the pause, the messages over the playfield, the help and the scoreboard as a
// player meets them, through the real executable with real keys: P twice, the focus moved
// to another window and back, ESC from a pause, F1 in the menu and in play, the message
// between levels, the victory and the game-over message, an empty levels folder, and the
// scoreboard beside the bricks at the sizes where it used to cover them.
#include "e2e.h"

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

constexpr int ANCHO = 640, ALTO = 480;

// Two levels, each one full-width red brick far above the serve: whatever the serve's
// angle, the ball flies a second and a half and clears the level, with no paddle in it.
// Then the levels run out: the game ends on its own, the same way every run.
void prepara_dos_niveles(const std::string &dir)
{
    fs::create_directories(dir + "/levels");
    guarda_nivel(dir + "/levels/mapa00.pcx", {{5, 0, 49, 0}});
    guarda_nivel(dir + "/levels/mapa01.pcx", {{5, 0, 49, 4}});
    // Scores the game cannot beat: no name entry holds the records screen.
    guarda_records(dir + "/quimbelo.rec", {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000});
}

// A game in a W x H window, with what its tests read off the screen and the log.
class PartidaEnVentana : public EnVentana {
protected:
    PartidaEnVentana(int ancho, int alto)
        : EnVentana(ancho, alto), p(pantalla::de_tamano(ancho, alto))
    {
    }
    const pantalla p;
    const uint32_t amarillo = color_en_pantalla(255, 255, 0);
    const uint32_t panel = color_en_pantalla(0, 0, 85);
    const uint32_t blanco = color_en_pantalla(255, 255, 255);


    void arranca_juego()
    {
        juego = std::make_unique<proceso>(std::vector<std::string>{d.exe(), "-l", "juego.log"},
                                          x.display, d.ruta);
        ventana = ventana_de_tamano(x.display, p.ancho, p.alto);
        ASSERT_FALSE(ventana.empty());
        ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 0; }, 15)) << "no menu";
    }
    void arranca_partida()
    {
        arranca_juego();
        pulsa("Return");
        ASSERT_TRUE(espera_hasta([&] { return en_log(INICIO_PARTIDA); }, 10));
    }

    // Pixels of a colour in a rectangle of playfield pixels.
    int de_color(const imagen &img, uint32_t color, int fx, int fy, int w, int h) const
    {
        int n = 0;
        for (int j = p.origen_y + p.escala * fy; j < p.origen_y + p.escala * (fy + h); j++)
            for (int i = p.origen_x + p.escala * fx; i < p.origen_x + p.escala * (fx + w); i++)
                n += img.pixel(i, j) == color;
        return n;
    }
    // The screen pixel at playfield pixel (fx, fy).
    uint32_t en_campo(const imagen &img, int fx, int fy) const
    {
        return img.pixel(p.origen_x + p.escala * fx, p.origen_y + p.escala * fy);
    }
    int amarillos(const imagen &img, int fx, int fy, int w, int h) const
    {
        return de_color(img, amarillo, fx, fy, w, h);
    }
    // White pixels of the pause's line of keys, "P o ENTER: seguir · ESC: terminar".
    int blancos_de_seguir(const imagen &img) const
    {
        return de_color(img, blanco, 10, 119, 230, 9);
    }
    // "PAUSA", its panel beyond the other messages' and the white line of keys under it:
    // a yellow title of another message fills the same box.
    bool muestra_pausa(const imagen &img) const
    {
        return amarillos(img, 70, 85, 110, 30) > 200 && en_campo(img, 7, 82) == panel &&
               blancos_de_seguir(img) > 100;
    }
    // A title on its dark panel over the playfield: "FIN DE LA PARTIDA" reaches further
    // left than "¡ENHORABUENA!" and "NIVEL SUPERADO", whose letters are as wide.
    bool muestra_titulo(const imagen &img) const
    {
        return amarillos(img, 20, 70, 210, 24) > 300 && en_campo(img, 12, 64) == panel;
    }
    bool titulo_largo(const imagen &img) const { return amarillos(img, 20, 70, 20, 24) > 0; }
    bool muestra_puntos(const imagen &img) const { return amarillos(img, 0, 104, 250, 20) > 100; }
    bool pelota_en_el_saque(const imagen &img) const
    {
        return img.pixel(p.origen_x + p.escala * 125, p.origen_y + p.escala * 170) ==
               color_en_pantalla(0, 250, 0);
    }

    std::vector<std::string> lineas_partida() const { return ::lineas_partida(log()); }

    // ESC through the records screen and the menu.
    resultado_proceso sal()
    {
        for (int i = 0; i < 20 && juego->vivo(); i++) {
            pulsa("Escape");
            espera_ms(300);
        }
        return juego->espera(10);
    }

    void TearDown() override
    {
        if (HasFailure() && !ventana.empty())
            foto().guarda_png(d.fichero("fallo.png"));
    }
};

class PausaEnVentana : public PartidaEnVentana {
protected:
    PausaEnVentana() : PartidaEnVentana(ANCHO, ALTO) {}
};

// The same two levels with no pause and with two: P twice while the ball flies, then the
// focus moved to another window during the second serve and back, and ENTER. While
// paused nothing moves; the trace and the score come out the same. Each cleared level is
// announced, the last one by the victory.
TEST_F(PausaEnVentana, PausaConPYConElFocoSinCambiarLaPartida)
{
    prepara_dos_niveles(d.ruta);
    arranca_partida();
    ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA); }, 30)) << log();
    const auto sin_pausa = lineas_partida();
    ASSERT_FALSE(sal().senal);
    fs::remove(d.fichero("juego.log"));

    arranca_partida();
    // ---- P while the ball flies toward the first brick.
    ASSERT_TRUE(espera_hasta([&] { return en_log(NIVEL_CARGADO); }, 10));
    // At once: the flight has just begun, a second's flight from the brick.
    ASSERT_TRUE(espera_hasta([&] { return !pelota_en_el_saque(foto()); }, 5)) << "no serve";
    pulsa("p");
    imagen quieta;
    ASSERT_TRUE(espera_hasta([&] { quieta = foto(); return muestra_pausa(quieta); }, 3))
        << "no PAUSA on the playfield";
    const std::string traza = log();
    // On a dark panel, with how to go on under it in white.
    EXPECT_EQ(en_campo(quieta, 7, 82), panel);
    EXPECT_EQ(en_campo(quieta, 243, 130), panel);
    EXPECT_GT(blancos_de_seguir(quieta), 100);
    espera_ms(1500);
    EXPECT_TRUE(iguales(quieta, foto(), 0, 0, ANCHO, ALTO)) << "something moved in the pause";
    EXPECT_EQ(log(), traza) << "the game went on during the pause";
    pulsa("p");
    EXPECT_TRUE(espera_hasta([&] { return de_color(foto(), panel, 0, 0, 250, 200) == 0; }, 3))
        << "PAUSA or its panel stayed after resuming";
    // The pause's ticks are not run afterwards: the ball goes on from where it stood,
    // still a second's flight from the brick.
    EXPECT_EQ(log(), traza) << "the ball jumped ahead after the pause";

    // ---- The first level cleared: "NIVEL SUPERADO", with no score under it.
    imagen superado;
    ASSERT_TRUE(espera_hasta([&] { superado = foto(); return muestra_titulo(superado); }, 10))
        << "no NIVEL SUPERADO";
    EXPECT_FALSE(titulo_largo(superado));
    EXPECT_FALSE(muestra_puntos(superado));

    // ---- The second level's serve: the focus goes to another window and comes back.
    ASSERT_TRUE(espera_hasta([&] { return en_log(NIVEL_CARGADO, 2); }, 10));
    ASSERT_TRUE(espera_hasta([&] { return pelota_en_el_saque(foto()); }, 5));
    proceso ventana_ajena({"/usr/bin/xlogo", "-geometry", "100x100+500+300"}, x.display, d.ruta);
    const std::string logo = busca_ventana(x.display, 10, "xlogo");
    ASSERT_FALSE(logo.empty());
    salida_de("DISPLAY=" + x.display + " xdotool windowfocus " + logo + " 2>/dev/null");
    ASSERT_TRUE(espera_hasta([&] { return muestra_pausa(foto()); }, 3)) << "no pause on focus loss";
    espera_ms(2500); // longer than any serve wait
    EXPECT_TRUE(pelota_en_el_saque(foto())) << "the serve went on during the pause";
    salida_de("DISPLAY=" + x.display + " xdotool windowfocus " + ventana + " 2>/dev/null");
    espera_ms(1000);
    EXPECT_TRUE(muestra_pausa(foto())) << "coming back alone resumed the game";
    pulsa("Return");
    EXPECT_TRUE(espera_hasta([&] { return !muestra_pausa(foto()); }, 3));
    // A serve that did not start its wait again would be gone by the next screenshot.
    EXPECT_TRUE(pelota_en_el_saque(foto())) << "the serve did not wait again after the pause";

    // ---- Both levels cleared: the victory in place of the game-over message, then the
    // records screen.
    imagen fin;
    auto mensaje_final = [&] { fin = foto(); return muestra_titulo(fin) && muestra_puntos(fin); };
    ASSERT_TRUE(espera_hasta(mensaje_final, 15)) << "no victory";
    fin.guarda_png(d.fichero("victoria.png"));
    EXPECT_FALSE(titulo_largo(fin)) << "FIN DE LA PARTIDA after clearing every level";
    EXPECT_TRUE(espera_hasta([&] { return p.muestra_records(foto()); }, 5)) << "no records after";
    EXPECT_EQ(lineas_partida(), sin_pausa);
    EXPECT_FALSE(sal().senal);
}

// Skipping both levels with F10 runs out of levels too, but that is no victory.
TEST_F(PausaEnVentana, SaltarLosNivelesConF10NoEsUnaVictoria)
{
    prepara_dos_niveles(d.ruta);
    arranca_partida();
    ASSERT_TRUE(espera_hasta([&] { return en_log(NIVEL_CARGADO); }, 10));
    pulsa("F10");
    ASSERT_TRUE(espera_hasta([&] { return en_log(NIVEL_CARGADO, 2); }, 10));
    pulsa("F10");
    imagen fin;
    auto mensaje_final = [&] { fin = foto(); return muestra_titulo(fin) && muestra_puntos(fin); };
    ASSERT_TRUE(espera_hasta(mensaje_final, 10)) << "no message at the end";
    EXPECT_TRUE(titulo_largo(fin)) << "not FIN DE LA PARTIDA";
    EXPECT_TRUE(en_log(FIN_PARTIDA + "0"));
    EXPECT_FALSE(sal().senal);
}

// ESC on "NIVEL SUPERADO" ends the game there: no next level, no closing message.
TEST_F(PausaEnVentana, EscapeTrasUnNivelSuperadoTerminaLaPartida)
{
    prepara_dos_niveles(d.ruta);
    arranca_partida();
    ASSERT_TRUE(espera_hasta([&] { return muestra_titulo(foto()); }, 15)) << "no NIVEL SUPERADO";
    pulsa("Escape");
    bool mensaje = false;
    ASSERT_TRUE(espera_hasta(
        [&] {
            imagen img = foto();
            mensaje = mensaje || muestra_puntos(img);
            return p.muestra_records(img);
        },
        10));
    EXPECT_FALSE(mensaje) << "a closing message after ESC";
    EXPECT_TRUE(en_log(FIN_PARTIDA + "50"));
    EXPECT_FALSE(sal().senal);
}

// F1 in the menu and in play: the help screen, closed by ENTER, ESC or F1, neither of
// which acts on the menu or the game behind it; F1 from a pause comes back to the pause.
// The game plays as it does without the help.
TEST_F(PausaEnVentana, AyudaConF1EnElMenuYEnLaPartida)
{
    prepara_dos_niveles(d.ruta);
    arranca_partida();
    ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA); }, 30)) << log();
    const auto sin_ayuda = lineas_partida();
    ASSERT_FALSE(sal().senal);
    fs::remove(d.fichero("juego.log"));

    arranca_juego();
    // "F1: ayuda" in the menu's bottom band, in grey.
    const int banda = ALTO / 7;
    int gris = 0;
    imagen menu = foto();
    for (int y = 6 * banda; y < 7 * banda; y++)
        for (int i = 0; i < ANCHO; i++)
            gris += menu.pixel(i, y) == color_en_pantalla(192, 192, 192);
    EXPECT_GT(gris, 200) << "no F1: ayuda in the menu";
    // The help: the title in yellow at the top, the keys in white, no menu.
    auto muestra_ayuda = [&](const imagen &img) {
        int titulo = 0, teclas = 0;
        for (int y = 0; y < ALTO; y++)
            for (int i = 0; i < ANCHO; i++) {
                titulo += y < ALTO / 7 && img.pixel(i, y) == amarillo;
                teclas += img.pixel(i, y) == blanco;
            }
        return titulo > 500 && teclas > 2000 && p.seleccion_menu(img) < 0;
    };
    for (const char *cierra : {"Return", "Escape", "F1"}) {
        SCOPED_TRACE(cierra);
        pulsa("F1");
        ASSERT_TRUE(espera_hasta([&] { return muestra_ayuda(foto()); }, 5)) << "no help";
        pulsa(cierra);
        ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 0; }, 5)) << "no menu";
    }
    EXPECT_TRUE(juego->vivo()) << "ESC on the help left the program";
    EXPECT_FALSE(en_log(INICIO_PARTIDA)) << "ENTER on the help started a game";

    pulsa("Return");
    ASSERT_TRUE(espera_hasta([&] { return en_log(NIVEL_CARGADO); }, 10));
    ASSERT_TRUE(espera_hasta([&] { return !pelota_en_el_saque(foto()); }, 5)) << "no serve";
    pulsa("F1");
    ASSERT_TRUE(espera_hasta([&] { return muestra_ayuda(foto()); }, 3)) << "no help in play";
    const std::string traza = log();
    espera_ms(1500);
    EXPECT_EQ(log(), traza) << "the game went on behind the help";
    pulsa("Escape");
    const uint32_t raqueta = color_en_pantalla(250, 0, 0);
    ASSERT_TRUE(espera_hasta([&] { return en_campo(foto(), 125, 190) == raqueta; }, 3))
        << "the playfield did not come back";
    EXPECT_FALSE(en_log(FIN_PARTIDA)) << "ESC on the help ended the game";
    pulsa("p");
    ASSERT_TRUE(espera_hasta([&] { return muestra_pausa(foto()); }, 3));
    pulsa("F1");
    ASSERT_TRUE(espera_hasta([&] { return muestra_ayuda(foto()); }, 3)) << "no help from the pause";
    pulsa("Return");
    ASSERT_TRUE(espera_hasta([&] { return muestra_pausa(foto()); }, 3)) << "not back to the pause";
    pulsa("p");
    ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA); }, 30)) << log();
    EXPECT_EQ(lineas_partida(), sin_ayuda);
    EXPECT_FALSE(sal().senal);
}

// The help's two pages: the keys, then how the game is played, with a yellow heading for
// each rule set. Left and Right turn the pages either way round and reach nothing behind:
// with two levels reached, an arrow that got through would start the game at the second.
TEST_F(PausaEnVentana, LaAyudaPasaDePaginaConLasFlechas)
{
    prepara_dos_niveles(d.ruta);
    escribe_fichero(d.fichero("quimbelo.cfg"),
                    config_tamano(ANCHO, ALTO) + "nivel_alcanzado = 2\n");
    arranca_juego();
    // Yellow pixels in a band of screen rows.
    auto amarillos_entre = [&](const imagen &img, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int i = 0; i < ANCHO; i++)
                n += img.pixel(i, y) == amarillo;
        return n;
    };
    // The page shown: the title in the top band, and on the second page the headings in
    // the body above the way out at the foot; 0 for no help.
    auto pagina = [&]() {
        imagen img = foto();
        if (p.seleccion_menu(img) >= 0 || amarillos_entre(img, 0, ALTO / 7) < 500)
            return 0;
        return amarillos_entre(img, ALTO / 7, 4 * ALTO / 5) > 300 ? 2 : 1;
    };
    pulsa("F1");
    ASSERT_TRUE(espera_hasta([&] { return pagina() == 1; }, 5)) << "the help opened elsewhere";
    for (const auto &[tecla, esperada] : std::vector<std::pair<const char *, int>>{
             {"Right", 2}, {"Left", 1}, {"Left", 2}, {"Left", 1}, {"Right", 2}}) {
        SCOPED_TRACE(tecla);
        pulsa(tecla);
        ASSERT_TRUE(espera_hasta([&] { return pagina() == esperada; }, 3)) << "page " << esperada;
    }
    foto().guarda_png(d.fichero("ayuda_2.png"));
    pulsa("Return");
    ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 0; }, 5)) << "no menu";
    EXPECT_FALSE(en_log(INICIO_PARTIDA)) << "ENTER on the help started a game";
    pulsa("Return");
    ASSERT_TRUE(espera_hasta([&] { return en_log("carga_mapa_ladrillos: cargando"); }, 10));
    EXPECT_TRUE(en_log("mapa00.pcx")) << "an arrow on the help moved the menu's level";
    EXPECT_FALSE(sal().senal);
}

// ESC still ends the game from a pause.
TEST_F(PausaEnVentana, EscapeDesdeLaPausaTerminaLaPartida)
{
    prepara_dos_niveles(d.ruta);
    arranca_partida();
    ASSERT_TRUE(espera_hasta([&] { return en_log(NIVEL_CARGADO); }, 10));
    pulsa("p");
    ASSERT_TRUE(espera_hasta([&] { return muestra_pausa(foto()); }, 3));
    pulsa("Escape");
    ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA); }, 5)) << log();
    EXPECT_TRUE(en_log(FIN_PARTIDA + "0"));
    EXPECT_FALSE(en_log("El nivel")) << "the game went on to another level";
    EXPECT_TRUE(espera_hasta([&] { return p.muestra_records(foto()); }, 5));
    EXPECT_FALSE(sal().senal);
}

// An empty levels folder: the attempt ends with a message on the playfield, and the exit
// report names the folder, once however many games were tried.
TEST_F(PausaEnVentana, SinNingunNivelLoDiceEnPantallaYAlSalir)
{
    fs::create_directories(d.fichero("levels"));
    arranca_partida();
    ASSERT_TRUE(espera_hasta([&] { return amarillos(foto(), 20, 70, 210, 24) > 300; }, 10))
        << "no message on the screen";
    foto().guarda_png(d.fichero("sin_niveles.png"));
    EXPECT_TRUE(espera_hasta([&] { return p.muestra_records(foto()); }, 5));
    // A second game the same way.
    ASSERT_TRUE(espera_hasta(
        [&] {
            if (p.seleccion_menu(foto()) == 0)
                return true;
            pulsa("space");
            return false;
        },
        10));
    pulsa("Return");
    ASSERT_TRUE(espera_hasta([&] { return en_log(INICIO_PARTIDA, 2); }, 10));
    auto r = sal();
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0);
    const std::string aviso =
        "\nbucle_juego: no hay ningun nivel en '" + d.fichero("levels") + "'\n";
    EXPECT_EQ(cuenta(r.salida, aviso), 1) << r.salida;
}

// ---- The scoreboard beside the bricks ----------------------------------------------------------

// Thirty rows of bricks across the whole playfield, red above and yellow below, each column a
// brick of its own (values 16 apart share a colour) so that the serve takes only a few.
void prepara_muro(const std::string &dir)
{
    fs::create_directories(dir + "/levels");
    std::vector<tramo> muro;
    for (int i = 0; i < 50; i++)
        for (int j = 0; j < 30; j++)
            muro.push_back({(j < 15 ? 5 : 4) + 16 * (i % 2), i, i, j});
    guarda_nivel(dir + "/levels/mapa00.pcx", muro);
    guarda_records(dir + "/quimbelo.rec", {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000});
}

class DisposicionEnVentana : public PartidaEnVentana,
                             public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    DisposicionEnVentana() : PartidaEnVentana(GetParam().first, GetParam().second) {}
};

// At the sizes where the scoreboard used to be drawn over the last columns of bricks, they
// show whole, and the scoreboard, with the level, has its own columns right of them. The
// pause stands on its panel over the bricks, which come back when play goes on.
TEST_P(DisposicionEnVentana, MarcadorJuntoAlCampoYPanelBajoLaPausa)
{
    prepara_muro(d.ruta);
    arranca_partida();
    const uint32_t rojo = color_en_pantalla(255, 0, 0);
    imagen img;
    ASSERT_TRUE(espera_hasta(
        [&] { img = foto(); return pelota_en_el_saque(img) && p.celda(img, 49, 0) == rojo; }, 10))
        << "no serve";
    img.guarda_png(d.fichero("saque.png"));
    // Every screen pixel inside each cell of the first two and the last two columns.
    int rotos = 0;
    for (int j = 0; j < 30; j++)
        for (int i : {0, 1, 48, 49})
            for (int fy = 5 * j + 1; fy < 5 * j + 4; fy++)
                for (int fx = 5 * i + 1; fx < 5 * i + 4; fx++)
                    if (de_color(img, j < 15 ? rojo : amarillo, fx, fy, 1, 1) !=
                            p.escala * p.escala &&
                        rotos++ < 5)
                        ADD_FAILURE() << "cell " << i << "," << j << " at " << fx << "," << fy;
    EXPECT_EQ(rotos, 0);
    // The scoreboard's columns: from the first past the playfield to the window's edge.
    const int x0 = p.origen_x + p.escala * 250, a = p.alto / 20;
    const uint32_t azul = color_en_pantalla(0, 128, 255);
    auto azules = [&](int x1, int y1, int w, int h) {
        int n = 0;
        for (int j = y1; j < y1 + h; j++)
            for (int i = x1; i < x1 + w; i++)
                n += img.pixel(i, j) == azul;
        return n;
    };
    int ladrillo = 0;
    for (int y = 0; y < p.alto; y++)
        for (int i = x0; i < p.ancho; i++)
            ladrillo += img.pixel(i, y) == rojo || img.pixel(i, y) == amarillo;
    EXPECT_EQ(ladrillo, 0) << "bricks in the scoreboard's strip";
    EXPECT_EQ(img.pixel(x0, p.alto / 2), color_en_pantalla(192, 192, 192));
    for (int fila : {1, 2, 4, 5, 7, 8}) // Puntos, the score, Vidas, the lives, Nivel, the level
        EXPECT_GT(azules(x0, fila * a, p.ancho - x0, a), 20) << "nothing on row " << fila;
    EXPECT_EQ(azules(x0, 0, p.ancho - x0, a), 0);
    EXPECT_EQ(azules(x0, 9 * a, p.ancho - x0, p.alto - 9 * a), 0);

    pulsa("p");
    // Over the yellow bricks of columns 1 and 48; the yellow of the rectangle of "PAUSA" is
    // then its own.
    ASSERT_TRUE(espera_hasta([&] { img = foto(); return en_campo(img, 7, 82) == panel; }, 5))
        << "no pause";
    img.guarda_png(d.fichero("pausa.png"));
    EXPECT_EQ(en_campo(img, 242, 129), panel);
    EXPECT_TRUE(muestra_pausa(img));
    EXPECT_GT(blancos_de_seguir(img), 100);
    pulsa("p");
    auto sin_panel = [&] { img = foto(); return de_color(img, panel, 0, 0, 250, 200) == 0; };
    ASSERT_TRUE(espera_hasta(sin_panel, 5)) << "the panel stayed";
    EXPECT_EQ(p.celda(img, 1, 16), amarillo);
    EXPECT_EQ(p.celda(img, 48, 25), amarillo);
    EXPECT_FALSE(sal().senal);
}

INSTANTIATE_TEST_SUITE_P(Tamanios, DisposicionEnVentana,
                         ::testing::Values(std::pair{800, 600}, std::pair{1280, 1024}),
                         [](const auto &caso) {
                             return std::to_string(caso.param.first) + "x" +
                                    std::to_string(caso.param.second);
                         });

} // namespace
