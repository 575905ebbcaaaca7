// fallos.cpp -- failures a player can meet, each through the real executable: a records
// file that cannot be written, FIFOs in place
// of the game's files, a mode the X server will not give, no X server, and the mode
// dialog cancelled.
#include "e2e.h"
#include "plataforma.h"

#include <filesystem>
#include <iterator>
#include <memory>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

const std::string CFG_320 = config_tamano(320, 200);
const pantalla P320 = pantalla::de_tamano(320, 200);

// The records file is a folder here, so it can be neither read nor replaced (even by
// root): the game still ends normally, says so once, and leaves the folder alone.
TEST(FallosDeUsuario, RecordsQueNoSePuedenEscribirNoImpidenTerminar)
{
    servidor_x x;
    directorio_juego d;
    escribe_fichero(d.fichero("quimbelo.cfg"), CFG_320);
    fs::create_directory(d.fichero("quimbelo.rec"));
    proceso juego({d.exe()}, x.display, d.ruta);
    std::string ventana = ventana_de_tamano(x.display, 320, 200);
    ASSERT_FALSE(ventana.empty());
    ASSERT_TRUE(
        espera_hasta([&] { return P320.seleccion_menu(captura(x.display, ventana)) == 0; }, 15));
    pulsa_tecla(x.display, ventana, "Escape");
    auto r = juego.espera(20);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0);
    EXPECT_EQ(r.salida, "\ncarga_records: no se pudo leer " + d.fichero("quimbelo.rec") +
                            ": Is a directory\n");
    EXPECT_TRUE(fs::is_directory(d.fichero("quimbelo.rec")));
}

// A FIFO where the records, the configuration or the log file should be is never opened
// (an open would wait for a writer or reader for ever): the game starts, runs and ends,
// says which file it did not use, and the FIFO is still there. A log FIFO is not
// remembered for the next start.
TEST(FallosDeUsuario, FifosEnLugarDeFicherosNoCuelganElJuego)
{
    struct caso {
        const char *fifo;
        std::vector<std::string> opciones;
        std::string mensaje; // after the FIFO's path
    } casos[] = {
        {"quimbelo.rec", {}, " no es un fichero regular; no se usa"},
        {"tuberia.log",
         {"-l", "tuberia.log"},
         " como fichero de logging: no es un fichero regular."},
        // No usable size is stored: a help run, with no graphics mode and no dialog.
        {"quimbelo.cfg", {"-h"}, " no es un fichero regular; no se usa"},
    };
    const std::string prefijos[] = {"carga_records: ",
                                    "comprueba_validez_fichero_log: No se puede usar ",
                                    "lee_configuracion: "};
    for (size_t i = 0; i < std::size(casos); i++) {
        const caso &c = casos[i];
        SCOPED_TRACE(c.fifo);
        servidor_x x;
        directorio_juego d;
        if (std::string(c.fifo) != "quimbelo.cfg")
            escribe_fichero(d.fichero("quimbelo.cfg"), CFG_320);
        ASSERT_EQ(mkfifo(d.fichero(c.fifo).c_str(), 0644), 0);
        std::vector<std::string> args{d.exe()};
        args.insert(args.end(), c.opciones.begin(), c.opciones.end());
        proceso juego(args, x.display, d.ruta);
        if (c.opciones != std::vector<std::string>{"-h"}) {
            std::string ventana = ventana_de_tamano(x.display, 320, 200);
            ASSERT_FALSE(ventana.empty());
            ASSERT_TRUE(espera_hasta(
                [&] { return P320.seleccion_menu(captura(x.display, ventana)) == 0; }, 15));
            pulsa_tecla(x.display, ventana, "Escape");
        }
        auto r = juego.espera(20);
        ASSERT_TRUE(r.a_tiempo);
        EXPECT_EQ(r.estado, 0) << r.salida;
        EXPECT_EQ(r.salida.rfind("\n" + prefijos[i] + d.fichero(c.fifo) + c.mensaje + "\n", 0),
                  0u)
            << r.salida;
        EXPECT_TRUE(fs::is_fifo(d.fichero(c.fifo)));
        if (std::string(c.fifo) == "tuberia.log") {
            EXPECT_EQ(valor_config(d.fichero("quimbelo.cfg"), "fichero_log"), "");
            EXPECT_EQ(lee_records(d.fichero("quimbelo.rec"))[7],
                      std::make_pair(24, std::string("Zoilo Trax")));
        }
    }
}

// Start-ups that end before the game: the dialog cancelled, also after a mode the X
// server will not give (DGA, which Xvfb lacks), no X server at all. The records file stays as it
// was.
TEST(FallosDeUsuario, ArranquesQueNoLleganAlJuegoNoTocanLosRecords)
{
    struct caso {
        const char *nombre;
        std::string cfg;
        std::vector<std::string> opciones;
        std::vector<std::vector<std::string>> dialogos; // the keys in each; none: no dialog
        bool con_servidor;
        int estado;
        std::string mensaje;
    } casos[] = {
        {"-r y dialogo cancelado",
         CFG_320,
         {"-r"},
         {{"Escape"}},
         true,
         ESTADO_DIALOGO_CANCELADO,
         "\nentra_en_modo_grafico: El usuario salio del programa.\n"},
        {"sin configuracion y dialogo cancelado",
         "",
         {},
         {{"Escape"}},
         true,
         ESTADO_DIALOGO_CANCELADO,
         "\nentra_en_modo_grafico: El usuario salio del programa.\n"},
        // The refusal brings the dialog back; only its cancel ends the run.
        {"modo DGA que el servidor no da",
         CFG_320,
         {"--RES"},
         {{"Down", "Down", "Down", "Down", "Down", "Down", "Return"}, {"Escape"}},
         true,
         ESTADO_DIALOGO_CANCELADO,
         "\nentra_en_modo_grafico: no se pudo activar modo "},
        {"sin servidor X",
         CFG_320,
         {},
         {},
         false,
         ESTADO_SIN_LIBRERIA,
         "inicializa_programa: no se pudo iniciar la libreria Allegro"},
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
        proceso juego(args, c.con_servidor ? x.display : "", d.ruta);
            for (const auto &teclas : c.dialogos) {
            std::string ventana = espera_dialogo_de_modos(x.display);
            ASSERT_FALSE(ventana.empty());
            for (const std::string &t : teclas)
                pulsa_tecla(x.display, ventana, t);
        }
        auto r = juego.espera(20);
        ASSERT_TRUE(r.a_tiempo);
        EXPECT_EQ(r.estado, c.estado) << r.salida << r.errores;
        EXPECT_NE((r.salida + r.errores).find(c.mensaje), std::string::npos)
            << r.salida << r.errores;
        EXPECT_EQ(lee_fichero(d.fichero("quimbelo.rec")), records);
    }
}

} // namespace
