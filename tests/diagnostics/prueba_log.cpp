// prueba_log.cpp -- the trace log: lines in memory and in the log file, its start
// and stop, and the choice of the log file.
#include "soporte.h"

#include "diagnostics.h"
#include "program.h"

#include <allegro.h>

#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using Log = PruebaQuimbelo;

// Starts the log and forgets the start lines, so a test sees only its own.
void inicia_log_vacio(unsigned capacidad = 100)
{
    // A failed ASSERT here returns from this helper and not from the calling test, so the test
    // would carry on with a log that had not started.
    ASSERT_EQ(inicializa_logging(capacidad), 0);
    vacia_log();
}

TEST_F(Log, SinIniciarNoHaceNada)
{
    // The file is chosen before the log starts, so a line that leaked out of the early lprintf
    // would have somewhere to land.
    ASSERT_EQ(comprueba_validez_fichero_log((dir + "/f.log").c_str()), 0);
    lprintf("antes");
    ASSERT_EQ(inicializa_logging(100), 0);
    finaliza_logging();
    // Read between the stop and the last lprintf: the later comparison with this copy shows that
    // "despues" added nothing.
    std::string fichero = lee_fichero(dir + "/f.log");
    lprintf("despues");
    EXPECT_EQ(fichero.find("antes"), std::string::npos);
    EXPECT_EQ(lee_fichero(dir + "/f.log"), fichero);
    EXPECT_TRUE(lineas_log().empty());
    EXPECT_TRUE(mensajes_cola().empty());
}

TEST_F(Log, CadaTrozoNoVacioEsUnaLinea)
{
    struct caso {
        std::string mensaje;
        std::vector<std::string> lineas;
    };
    // Text is split at newlines and empty pieces are dropped, so "primera\n\nsegunda\n" gives two
    // lines. A lone space is not empty and stays as a line.
    const std::vector<caso> casos = {
        {"primera\n\nsegunda\n", {"primera", "segunda"}},
        {"", {}},
        {"\n\n\n", {}},
        {" \nfecha", {" ", "fecha"}},
        {std::string(3000, 'x'), {std::string(1023, 'x')}}, // cut to the work buffer
    };
    inicia_log_vacio();
    for (const auto &c : casos) {
        // Emptying the log also takes log_num back to 0, so the count checked below belongs to
        // this case alone.
        vacia_log();
        lprintf("%s", c.mensaje.c_str());
        EXPECT_EQ(lineas_log(), c.lineas) << c.mensaje.substr(0, 20);
        EXPECT_EQ(log_num, c.lineas.size());
    }
    EXPECT_TRUE(mensajes_cola().empty());
}

TEST_F(Log, MemoriaGuardaCapacidadMenosUnaYElFicheroTodo)
{
    ASSERT_EQ(comprueba_validez_fichero_log((dir + "/f.log").c_str()), 0);
    inicia_log_vacio(100);
    for (int i = 0; i < 150; i++)
        lprintf("linea %d", i);
    auto v = lineas_log();
    ASSERT_EQ(v.size(), 99u);
    EXPECT_EQ(log_num, 99u);
    EXPECT_EQ(v.front(), "linea 51");
    EXPECT_EQ(v.back(), "linea 149");
    auto fichero = lineas_de(lee_fichero(dir + "/f.log"));
    // The file was chosen before the start, so it may also hold the start lines. The test lines
    // are therefore counted back from the end, where "linea 0" is the 150th from last.
    ASSERT_GE(fichero.size(), 150u);
    EXPECT_EQ(fichero[fichero.size() - 150], "linea 0");
    EXPECT_EQ(fichero.back(), "linea 149");
}

TEST_F(Log, CapacidadCeroEsUno)
{
    inicia_log_vacio(0);
    // A capacity of 0 is raised to 1, and as memory keeps capacity less one, both lines are
    // dropped at once and log_num stays 0.
    EXPECT_EQ(log_max, 1u);
    lprintf("una\ndos");
    EXPECT_TRUE(lineas_log().empty());
    EXPECT_EQ(log_num, 0u);
}

TEST_F(Log, ArranqueEscribeFechaEInforme)
{
    // Started directly and not through inicia_log_vacio, which would throw away the very lines
    // checked here.
    ASSERT_EQ(inicializa_logging(100), 0);
    auto v = lineas_log();
    ASSERT_GE(v.size(), 7u);
    EXPECT_EQ(v[0], " ");
    // rfind with position 0 can match at the start alone, so a result of 0 means "begins with";
    // the date after the prefix changes from run to run.
    EXPECT_EQ(v[1].rfind("Comenzando logging. Fecha actual: ", 0), 0u);
    EXPECT_EQ(v[1].size(), 34u + 24u) << v[1]; // asctime's form without its newline
    EXPECT_EQ(v[2].rfind("Proyecto Quimbelo, version 1.0: ", 0), 0u);
    EXPECT_EQ(v.back(), "-----");
}

TEST_F(Log, SegundoArranqueYParadaInactivaSoloInforman)
{
    inicia_log_vacio();
    lprintf("sigue");
    // Kept to show that a refused second start leaves the same list in place, with its capacity of
    // 100 and its line, and ignores the 5.
    mensaje_log *inicio = log_inicio;
    EXPECT_EQ(inicializa_logging(5), 3);
    EXPECT_EQ(log_inicio, inicio);
    EXPECT_EQ(log_max, 100u);
    EXPECT_EQ(lineas_log(), std::vector<std::string>{"sigue"});

    // The first stop is silent and clears log_inicio; the second finds the log bit off and just
    // queues a message.
    finaliza_logging();
    EXPECT_FALSE(bit_programa(EST_LOG_ACTIVO));
    EXPECT_EQ(log_inicio, nullptr);
    finaliza_logging();
    EXPECT_EQ(mensajes_cola(),
              (std::vector<std::string>{"\ninicializa_logging: el bit de log ya estaba activado.",
                                        "\nfinaliza_logging: el bit de log estaba desactivado."}));
}

TEST_F(Log, PunterosNulosSeInforman)
{
    inicia_log_vacio();
    crea_mensaje_log(nullptr);
    destruye_mensaje_log(nullptr);
    EXPECT_EQ(comprueba_validez_fichero_log(nullptr), 1);
    // The complaints about null pointers go to the message queue, not to the log, so no line is
    // counted.
    EXPECT_EQ(log_num, 0u);
    EXPECT_EQ(mensajes_cola(),
              (std::vector<std::string>{"\ncrea_mensaje_log: puntero nulo",
                                        "\ndestruye_mensaje_log: error, puntero nulo",
                                        "\ncomprueba_validez_fichero_log: puntero nulo"}));
}

// ---- Choosing the log file --------------------------------------------------------------

TEST_F(Log, FicheroNuevoSeAceptaVacioYSeRecuerdaAlParar)
{
    const std::string f = dir + "/nuevo.log";
    EXPECT_EQ(comprueba_validez_fichero_log(f.c_str()), 0);
    EXPECT_TRUE(bit_programa(EST_FICHERO_LOG));
    EXPECT_TRUE(existe_fichero(f));
    // Checking a new name creates the file, but writes nothing to it before the log starts.
    EXPECT_EQ(lee_fichero(f), "");
    EXPECT_STREQ(nombre_fichero_log, f.c_str());

    inicia_log_vacio();
    finaliza_logging();
    // The default "nada" would come back if the key were missing, so a match proves that the name
    // was stored.
    EXPECT_STREQ(get_config_string(SECCION_CONFIG, "fichero_log", "nada"), f.c_str());
    EXPECT_TRUE(mensajes_cola().empty());
}

TEST_F(Log, NullEnCualquierCasoApagaElFichero)
{
    for (const char *nulo : {"NULL", "null", "NuLl"}) {
        // Clears the bits left by the previous spelling, so that EST_LOG_DESACTIVADO below is
        // known to come from this one.
        estado_programa = 0;
        // A null value removes the key in Allegro, so the check after the stop sees what this pass
        // stored.
        set_config_string(SECCION_CONFIG, "fichero_log", nullptr);
        ASSERT_EQ(comprueba_validez_fichero_log((dir + "/f.log").c_str()), 0);
        // "NULL" is accepted even while a file is in use, where another file name would be refused
        // with 2.
        EXPECT_EQ(comprueba_validez_fichero_log(nulo), 0) << nulo;
        EXPECT_FALSE(bit_programa(EST_FICHERO_LOG)) << nulo;
        EXPECT_TRUE(bit_programa(EST_LOG_DESACTIVADO)) << nulo;

        inicia_log_vacio();
        lprintf("no llega al fichero");
        finaliza_logging();
        EXPECT_EQ(get_config_string(SECCION_CONFIG, "fichero_log", nullptr), nullptr) << nulo;
    }
    EXPECT_EQ(lee_fichero(dir + "/f.log"), "");
    // Turned off, a new name is accepted again.
    EXPECT_EQ(comprueba_validez_fichero_log((dir + "/g.log").c_str()), 0);
    // Choosing a file again does not clear EST_LOG_DESACTIVADO: both bits stay set together.
    EXPECT_TRUE(bit_programa(EST_FICHERO_LOG) && bit_programa(EST_LOG_DESACTIVADO));
}

TEST_F(Log, FicherosRechazados)
{
    const std::string primero = dir + "/primero.log";
    ASSERT_EQ(comprueba_validez_fichero_log(primero.c_str()), 0);
    // With a file already in use the new name is refused with 2, two messages are queued and the
    // first name stays.
    EXPECT_EQ(comprueba_validez_fichero_log("otro.log"), 2);
    EXPECT_STREQ(nombre_fichero_log, primero.c_str());
    EXPECT_EQ(mensajes_cola(),
              (std::vector<std::string>{
                  "\ncomprueba_validez_fichero_log: no se puede usar otro.log",
                  "\ncomprueba_validez_fichero_log: " + primero + " ya esta siendo usado"}));

    struct caso {
        const char *nombre;
        std::string fichero;
    };
    fs::create_directory(dir + "/carpeta");
    escribe_fichero(dir + "/normal", "");
    // Real folders deep enough that a path cut at 1023 bytes still names a file
    // that could be made.
    std::string hondo = dir;
    while (hondo.size() < 1000)
        hondo += "/" + std::string(200, 'd');
    hondo.resize(1010);
    fs::create_directories(hondo);
    const std::vector<caso> casos = {
        {"a folder nobody can write", "/proc/quimbelo.log"},
        {"a folder", dir + "/carpeta"},
        {"a missing folder", dir + "/no/existe.log"},
        {"under a plain file", dir + "/normal/f.log"},
        {"a path over 1024 bytes", hondo + "/registro.log"},
        {"a path that fills the buffer", hondo + "/" + std::string(1022 - hondo.size(), 'r')},
    };
    for (const auto &c : casos) {
        // Without this the file bit set by primero.log would still be on, and the answer would be
        // 2 instead of 3.
        estado_programa = 0;
        inicializa_cola_errores();
        EXPECT_EQ(comprueba_validez_fichero_log(c.fichero.c_str()), 3) << c.nombre;
        EXPECT_FALSE(bit_programa(EST_FICHERO_LOG)) << c.nombre;
        auto v = mensajes_cola();
        ASSERT_EQ(v.size(), 1u) << c.nombre;
        EXPECT_EQ(v[0].rfind("\ncomprueba_validez_fichero_log: No se puede usar /", 0), 0u)
            << c.nombre;
        // The longest paths must still give a message shorter than TAM_MENSAJE, which leaves room
        // for its terminator.
        EXPECT_LT(v[0].size(), size_t(TAM_MENSAJE));
    }
    // No cut name was created in their place.
    EXPECT_TRUE(fs::is_empty(hondo));
}

// A FIFO would block the open for ever and a device may do something when opened:
// neither is opened, the run goes on without a log file, and no choice is kept.
TEST_F(Log, FicheroQueNoEsRegularNoSeAbreNiSeUsa)
{
    const std::string tuberia = dir + "/tuberia.log";
    ASSERT_EQ(mkfifo(tuberia.c_str(), 0644), 0);
    for (const std::string &nombre : {tuberia, std::string("/dev/null")}) {
        estado_programa = 0;
        fichero_log_rechazado = false;
        inicializa_cola_errores();
        // The answer is 0, as for an accepted file; the flag, the message and the missing file bit
        // tell the two apart.
        EXPECT_EQ(comprueba_validez_fichero_log(nombre.c_str()), 0) << nombre;
        EXPECT_EQ(estado_programa, 0) << nombre;
        EXPECT_TRUE(fichero_log_rechazado) << nombre;
        EXPECT_EQ(mensajes_cola(),
                  std::vector<std::string>{"\ncomprueba_validez_fichero_log: No se puede usar " +
                                           nombre +
                                           " como fichero de logging: no es un fichero regular."});
        // A whole start and stop is run because the chosen name is looked for in the configuration
        // after the stop.
        inicia_log_vacio();
        lprintf("una linea");
        finaliza_logging();
        EXPECT_STREQ(get_config_string(SECCION_CONFIG, CLAVE_FICHERO_LOG, ""), "") << nombre;
    }
    EXPECT_TRUE(fs::is_fifo(tuberia));
}

TEST_F(Log, FicheroQueDejaDeAbrirseCuestaUnMensajePorLinea)
{
    const std::string f = dir + "/f.log";
    ASSERT_EQ(comprueba_validez_fichero_log(f.c_str()), 0);
    inicia_log_vacio();
    fs::remove(f);
    // A folder with the log's name makes the open fail whatever permissions the user has.
    fs::create_directory(f);
    lprintf("una\ndos");
    // A line that cannot be written to the file is not kept in memory either. "una\ndos" is two
    // lines, hence two failed opens and two equal messages.
    EXPECT_TRUE(lineas_log().empty());
    const std::string m = "\ncrea_mensaje_log: no se pudo abrir el fichero de log " + f;
    EXPECT_EQ(mensajes_cola(), (std::vector<std::string>{m, m}));
    // The file stays in use: each later line tries again.
    fs::remove(f);
    lprintf("tres");
    EXPECT_EQ(lineas_log(), std::vector<std::string>{"tres"});
    // The next open creates a new file, which holds just this line because the start lines went
    // with the removed one.
    EXPECT_EQ(lee_fichero(f), "tres\n");
}

} // namespace
