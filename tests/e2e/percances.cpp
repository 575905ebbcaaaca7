// percances.cpp -- what a player's machine may do to a running game, each through the real
// executable: standard descriptors closed by a launcher, the log's folder removed, records
// kept through a link to a drive not mounted, read-only files, a data folder that cannot
// be made, the log aimed at the game's own files, temporaries left by a kill, and the X
// server dying in play and in name entry.
#include "e2e.h"
#include "plataforma.h"
#include "repeticion.h"

#include <csignal>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

const std::string CFG_320 = config_tamano(320, 200);
const pantalla P320 = pantalla::de_tamano(320, 200);

std::string espera_menu(const servidor_x &x)
{
    std::string ventana = ventana_de_tamano(x.display, 320, 200);
    EXPECT_FALSE(ventana.empty());
    if (!ventana.empty() &&
        !espera_hasta([&] { return P320.seleccion_menu(captura(x.display, ventana)) == 0; }, 15))
        ADD_FAILURE() << "no menu";
    return ventana;
}

// Runs the game as nobody (runuser, a process of its own the test can wait for), with
// the environment given in front of the executable's arguments.
std::vector<std::string> como_nobody(const std::vector<std::string> &entorno,
                                     const std::vector<std::string> &args)
{
    std::vector<std::string> todo = {"/usr/sbin/runuser", "-u", "nobody", "--", "/usr/bin/env"};
    todo.insert(todo.end(), entorno.begin(), entorno.end());
    todo.insert(todo.end(), args.begin(), args.end());
    return todo;
}

bool puede_ser_nobody()
{
    return geteuid() == 0 && fs::exists("/usr/sbin/runuser");
}

// A folder nobody may enter and read, but not write.
void abre_a_todos(const std::string &carpeta)
{
    fs::permissions(carpeta, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
}

// A launcher that closes standard error (or all three) hands the X connection one of
// those numbers; the library's warnings would then go into the connection and hang the
// mode dialog for ever. The dialog comes and ESC ends the run.
TEST(Percances, DescriptoresEstandarCerradosNoCuelganElDialogo)
{
    for (const std::string cierre : {"2>&-", "0<&- 1>&- 2>&-"}) {
        SCOPED_TRACE(cierre);
        servidor_x x;
        directorio_juego d;
        proceso juego({"/bin/sh", "-c", "exec \"$0\" " + cierre, d.exe()}, x.display, d.ruta);
        const std::string ventana = espera_dialogo_de_modos(x.display);
        ASSERT_FALSE(ventana.empty()) << "no mode dialog";
        pulsa_tecla(x.display, ventana, "Escape");
        auto r = juego.espera(20);
        ASSERT_TRUE(r.a_tiempo) << "hung";
        EXPECT_EQ(r.estado, ESTADO_DIALOGO_CANCELADO);
    }
}

// Whatever a launcher closed, a started game holds /dev/null on descriptors 0 to 2, so
// that nothing it opens later (the X connection, the log) takes one of those numbers.
TEST(Percances, DescriptoresEstandarCerradosQuedanEnDevNull)
{
    const struct {
        std::string cierre;
        std::vector<int> cerrados;
    } casos[] = {{"2>&-", {2}}, {"0<&- 1>&- 2>&-", {0, 1, 2}}};
    for (const auto &[cierre, cerrados] : casos) {
        SCOPED_TRACE(cierre);
        servidor_x x;
        directorio_juego d;
        escribe_fichero(d.fichero("quimbelo.cfg"), CFG_320);
        proceso juego({"/bin/sh", "-c", "exec \"$0\" " + cierre, d.exe()}, x.display, d.ruta);
        ASSERT_FALSE(ventana_de_tamano(x.display, 320, 200).empty()) << "no window";
        for (int fd : cerrados) {
            const fs::path enlace =
                "/proc/" + std::to_string(juego.pid()) + "/fd/" + std::to_string(fd);
            std::error_code error;
            EXPECT_EQ(fs::read_symlink(enlace, error).string(), "/dev/null") << fd << " " << error;
        }
        kill(juego.pid(), SIGTERM);
        auto r = juego.espera(20);
        ASSERT_TRUE(r.a_tiempo) << "hung";
        EXPECT_EQ(r.estado, 0);
    }
}

// The log's folder removed while the game runs (a cleaned /tmp, a drive unmounted), or the
// log file replaced by a folder: one message, the log file off for the rest of the run,
// the game goes on and ends normally, and the name, which was written to, is remembered.
TEST(Percances, LogQueDejaDeAbrirseEnPartidaSeDiceUnaVez)
{
    const struct {
        const char *nombre;
        std::function<void(const std::string &)> estropea;
        const char *causa;
    } casos[] = {
        {"folder removed",
         [](const std::string &log) { fs::remove_all(fs::path(log).parent_path()); },
         "No such file or directory"},
        {"file replaced by a folder",
         [](const std::string &log) {
             fs::remove(log);
             fs::create_directory(log);
         },
         "Is a directory"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        servidor_x x;
        directorio_juego d;
        escribe_fichero(d.fichero("quimbelo.cfg"), CFG_320);
        fs::create_directory(d.fichero("registros"));
        const std::string log = d.fichero("registros/juego.log");
        proceso juego({d.exe(), "-l", log}, x.display, d.ruta);
        const std::string ventana = espera_menu(x);
        ASSERT_FALSE(ventana.empty());
        c.estropea(log);
        // A game with no level traces plenty of lines, each of which once cost a message
        // and the ninth the run.
        pulsa_tecla(x.display, ventana, "Return");
        // The attempts over, the records table comes up.
        ASSERT_TRUE(
            espera_hasta([&] { return P320.muestra_records(captura(x.display, ventana)); }, 15));
        kill(juego.pid(), SIGTERM);
        auto r = juego.espera(20);
        ASSERT_TRUE(r.a_tiempo);
        EXPECT_EQ(r.estado, 0) << r.salida;
        EXPECT_EQ(r.salida, "\ncrea_mensaje_log: no se pudo abrir el fichero de log " + log + ": " +
                                c.causa + "; no se escribe mas en el\n"
                                "\nbucle_juego: no hay ningun nivel en '" + d.fichero("levels") +
                                "'\n");
        EXPECT_FALSE(fs::is_regular_file(log));
        EXPECT_EQ(valor_config(d.fichero("quimbelo.cfg"), "fichero_log"), log);
    }
}

// Records kept through a link on a drive not mounted: the save says where it could not
// write and the link stays a link; once the drive is there, the records go into it.
TEST(Percances, EnlaceColganteDeRecordsSigueSiendoEnlace)
{
    servidor_x x;
    directorio_juego d;
    escribe_fichero(d.fichero("quimbelo.cfg"), CFG_320);
    const std::string destino = d.fichero("unidad/quimbelo.rec");
    fs::create_symlink("unidad/quimbelo.rec", d.fichero("quimbelo.rec"));
    for (bool montada : {false, true}) {
        SCOPED_TRACE(montada ? "drive there" : "drive missing");
        if (montada)
            fs::create_directory(d.fichero("unidad"));
        proceso juego({d.exe()}, x.display, d.ruta);
        const std::string ventana = espera_menu(x);
        ASSERT_FALSE(ventana.empty());
        pulsa_tecla(x.display, ventana, "Escape");
        auto r = juego.espera(20);
        ASSERT_TRUE(r.a_tiempo);
        EXPECT_EQ(r.estado, 0);
        EXPECT_EQ(r.salida, montada ? ""
                                    : "\nguarda_records: no se pudo guardar " +
                                          d.fichero("quimbelo.rec") + ", enlace a " + destino +
                                          ": No such file or directory\n");
        EXPECT_TRUE(fs::is_symlink(d.fichero("quimbelo.rec")));
        EXPECT_EQ(fs::read_symlink(d.fichero("quimbelo.rec")), "unidad/quimbelo.rec");
        EXPECT_EQ(fs::exists(destino), montada);
    }
    EXPECT_EQ(lee_records(destino)[0], std::make_pair(666, std::string("Zoilo Trax")));
}

// A records or configuration file made read-only is the player's wish, even for root:
// reported, left as it was. The ordinary player is nobody.
TEST(Percances, FicherosDeSoloLecturaNoSeTocan)
{
    for (bool nobody : {true, false}) {
        SCOPED_TRACE(nobody ? "nobody" : "root");
        if (nobody && !puede_ser_nobody())
            continue;
        servidor_x x;
        directorio_juego d;
        abre_a_todos(d.ruta);
        ASSERT_EQ(chown(d.ruta.c_str(), 65534, 65534), 0);
        escribe_fichero(d.fichero("quimbelo.cfg"), CFG_320);
        guarda_records(d.fichero("quimbelo.rec"), {9, 8, 7, 6, 5, 4, 3, 2});
        const std::string cfg = lee_fichero(d.fichero("quimbelo.cfg"));
        const std::string rec = lee_fichero(d.fichero("quimbelo.rec"));
        for (const char *f : {"quimbelo.cfg", "quimbelo.rec"})
            fs::permissions(d.fichero(f), fs::perms::owner_read | fs::perms::group_read |
                                              fs::perms::others_read);
        std::vector<std::string> args = {d.exe(), "-h"};
        auto r = ejecuta(nobody ? como_nobody({}, args) : args, x.display, d.ruta);
        EXPECT_EQ(r.estado, 0) << r.errores;
        EXPECT_EQ(r.salida.rfind("\nguarda_records: " + d.fichero("quimbelo.rec") +
                                     " es de solo lectura; no se modifica\n"
                                     "\nguarda_configuracion: " + d.fichero("quimbelo.cfg") +
                                     " es de solo lectura; no se modifica\n",
                                 0),
                  0u)
            << r.salida;
        EXPECT_EQ(lee_fichero(d.fichero("quimbelo.cfg")), cfg);
        EXPECT_EQ(lee_fichero(d.fichero("quimbelo.rec")), rec);
        EXPECT_EQ(fs::status(d.fichero("quimbelo.rec")).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
}

// A data folder that cannot be made is reported with its own cause, once, not as the
// missing file the write then meets. With no home at all (no HOME, and nobody's
// /nonexistent) the files stay beside the executable, where nobody cannot write: nothing
// is kept and nothing is reported. The game's folder is root's here.
TEST(Percances, SinSitioParaLosFicherosSeDiceLaCausaOSeCalla)
{
    if (!puede_ser_nobody())
        GTEST_SKIP() << "needs root and runuser to play as another user";
    servidor_x x;
    directorio_juego d;
    abre_a_todos(d.ruta);
    fs::create_directories(d.fichero("casa/ajena"));
    abre_a_todos(d.fichero("casa/ajena"));
    ASSERT_EQ(chown(d.fichero("casa").c_str(), 65534, 65534), 0);
    const std::string datos = d.fichero("casa/ajena");
    const struct {
        const char *nombre;
        std::vector<std::string> entorno;
        std::string mensajes;
    } casos[] = {
        {"unwritable XDG_DATA_HOME",
         {"HOME=" + d.fichero("casa"), "XDG_CONFIG_HOME=" + d.fichero("casa"),
          "XDG_DATA_HOME=" + datos},
         "\nguarda_records: no se pudo guardar " + datos +
             "/quimbelo/quimbelo.rec: no se pudo crear la carpeta " + datos +
             "/quimbelo: Permission denied\n"},
        {"no home", {"-u", "HOME", "-u", "XDG_CONFIG_HOME", "-u", "XDG_DATA_HOME"}, ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        auto r = ejecuta(como_nobody(c.entorno, {d.exe(), "-h"}), x.display, d.ruta);
        EXPECT_EQ(r.estado, 0) << r.errores;
        EXPECT_EQ(r.salida.rfind(c.mensajes + "Proyecto Quimbelo, version", 0), 0u) << r.salida;
    }
    EXPECT_FALSE(fs::exists(d.fichero("quimbelo.rec")));
}

// The log aimed at the records or the configuration, by name or through a link, would
// append lines to them at every run: refused as a file that cannot be used.
TEST(Percances, LogSobreLosFicherosDelJuegoSeRechaza)
{
    servidor_x x;
    directorio_juego d;
    escribe_fichero(d.fichero("quimbelo.cfg"), CFG_320);
    fs::create_symlink("quimbelo.cfg", d.fichero("enlace.log"));
    const struct {
        std::string nombre, fichero, cual;
    } casos[] = {
        {"quimbelo.rec", "quimbelo.rec", "el de records"}, // not there yet
        {"./quimbelo.cfg", "quimbelo.cfg", "el de configuracion"},
        {"enlace.log", "enlace.log", "el de configuracion"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        const std::string cfg = lee_fichero(d.fichero("quimbelo.cfg"));
        auto r = ejecuta({d.exe(), "-l", c.nombre}, x.display, d.ruta);
        EXPECT_EQ(r.estado, ESTADO_LOG_RECHAZADO);
        EXPECT_EQ(r.salida.rfind("\ncomprueba_validez_fichero_log: No se puede usar " +
                                     d.fichero(c.fichero) + " como fichero de logging: es " +
                                     c.cual + " del juego.\n",
                                 0),
                  0u)
            << r.salida;
        EXPECT_FALSE(fs::exists(d.fichero("quimbelo.rec")));
        EXPECT_EQ(lee_fichero(d.fichero("quimbelo.cfg")), cfg);
    }
}

// A kill during a write leaves its temporary file behind: the next start removes it,
// and nothing else of the folder.
TEST(Percances, TemporalesDeUnaEscrituraInterrumpidaSeBorranAlArrancar)
{
    servidor_x x;
    directorio_juego d;
    escribe_fichero(d.fichero("quimbelo.cfg"), CFG_320);
    const std::vector<std::string> temporales = {"quimbelo.rec.nuevo-Ab3xYz",
                                                 "quimbelo.cfg.nuevo-000000"};
    const std::vector<std::string> ajenos = {"quimbelo.rec.nuevo-largo78", "otro.rec.nuevo-Ab3xYz",
                                             "quimbelo.rec.nuevo"};
    for (const auto &f : temporales)
        escribe_fichero(d.fichero(f), "[hiscore]\nscore1 = 5\n");
    for (const auto &f : ajenos)
        escribe_fichero(d.fichero(f), "de otro\n");
    auto r = ejecuta({d.exe(), "-h"}, x.display, d.ruta);
    EXPECT_EQ(r.estado, 0);
    for (const auto &f : temporales)
        EXPECT_FALSE(fs::exists(d.fichero(f))) << f;
    for (const auto &f : ajenos)
        EXPECT_EQ(lee_fichero(d.fichero(f)), "de otro\n") << f;
}

// The X server dying ends the game through its own handler: the records and the
// configuration are written as at a normal end, the log closed, and the status says why.
// In play the game's score enters no table; in name entry the record keeps the name it
// entered the table with.
TEST(Percances, ServidorXQueMuereGuardaYTerminaConSuEstado)
{
    for (bool en_nombre : {false, true}) {
        SCOPED_TRACE(en_nombre ? "in name entry" : "in play");
        servidor_x x;
        directorio_juego d(!en_nombre);
        escribe_fichero(d.fichero("quimbelo.cfg"), CFG_320);
        guarda_records(d.fichero("quimbelo.rec"), {9, 8, 7, 6, 5, 4, 3, -1});
        const std::string log = d.fichero("juego.log");
        proceso juego({d.exe(), "-l", log}, x.display, d.ruta);
        const std::string ventana = espera_menu(x);
        ASSERT_FALSE(ventana.empty());
        pulsa_tecla(x.display, ventana, "Return");
        if (en_nombre) {
            // No level: the game ends at once with 0 points, which beat the last score.
            const uint32_t caja = color_en_pantalla(0, 96, 0);
            const int fila7 = 200 / 2 - 64 + 16 * 7;
            ASSERT_TRUE(espera_hasta(
                [&] { return captura(x.display, ventana).pixel(320 / 2 - 54, fila7 - 3) == caja; },
                20))
                << "no name entry";
        } else {
            ASSERT_TRUE(espera_hasta(
                [&] {
                    return lee_fichero(log).find(NIVEL_CARGADO) !=
                           std::string::npos;
                },
                15));
            espera_ms(300);
        }
        x.mata();
        auto r = juego.espera(20);
        ASSERT_TRUE(r.a_tiempo) << "hung";
        EXPECT_EQ(r.senal, 0);
        EXPECT_EQ(r.estado, 12) << r.salida << r.errores;
        EXPECT_NE(r.salida.find("\natiende_cierre_de_x: se perdio la conexion con el servidor X; "
                                "el juego termina\n"),
                  std::string::npos)
            << r.salida;
        auto lineas = lineas_de(lee_fichero(log));
        ASSERT_FALSE(lineas.empty());
        EXPECT_EQ(lineas.back().rfind("finaliza_logging: Cerrando. Fecha ", 0), 0u)
            << lineas.back();
        EXPECT_EQ(valor_config(d.fichero("quimbelo.cfg"), "ancho_pantalla"), "320");
        EXPECT_EQ(valor_config(d.fichero("quimbelo.cfg"), "fichero_log"), log);
        auto tabla = lee_records(d.fichero("quimbelo.rec"));
        EXPECT_EQ(tabla[7].first, en_nombre ? 0 : -1);
    }
}

// The same end with the queue nearly full (seven refused log files) and a write that
// fails (a read-only records file): the sound turned off is stored as at a normal end,
// the failure, the loss and the overflow are printed, and the full queue runs no
// shutdown that would reach for the dead display (inside Xlib's handler).
TEST(Percances, ServidorXQueMuereConLaColaLlenaGuardaElSonido)
{
    servidor_x x;
    directorio_juego d;
    escribe_fichero(d.fichero("quimbelo.cfg"), CFG_320);
    guarda_records(d.fichero("quimbelo.rec"), {9, 8, 7, 6, 5, 4, 3, 2});
    fs::permissions(d.fichero("quimbelo.rec"), fs::perms::owner_read | fs::perms::group_read |
                                                   fs::perms::others_read);
    std::vector<std::string> args = {d.exe()};
    for (int i = 1; i <= 7; i++) {
        const std::string fifo = d.fichero("registro" + std::to_string(i) + ".log");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        args.insert(args.end(), {"-l", fifo});
    }
    proceso juego(args, x.display, d.ruta);
    const std::string ventana = espera_menu(x);
    ASSERT_FALSE(ventana.empty());
    pulsa_tecla(x.display, ventana, "s");
    // "SONIDO: NO" at the right of the menu's top band, in grey.
    const uint32_t gris = color_en_pantalla(192, 192, 192);
    ASSERT_TRUE(espera_hasta(
        [&] {
            imagen img = captura(x.display, ventana);
            int n = 0;
            for (int j = 0; j < 200 / 7; j++)
                for (int i = 160; i < 320; i++)
                    n += img.pixel(i, j) == gris;
            return n > 20;
        },
        10))
        << "the sound never went off";
    x.mata();
    auto r = juego.espera(20);
    ASSERT_TRUE(r.a_tiempo) << "hung";
    EXPECT_EQ(r.senal, 0);
    EXPECT_EQ(r.estado, 12) << r.salida << r.errores;
    EXPECT_EQ(valor_config(d.fichero("quimbelo.cfg"), "sonido"), "0");
    for (const char *texto : {"quimbelo.rec es de solo lectura",
                              "\natiende_cierre_de_x: se perdio la conexion con el servidor X; "
                              "el juego termina\n",
                              "eprintf: Desborde, 9 mensajes pendientes"})
        EXPECT_NE(r.salida.find(texto), std::string::npos) << texto << "\n" << r.salida;
}

// Time spent stopped in play (SIGSTOP, SIGCONT 3 s later: Ctrl+Z and fg, a debugger) is not
// played at once when the game goes on: the recording has no frame of more than a few
// ticks (there was one of 300), and it still plays back as the game went.
TEST(Percances, TiempoParadoNoSeJuegaDeGolpe)
{
    servidor_x x;
    directorio_juego d(true);
    escribe_fichero(d.fichero("quimbelo.cfg"), CFG_320);
    // A table no game of seconds enters: ESC closes it and leaves the menu.
    guarda_records(d.fichero("quimbelo.rec"), {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000});
    const std::string log = d.fichero("juego.log");
    proceso juego({d.exe(), "-l", log}, x.display, d.ruta);
    const std::string ventana = espera_menu(x);
    ASSERT_FALSE(ventana.empty());
    pulsa_tecla(x.display, ventana, "Return");
    ASSERT_TRUE(espera_hasta(
        [&] {
            return lee_fichero(log).find("carga_mapa_ladrillos: mapa obtenido") !=
                   std::string::npos;
        },
        15));
    espera_ms(2500); // the ball served
    kill(juego.pid(), SIGSTOP);
    espera_ms(3000);
    kill(juego.pid(), SIGCONT);
    espera_ms(500);
    for (int i = 0; i < 20 && juego.vivo(); i++) {
        pulsa_tecla(x.display, ventana, "Escape");
        espera_ms(300);
    }
    auto r = juego.espera(10);
    ASSERT_EQ(r.estado, 0) << r.salida;
    repeticion grabada;
    ASSERT_EQ(lee_repeticion("prueba", d.fichero("repeticiones/ultima.qrp").c_str(), &grabada), 0);
    int mas_largo = 0;
    for (const auto &f : grabada.fotogramas)
        mas_largo = std::max<int>(mas_largo, f.ticks);
    EXPECT_LE(mas_largo, 25) << "the time stopped was played";
    auto vista = ejecuta({d.exe(), "-p", "repeticiones/ultima.qrp"}, x.display, d.ruta, 60);
    EXPECT_EQ(vista.estado, 0) << vista.salida;
}

} // namespace
