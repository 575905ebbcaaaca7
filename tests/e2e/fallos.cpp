// fallos.cpp -- failures a player can meet, each through the real executable: a log
// file that stops being writable, a records file that cannot be written, a mode the
// X server will not give, and the mode dialog cancelled.
#include "e2e.h"

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

const std::string CFG_320 = "[Proyecto_Quimbelo]\nancho_pantalla = 320\nalto_pantalla = 200\n";
const pantalla P320 = pantalla::de_tamano(320, 200);

// Every line traced after the log file went away costs one message; the ninth ends the
// program with status 10, the messages shown one per line. A game with no level file
// traces plenty of lines.
TEST(FallosDeUsuario, FicheroDeLogQueDejaDeAbrirseDesbordaLaCola)
{
    servidor_x x;
    directorio_juego d;
    escribe_fichero(d.fichero("quimbelo.cfg"), CFG_320);
    proceso juego({d.exe(), "-l", "juego.log"}, x.display, d.ruta);
    std::string ventana = ventana_de_tamano(x.display, 320, 200);
    ASSERT_FALSE(ventana.empty());
    ASSERT_TRUE(espera_hasta([&] { return P320.seleccion_menu(captura(x.display, ventana)) == 0; }, 15));

    fs::remove(d.fichero("juego.log"));
    fs::create_directory(d.fichero("juego.log"));
    pulsa_tecla(x.display, ventana, "Return");
    auto r = juego.espera(20);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 10);
    const std::string fallo = "crea_mensaje_log: no se pudo abrir el fichero de log " +
                              d.fichero("juego.log") + "\n";
    EXPECT_EQ(cuenta(r.salida, "\n" + fallo), 9) << r.salida;
    EXPECT_NE(r.salida.find("eprintf: Desborde, 9 mensajes pendientes en la cola de errores."),
              std::string::npos)
        << r.salida;
}

// The records file is a folder here, so saving it fails (even for root): the game still
// ends normally and says nothing about it.
TEST(FallosDeUsuario, RecordsQueNoSePuedenEscribirNoImpidenTerminar)
{
    servidor_x x;
    directorio_juego d;
    escribe_fichero(d.fichero("quimbelo.cfg"), CFG_320);
    fs::create_directory(d.fichero("quimbelo.rec"));
    proceso juego({d.exe()}, x.display, d.ruta);
    std::string ventana = ventana_de_tamano(x.display, 320, 200);
    ASSERT_FALSE(ventana.empty());
    ASSERT_TRUE(espera_hasta([&] { return P320.seleccion_menu(captura(x.display, ventana)) == 0; }, 15));
    pulsa_tecla(x.display, ventana, "Escape");
    auto r = juego.espera(20);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0);
    EXPECT_EQ(r.salida, "");
    EXPECT_TRUE(fs::is_directory(d.fichero("quimbelo.rec")));
}

// Start-ups that end before the game: the records file stays as it was.
TEST(FallosDeUsuario, ArranquesQueNoLleganAlJuegoNoTocanLosRecords)
{
    struct caso {
        const char *nombre;
        std::string cfg;
        std::vector<std::string> opciones;
        bool cancela_dialogo;
        int estado;
        std::string mensaje;
    } casos[] = {
        {"dialogo cancelado con -r", CFG_320, {"-r"}, true, 2,
         "\nentra_en_modo_grafico: El usuario salio del programa.\n"},
        {"dialogo cancelado sin configuracion", "", {}, true, 2,
         "\nentra_en_modo_grafico: El usuario salio del programa.\n"},
        {"modo negativo", "[Proyecto_Quimbelo]\nancho_pantalla = -320\nalto_pantalla = 200\n", {},
         false, 4, "\nEl minimo para jugar es 300x200. Ejecuta el programa con -r.\n"},
    };
    for (const caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        servidor_x x;
        directorio_juego d;
        if (!c.cfg.empty())
            escribe_fichero(d.fichero("quimbelo.cfg"), c.cfg);
        guarda_records(d.fichero("quimbelo.rec"), {9, 8, 7, 6, 5, 4, 3, 2});
        const std::string records = lee_fichero(d.fichero("quimbelo.rec"));
        std::vector<std::string> args{d.exe()};
        args.insert(args.end(), c.opciones.begin(), c.opciones.end());
        proceso juego(args, x.display, d.ruta);
        if (c.cancela_dialogo) {
            std::string ventana = ventana_de_tamano(x.display, 320, 200);
            ASSERT_FALSE(ventana.empty());
            espera_ms(700); // the dialog reads keys once it is up
            pulsa_tecla(x.display, ventana, "Escape");
        }
        auto r = juego.espera(20);
        ASSERT_TRUE(r.a_tiempo);
        EXPECT_EQ(r.estado, c.estado) << r.salida;
        EXPECT_NE(r.salida.find(c.mensaje), std::string::npos) << r.salida;
        EXPECT_EQ(lee_fichero(d.fichero("quimbelo.rec")), records);
    }
}

// Sizes past what X can make: the process must end, not hang, and not claim success.
TEST(FallosDeUsuario, ModoQueElServidorXNoDa)
{
    servidor_x x;
    directorio_juego d;
    escribe_fichero(d.fichero("quimbelo.cfg"),
                    "[Proyecto_Quimbelo]\nancho_pantalla = 100000\nalto_pantalla = 100000\n");
    guarda_records(d.fichero("quimbelo.rec"), {9, 8, 7, 6, 5, 4, 3, 2});
    const std::string records = lee_fichero(d.fichero("quimbelo.rec"));
    auto r = ejecuta({d.exe()}, x.display, d.ruta, 20);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_NE(r.estado, 0) << r.salida << r.errores;
    EXPECT_EQ(lee_fichero(d.fichero("quimbelo.rec")), records);
}

} // namespace
