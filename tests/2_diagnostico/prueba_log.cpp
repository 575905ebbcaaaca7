// prueba_log.cpp -- the trace log: lines in memory and in the log file, its start
// and stop, and the choice of the log file.
#include "soporte.h"

#include "diagnostico.h"
#include "log_interno.h"
#include "programa.h"

#include <allegro.h>

#include <filesystem>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Log = PruebaQuimbelo;

// Starts the log and forgets the start lines, so a test sees only its own.
void inicia_log_vacio(unsigned capacidad = 100)
{
    ASSERT_EQ(inicializa_logging(capacidad), 0);
    vacia_log();
}

TEST_F(Log, SinIniciarNoHaceNada)
{
    ASSERT_EQ(comprueba_validez_fichero_log((dir + "/f.log").c_str()), 0);
    lprintf("antes");
    ASSERT_EQ(inicializa_logging(100), 0);
    finaliza_logging();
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
    const std::vector<caso> casos = {
        {"primera\n\nsegunda\n", {"primera", "segunda"}},
        {"", {}},
        {"\n\n\n", {}},
        {" \nfecha", {" ", "fecha"}},
        {std::string(3000, 'x'), {std::string(1023, 'x')}}, // cut to the work buffer
    };
    inicia_log_vacio();
    for (const auto &c : casos) {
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
    ASSERT_GE(fichero.size(), 150u);
    EXPECT_EQ(fichero[fichero.size() - 150], "linea 0");
    EXPECT_EQ(fichero.back(), "linea 149");
}

TEST_F(Log, CapacidadCeroEsUno)
{
    inicia_log_vacio(0);
    EXPECT_EQ(log_max, 1u);
    lprintf("una\ndos");
    EXPECT_TRUE(lineas_log().empty());
    EXPECT_EQ(log_num, 0u);
}

TEST_F(Log, ArranqueEscribeFechaEInforme)
{
    ASSERT_EQ(inicializa_logging(100), 0);
    auto v = lineas_log();
    ASSERT_GE(v.size(), 7u);
    EXPECT_EQ(v[0], " ");
    EXPECT_EQ(v[1].rfind("Comenzando logging. Fecha actual: ", 0), 0u);
    EXPECT_EQ(v[1].size(), 34u + 24u) << v[1]; // asctime's form without its newline
    EXPECT_EQ(v[2].rfind("Proyecto Quimbelo, version 1.0: ", 0), 0u);
    EXPECT_EQ(v.back(), "-----");
}

TEST_F(Log, SegundoArranqueYParadaInactivaSoloInforman)
{
    inicia_log_vacio();
    lprintf("sigue");
    mensaje_log *inicio = log_inicio;
    EXPECT_EQ(inicializa_logging(5), 3);
    EXPECT_EQ(log_inicio, inicio);
    EXPECT_EQ(log_max, 100u);
    EXPECT_EQ(lineas_log(), std::vector<std::string>{"sigue"});

    finaliza_logging();
    EXPECT_FALSE(log_activo());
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
    EXPECT_TRUE(fichero_log_en_uso());
    EXPECT_TRUE(existe_fichero(f));
    EXPECT_EQ(lee_fichero(f), "");
    EXPECT_STREQ(nombre_fichero_log, f.c_str());

    inicia_log_vacio();
    finaliza_logging();
    EXPECT_STREQ(get_config_string(SECCION_CONFIG, "fichero_log", "nada"), f.c_str());
    EXPECT_TRUE(mensajes_cola().empty());
}

TEST_F(Log, NullEnCualquierCasoApagaElFichero)
{
    for (const char *nulo : {"NULL", "null", "NuLl"}) {
        olvida_fichero_log();
        set_config_string(SECCION_CONFIG, "fichero_log", nullptr);
        ASSERT_EQ(comprueba_validez_fichero_log((dir + "/f.log").c_str()), 0);
        EXPECT_EQ(comprueba_validez_fichero_log(nulo), 0) << nulo;
        EXPECT_FALSE(fichero_log_en_uso()) << nulo;
        EXPECT_TRUE(fichero_log_apagado()) << nulo;

        inicia_log_vacio();
        lprintf("no llega al fichero");
        finaliza_logging();
        EXPECT_EQ(get_config_string(SECCION_CONFIG, "fichero_log", nullptr), nullptr) << nulo;
    }
    EXPECT_EQ(lee_fichero(dir + "/f.log"), "");
    // Turned off, a new name is accepted again.
    EXPECT_EQ(comprueba_validez_fichero_log((dir + "/g.log").c_str()), 0);
    EXPECT_TRUE(fichero_log_en_uso() && fichero_log_apagado());
}

TEST_F(Log, FicherosRechazados)
{
    const std::string primero = dir + "/primero.log";
    ASSERT_EQ(comprueba_validez_fichero_log(primero.c_str()), 0);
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
        olvida_fichero_log();
        inicializa_cola_errores();
        EXPECT_EQ(comprueba_validez_fichero_log(c.fichero.c_str()), 3) << c.nombre;
        EXPECT_FALSE(fichero_log_en_uso()) << c.nombre;
        auto v = mensajes_cola();
        ASSERT_EQ(v.size(), 1u) << c.nombre;
        EXPECT_EQ(v[0].rfind("\ncomprueba_validez_fichero_log: No se puede usar /", 0), 0u)
            << c.nombre;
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
        olvida_fichero_log();
        inicializa_cola_errores();
        EXPECT_EQ(comprueba_validez_fichero_log(nombre.c_str()), 0) << nombre;
        EXPECT_FALSE(fichero_log_en_uso() || fichero_log_apagado()) << nombre;
        EXPECT_TRUE(fichero_log_rechazado) << nombre;
        EXPECT_EQ(mensajes_cola(),
                  std::vector<std::string>{"\ncomprueba_validez_fichero_log: No se puede usar " +
                                           nombre +
                                           " como fichero de logging: no es un fichero regular."});
        inicia_log_vacio();
        lprintf("una linea");
        finaliza_logging();
        EXPECT_STREQ(get_config_string(SECCION_CONFIG, CLAVE_FICHERO_LOG, ""), "") << nombre;
    }
    EXPECT_TRUE(fs::is_fifo(tuberia));
}

// A log file whose folder went away costs one message, not one per line (the queue
// would end the run): the file is off for the rest of the run, the lines stay in memory,
// and its name is remembered only when some line reached it.
TEST_F(Log, FicheroQueDejaDeAbrirseSeDejaConUnSoloMensaje)
{
    const std::string f = dir + "/f.log";
    for (bool escrito_antes : {true, false}) {
        SCOPED_TRACE(escrito_antes ? "written before" : "never written");
        olvida_fichero_log();
        inicializa_cola_errores();
        set_config_string(SECCION_CONFIG, CLAVE_FICHERO_LOG, nullptr);
        fs::remove_all(f);
        ASSERT_EQ(comprueba_validez_fichero_log(f.c_str()), 0);
        if (escrito_antes)
            inicia_log_vacio();
        fs::remove(f);
        fs::create_directory(f);
        if (!escrito_antes)
            inicia_log_vacio();
        lprintf("una\ndos");
        EXPECT_EQ(lineas_log(), (std::vector<std::string>{"una", "dos"}));
        EXPECT_EQ(mensajes_cola(),
                  std::vector<std::string>{"\ncrea_mensaje_log: no se pudo abrir el "
                                           "fichero de log " +
                                           f + ": Is a directory; no se escribe mas en el"});
        EXPECT_FALSE(fichero_log_en_uso());
        // Off for good: a file that can be made again gets nothing.
        fs::remove(f);
        lprintf("tres");
        EXPECT_FALSE(fs::exists(f));
        finaliza_logging();
        EXPECT_EQ(mensajes_cola().size(), 1u);
        EXPECT_STREQ(get_config_string(SECCION_CONFIG, CLAVE_FICHERO_LOG, ""),
                     escrito_antes ? f.c_str() : "");
    }
}

// Lines the disk has no room for (here a file-size limit, as a full disk fails the
// write) are reported once; each later line still tries, and memory keeps them all.
TEST_F(Log, LineasQueNoCabenEnElDiscoSeDicenUnaVez)
{
    const std::string f = dir + "/f.log";
    pid_t hijo = fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        signal(SIGXFSZ, SIG_IGN);
        if (comprueba_validez_fichero_log(f.c_str()) != 0 || inicializa_logging(100) != 0)
            _exit(2);
        vacia_log();
        const struct rlimit limite = {static_cast<rlim_t>(fs::file_size(f)), RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limite);
        lprintf("una\ndos\ntres");
        const std::string esperado =
            "\ncrea_mensaje_log: se pierden lineas del fichero de log " + f + ": File too large";
        bool bien = mensajes_cola() == std::vector<std::string>{esperado} &&
                    lineas_log() == std::vector<std::string>{"una", "dos", "tres"} &&
                    fichero_log_en_uso();
        _exit(bien ? 0 : 1);
    }
    int estado = 0;
    ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0) << "2: the log did not start; 1: wrong messages or lines";
}

} // namespace
