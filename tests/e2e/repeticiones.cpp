// repeticiones.cpp -- recorded games as a player meets them, through the real executable:
// a game played with keys held at irregular moments, watched again from the records table
// and with --repeticion; bad recordings refused; a start at a level reached.
#include "e2e.h"
#include "plataforma.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

constexpr int ANCHO = 640, ALTO = 480;

// The lines of the k-th game of a log (0 the first), from its start to its final line.
std::vector<std::string> partida(const std::string &log, int k)
{
    std::vector<std::string> r;
    int vista = -1;
    for (const auto &l : lineas_de(log)) {
        if (l == INICIO_PARTIDA)
            vista++;
        if (vista == k)
            r.push_back(l);
        if (vista == k && l.rfind(FIN_PARTIDA, 0) == 0)
            break;
    }
    return r;
}

class RepeticionEnVentana : public EnVentana {
protected:
    RepeticionEnVentana() : EnVentana(ANCHO, ALTO) {}
    const pantalla p = pantalla::de_tamano(ANCHO, ALTO);


    void arranca(const std::vector<std::string> &mas = {})
    {
        std::vector<std::string> args{d.exe(), "-l", "juego.log"};
        args.insert(args.end(), mas.begin(), mas.end());
        juego = std::make_unique<proceso>(args, x.display, d.ruta);
        ventana = ventana_de_tamano(x.display, ANCHO, ALTO);
        ASSERT_FALSE(ventana.empty());
    }
    void al_menu()
    {
        ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) >= 0; }, 15)) << "no menu";
    }

    // ESC closes the table once it waits for keys; the menu ignores a second one.
    void cierra_records()
    {
        ASSERT_TRUE(espera_hasta([&] { return p.muestra_records(foto()); }, 15)) << "no records";
        bool vuelta = false;
        for (int intento = 0; !vuelta && intento < 6; intento++) {
            pulsa("Escape");
            vuelta = espera_hasta([&] { return p.seleccion_menu(foto()) >= 0; }, 1.5);
        }
        ASSERT_TRUE(vuelta) << "no menu after the records table";
    }

    // A player chasing the ball: from each look at the screen, the arrow toward the ball is
    // held for an uneven time and let go, for about `segundos`. The paddle meets the ball at some
    // bounces, steers it at some, misses at others. With `lanza`, SPACE is tapped now and then: a
    // ball waiting on the paddle goes.
    void persigue_la_pelota(double segundos, bool lanza = false)
    {
        const uint32_t verde = color_en_pantalla(0, 250, 0), rojo = color_en_pantalla(250, 0, 0);
        // The middle column of the playfield pixels in that colour between rows y0 and y1.
        auto centro = [&](const imagen &img, int y0, int y1, uint32_t color) {
            long suma = 0, n = 0;
            for (int j = y0; j < y1; j++)
                for (int i = 0; i < 250; i++)
                    if (img.pixel(p.origen_x + p.escala * i + p.escala / 2,
                                  p.origen_y + p.escala * j + p.escala / 2) == color) {
                        suma += i;
                        n++;
                    }
            return n ? static_cast<int>(suma / n) : -1;
        };
        // Uneven holds: long ones while far from the ball, short ones and taps close to it.
        const int lejos[] = {170, 260, 130, 310, 200}, cerca[] = {40, 90, 60, 75, 45};
        auto fin = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(static_cast<int>(segundos * 1000));
        for (int k = 0; std::chrono::steady_clock::now() < fin && !en_log(FIN_PARTIDA); k++) {
            if (lanza && k % 4 == 1)
                toca_en_serie(x.display, ventana, {{"space", 0}});
            imagen img = foto();
            // Below the bricks only: some of them are as green as the ball. While the ball
            // is up among them the paddle waits.
            int pelota = centro(img, 105, 188, verde), raqueta = centro(img, 191, 194, rojo);
            int distancia = pelota < 0 || raqueta < 0 ? 0 : pelota - raqueta;
            if (distancia >= -3 && distancia <= 3) {
                espera_ms(cerca[k % 5]);
                continue;
            }
            const char *tecla = distancia < 0 ? "Left" : "Right";
            const int tiempo = std::abs(distancia) > 20 ? lejos[k % 5] : cerca[k % 5];
            // Now and then close to the ball a tap with no time held: a step of one tick.
            if (std::abs(distancia) <= 20 && k % 3 == 0) {
                toca_en_serie(x.display, ventana, {{tecla, 0}});
                espera_ms(tiempo);
                continue;
            }
            baja_tecla(x.display, ventana, tecla);
            espera_ms(tiempo);
            suelta_tecla(x.display, ventana, tecla);
        }
    }

    void TearDown() override
    {
        if (HasFailure() && !ventana.empty())
            foto().guarda_png(d.fichero("fallo.png"));
        if (juego && juego->vivo())
            juego->espera(1);
    }
};

// Eight rows of bricks five cells wide, each its own value, from the middle of the field
// up: the ball is sent back down again and again, and the paddle meets it or not as the keys had
// it.
void prepara_nivel_de_ladrillos(const std::string &dir)
{
    fs::create_directories(dir + "/levels");
    std::vector<tramo> tramos;
    for (int fila = 0; fila < 8; fila++)
        for (int b = 0; b < 10; b++)
            tramos.push_back({1 + (fila * 10 + b) % 15, 5 * b, 5 * b + 4, 12 + fila});
    guarda_nivel(dir + "/levels/mapa00.pcx", tramos);
    guarda_nivel(dir + "/levels/mapa01.pcx", tramos);
    // Scores any game beats: its record goes first, with a name.
    guarda_records(dir + "/quimbelo.rec", {0, 0, 0, 0, 0, 0, 0, 0});
}

class RepeticionConReglas : public RepeticionEnVentana,
                            public ::testing::WithParamInterface<std::string> {
protected:
    void elige_reglas(const std::string &reglas)
    {
        escribe_fichero(d.fichero("quimbelo.cfg"),
                        config_tamano(ANCHO, ALTO) + "reglas = " + reglas + "\n");
    }
    // Cyan pixels of the mark left of the first row's name.
    int marca_primera_fila(const imagen &img) const
    {
        int n = 0;
        const int k = p.aumento_records();
        for (int y = p.fila_record(0); y < p.fila_record(0) + 8 * k; y++)
            for (int i = ANCHO / 2 - 62 * k; i < ANCHO / 2 - 50 * k; i++)
                n += img.pixel(i, y) == color_en_pantalla(0, 255, 255);
        return n;
    }
};

// A game with keys held at irregular moments, its record named; the recording watched from
// the records table and then with --repeticion: the same trace line for line, the same score.
// Under each rule set; the replay with --repeticion runs with the other one chosen, and
// plays the recording's. The record of a game "con efecto" carries the table's mark.
TEST_P(RepeticionConReglas, LaRepeticionTrazaLoMismoQueLaPartida)
{
    const bool con_efecto = GetParam() == "con_efecto";
    prepara_nivel_de_ladrillos(d.ruta);
    elige_reglas(GetParam());
    arranca();
    al_menu();
    pulsa("Return");
    ASSERT_TRUE(espera_hasta([&] { return en_log(NIVEL_CARGADO); }, 10));
    persigue_la_pelota(14, con_efecto);
    // The game may have ended on its own meanwhile; ESC then cuts the last message short.
    // In play it asks first, and a second ESC answers.
    if (!en_log(FIN_PARTIDA)) {
        pulsa("Escape");
        if (espera_hasta([&] { return en_log(FIN_PARTIDA) || p.muestra_pregunta_terminar(foto()); },
                         10) &&
            !en_log(FIN_PARTIDA))
            pulsa("Escape");
    }
    ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA); }, 10)) << log();
    ASSERT_TRUE(espera_hasta([&] { return p.muestra_records(foto()); }, 15)) << "no records";
    // Keys typed before the entry starts are dropped.
    ASSERT_TRUE(espera_entrada_de_nombre(x.display, ventana, p, 0));
    escribe_teclas(x.display, ventana, "Ana");
    pulsa("Return");
    al_menu();
    const auto jugada = partida(log(), 0);
    ASSERT_GT(jugada.size(), 10u);
    ASSERT_GT(cuenta(log(), "elimina_ladrillo: borrando"), 3);
    // The chase met the ball: the keys held made this game what it was.
    int raqueta = 0; // contacts at the paddle's top row
    for (const auto &l : jugada)
        raqueta += l.rfind("colision #1 en ", 0) == 0 && l.find("x190,") != std::string::npos;
    EXPECT_GE(raqueta, 1);
    ASSERT_TRUE(existe_fichero(d.fichero("repeticiones/ultima.qrp")));
    ASSERT_TRUE(existe_fichero(d.fichero("repeticiones/record1.qrp")));
    EXPECT_FALSE(existe_fichero(d.fichero("repeticiones/record2.qrp")));
    EXPECT_EQ(lee_records(d.fichero("quimbelo.rec"))[0].second, "Ana");
    EXPECT_EQ(valor_config(d.fichero("quimbelo.rec"), "reglas1"), con_efecto ? "con_efecto" : "");
    EXPECT_EQ(en_log("bucle_juego: reglas con_efecto"), con_efecto);

    // ---- From the records table: Down picks the one entry with a game, ENTER plays it.
    pulsa("Down");
    ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 1; }, 5));
    pulsa("Return");
    // Keys pressed before the table waits for them are dropped.
    ASSERT_TRUE(espera_records_descubiertos(x.display, ventana, p));
    EXPECT_EQ(marca_primera_fila(foto()) > 4, con_efecto) << "the mark beside the name";
    pulsa("Down");
    pulsa("Return");
    ASSERT_TRUE(espera_hasta([&] { return en_log("mira_record: viendo la partida del record 1"); },
                             10))
        << log();
    // In real time: as long as the game took.
    ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA, 2); }, 60)) << log();
    EXPECT_EQ(partida(log(), 1), jugada);
    // Back to the table; a click on the row plays it too, and ESC ends that at once.
    ASSERT_TRUE(espera_records_descubiertos(x.display, ventana, p));
    salida_de("DISPLAY=" + x.display + " xdotool mousemove --window " + ventana + " 300 " +
              std::to_string(p.fila_record(0) + 4 * p.aumento_records()) + " click 1");
    ASSERT_TRUE(espera_hasta([&] { return en_log("mira_record: viendo la partida", 2); }, 10));
    ASSERT_TRUE(espera_hasta([&] { return en_log(INICIO_PARTIDA, 3); }, 10));
    pulsa("Escape");
    ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA, 3); }, 10));
    // Then the menu, then out.
    cierra_records();
    pulsa("Escape");
    auto r = juego->espera(15);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida;
    EXPECT_EQ(r.salida, "");

    // ---- --repeticion plays it and ends; the window shows the game, no menu.
    fs::remove(d.fichero("juego.log"));
    elige_reglas(con_efecto ? "clasicas" : "con_efecto");
    arranca({"--repeticion", "repeticiones/record1.qrp"});
    r = juego->espera(90);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida;
    EXPECT_EQ(r.salida, "");
    EXPECT_EQ(partida(log(), 0), jugada);
    EXPECT_EQ(cuenta(log(), "Creando estructura de datos jugador"), 1);
    std::printf("repeticion: %zu lineas, %d en la raqueta, record1.qrp %ju bytes\n",
                jugada.size(), raqueta,
                static_cast<uintmax_t>(fs::file_size(d.fichero("repeticiones/record1.qrp"))));
}

INSTANTIATE_TEST_SUITE_P(Reglas, RepeticionConReglas,
                         ::testing::Values("clasicas", "con_efecto"),
                         [](const auto &caso) { return caso.param; });

// F10 skips the first level, the second clears itself, ESC at "NIVEL SUPERADO" leaves the
// game before the third: --repeticion of ultima.qrp skips, clears and leaves at the same
// places, with the same lines.
TEST_F(RepeticionEnVentana, SaltoYAbandonoEntreNivelesSeRepiten)
{
    fs::create_directories(d.fichero("levels"));
    for (int n = 0; n < 3; n++)
        guarda_nivel(d.fichero("levels/mapa0" + std::to_string(n) + ".pcx"), {{5, 0, 49, 2 * n}});
    guarda_records(d.fichero("quimbelo.rec"), {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000});
    arranca();
    al_menu();
    pulsa("Return");
    ASSERT_TRUE(espera_hasta([&] { return en_log("levels/mapa00.pcx"); }, 10));
    espera_ms(400);
    pulsa("F10");
    // The second level clears itself at the first flight; its message waits for the third.
    ASSERT_TRUE(espera_hasta([&] { return en_log("levels/mapa02.pcx"); }, 15)) << log();
    espera_ms(500); // into the message's second and a half: keys before it are dropped
    pulsa("Escape");
    ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA); }, 10)) << log();
    cierra_records();
    pulsa("Escape");
    ASSERT_EQ(juego->espera(15).estado, 0);
    const auto jugada = partida(log(), 0);
    EXPECT_EQ(cuenta(log(), NIVEL_CARGADO), 3) << log();
    // Left at the message, not in play: no frame of the game read that ESC.
    for (const auto &l : jugada)
        EXPECT_EQ(l.find("pulso la tecla de escape"), std::string::npos) << l;

    fs::remove(d.fichero("juego.log"));
    arranca({"-p", "repeticiones/ultima.qrp"});
    auto r = juego->espera(60);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida;
    EXPECT_EQ(partida(log(), 0), jugada);
}

// A start at a level reached: clearing level 1 stores level 2 as reached; the next run's
// menu offers it with Right and the game loads it first. A stored value beyond the levels
// there are is clamped to the last of them.
TEST_F(RepeticionEnVentana, EmpiezaEnUnNivelAlcanzado)
{
    fs::create_directories(d.fichero("levels"));
    // One full-width brick far above the serve: the first flight clears each level.
    guarda_nivel(d.fichero("levels/mapa00.pcx"), {{5, 0, 49, 0}});
    guarda_nivel(d.fichero("levels/mapa01.pcx"), {{5, 0, 49, 4}});
    guarda_records(d.fichero("quimbelo.rec"), {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000});
    escribe_fichero(d.fichero("quimbelo.cfg"),
                    config_tamano(ANCHO, ALTO) + "nivel_alcanzado = 99\n");
    for (int vez = 0; vez < 2; vez++) {
        SCOPED_TRACE(vez);
        arranca();
        al_menu();
        // Right twice: past the last level there is, it stays on it.
        pulsa("Right");
        pulsa("Right");
        espera_ms(300);
        pulsa("Return");
        ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA); }, 30)) << log();
        const std::string l = log();
        const auto primera = l.find("carga_mapa_ladrillos: cargando");
        ASSERT_NE(primera, std::string::npos);
        EXPECT_EQ(l.find("levels/mapa01.pcx"), l.find("levels/mapa", primera)) << l;
        EXPECT_EQ(l.find("mapa00.pcx"), std::string::npos) << l;
        cierra_records();
        pulsa("Escape");
        ASSERT_EQ(juego->espera(15).estado, 0);
        fs::remove(d.fichero("juego.log"));
        // The second time from a file that held none: level 1 cleared reached level 2.
        escribe_fichero(d.fichero("quimbelo.cfg"), config_tamano(ANCHO, ALTO));
        arranca();
        al_menu();
        pulsa("Return");
        ASSERT_TRUE(espera_hasta([&] { return en_log(FIN_PARTIDA); }, 30)) << log();
        cierra_records();
        pulsa("Escape");
        ASSERT_EQ(juego->espera(15).estado, 0);
        EXPECT_EQ(valor_config(d.fichero("quimbelo.cfg"), "nivel_alcanzado"), "2");
        fs::remove(d.fichero("juego.log"));
    }
}

// What is wrong with a recording is told at once, naming the file, with an exit status of
// its own; a recording option without a file is the option's own fault.
TEST(RepeticionMala, SeRechazaConSuMensajeYSuEstado)
{
    servidor_x x;
    ASSERT_FALSE(x.display.empty());
    directorio_juego d;
    escribe_fichero(d.fichero("quimbelo.cfg"), config_tamano(ANCHO, ALTO));
    escribe_fichero(d.fichero("vacia.qrp"), "");
    escribe_fichero(d.fichero("ajena.qrp"), "[hiscore]\nscore1 = 5\n");
    // The magic and version 7 of the format, and nothing more.
    escribe_fichero(d.fichero("futura.qrp"), std::string("QRP\x1a\x07\x00", 6));
    fs::create_directories(d.fichero("carpeta.qrp"));
    const struct {
        std::vector<std::string> args;
        int estado;
        std::string mensaje;
    } casos[] = {
        {{"--repeticion", "vacia.qrp"}, ESTADO_REPETICION_MALA, "'vacia.qrp' esta cortada"},
        {{"-p", "ajena.qrp"}, ESTADO_REPETICION_MALA,
         "'ajena.qrp' no es una repeticion de Proyecto Quimbelo"},
        {{"-P", "futura.qrp"}, ESTADO_REPETICION_MALA,
         "'futura.qrp' es de la version 7 del formato; este juego lee hasta la 2"},
        {{"--repeticion", "no_esta.qrp"}, ESTADO_REPETICION_MALA,
         "no se pudo leer la repeticion 'no_esta.qrp': No such file or directory"},
        {{"--repeticion", "carpeta.qrp"}, ESTADO_REPETICION_MALA,
         "no se pudo leer la repeticion 'carpeta.qrp': Is a directory"},
        {{"--repeticion"}, ESTADO_REPETICION_SIN_NOMBRE,
         "tienes que especificar un fichero de repeticion"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args{d.exe()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = ejecuta(args, x.display, d.ruta, 20);
        ASSERT_TRUE(r.a_tiempo);
        EXPECT_EQ(r.senal, 0);
        EXPECT_EQ(r.estado, c.estado);
        EXPECT_NE(r.salida.find(c.mensaje), std::string::npos) << r.salida;
    }
}

} // namespace
