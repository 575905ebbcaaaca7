// prueba_linea_comandos.cpp -- the options the player gives, the paths the game
// derives from its own location, and the configuration file beside it.
#include "soporte.h"

#include "diagnostics/diagnostics.h"
#include "frame/frame.h"

#include <allegro.h>

#include <filesystem>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs in its own directory: relative log names land there.
class LineaComandos : public PruebaQuimbelo {
protected:
    // The base class goes first because dir comes from it. The old working directory is saved
    // before the change, since TearDown needs it to go back.
    void SetUp() override
    {
        PruebaQuimbelo::SetUp();
        anterior_ = fs::current_path();
        fs::current_path(dir);
        // An absolute program path inside dir, so the configuration file looked up beside the
        // program is dir/quimbelo.cfg. No executable has to exist there; only the path is used.
        exe_ = dir + "/quimbelo";
    }
    // Undoes SetUp in reverse order. The working directory belongs to the whole process, so
    // leaving it changed would carry over into later tests.
    void TearDown() override
    {
        fs::current_path(anterior_);
        PruebaQuimbelo::TearDown();
    }
    // Calls the parser as main would, with exe_ as argv[0], and returns its result code. The
    // arguments are taken by value because argv needs writable characters that live until the call
    // ends.
    int decodifica(std::vector<std::string> args)
    {
        // This must come before the pointers are collected: inserting moves the strings and would
        // leave earlier data() pointers dangling.
        args.insert(args.begin(), exe_);
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        // The closing null that argv has by convention. The count passed below is args.size(), so
        // it is not included.
        argv.push_back(nullptr);
        return decodifica_linea_de_comandos(int(args.size()), argv.data());
    }
    std::string exe_;

private:
    fs::path anterior_;
};

// One command line without the program name, and what the parser must leave behind: its return
// value, the exact value of estado_programa and the queued messages in order.
struct caso_opciones {
    std::vector<std::string> args;
    int resultado;
    int32_t bits;
    std::vector<std::string> mensajes;
};

const std::string SIN_NOMBRE =
    "\ndecodifica_linea_de_comandos: tienes que especificar un fichero de logging";

// Result 0 means the line was accepted, 1 a log option with no name after it, 2 a second log file
// and 3 a refused name. Bits set before an error stay set: "-h -L" returns 1 with EST_AYUDA still
// on.
TEST_F(LineaComandos, TablaDeOpciones)
{
    // The name is given as the relative "a.log", but the message quotes it with its full path, so
    // the expected text is built from dir.
    const std::string en_uso = dir + "/a.log";
    const std::vector<caso_opciones> casos = {
        {{}, 0, 0, {}},
        {{"palabra", "-x", "--ayuda", "h"}, 0, 0, {}},
        {{"-h"}, 0, EST_AYUDA, {}},
        {{"-H"}, 0, EST_AYUDA, {}},
        {{"--HeLp"}, 0, EST_AYUDA, {}},
        {{"-r"}, 0, EST_CAMBIO_MODO, {}},
        {{"--Res"}, 0, EST_CAMBIO_MODO, {}},
        {{"-R", "--help"}, 0, EST_CAMBIO_MODO | EST_AYUDA, {}},
        {{"-l"}, 1, 0, {SIN_NOMBRE}},
        {{"-h", "-L"}, 1, EST_AYUDA, {SIN_NOMBRE}},
        {{"-l", "a.log", "--LOG"}, 1, EST_FICHERO_LOG, {SIN_NOMBRE}},
        {{"-l", "a.log"}, 0, EST_FICHERO_LOG, {}},
        {{"--log", "-h"}, 0, EST_FICHERO_LOG, {}}, // "-h" is the name
        {{"-l", "NULL"}, 0, EST_LOG_DESACTIVADO, {}},
        {{"-L", "null", "-r"}, 0, EST_LOG_DESACTIVADO | EST_CAMBIO_MODO, {}},
        {{"-l", "a.log", "-l", "b.log"},
         2,
         EST_FICHERO_LOG,
         {"\ncomprueba_validez_fichero_log: no se puede usar b.log",
          "\ncomprueba_validez_fichero_log: " + en_uso + " ya esta siendo usado"}},
        // A refused name stops the parse: the options after it count for nothing.
        {{"-l", "/proc/x.log", "-h"},
         3,
         0,
         {"\ncomprueba_validez_fichero_log: No se puede usar /proc/x.log como fichero de "
          "logging."}},
    };
    for (const auto &c : casos) {
        // The state word and the message queue are global and the parser adds to them, so each
        // case starts with both cleared.
        estado_programa = 0;
        inicializa_cola_errores();
        std::string donde;
        for (const auto &a : c.args)
            donde += a + " ";
        EXPECT_EQ(decodifica(c.args), c.resultado) << donde;
        EXPECT_EQ(estado_programa, c.bits) << donde;
        EXPECT_EQ(mensajes_cola(), c.mensajes) << donde;
        // Cases that open a log can leave these files in dir; "-h" is one of them, from the case
        // where it serves as the name.
        fs::remove(dir + "/a.log");
        fs::remove(dir + "/-h");
    }
}

TEST_F(LineaComandos, NombreDeLogDemasiadoLargoSeRechaza)
{
    // 1500 characters cannot fit in the 1024 byte limit named by the message. The result is the
    // same 3 as for any other refused name.
    EXPECT_EQ(decodifica({"-l", std::string(1500, 'n')}), 3);
    EXPECT_FALSE(bit_programa(EST_FICHERO_LOG));
    auto v = mensajes_cola();
    ASSERT_EQ(v.size(), 1u);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test; the rest of the message is left open.
    EXPECT_EQ(v[0].rfind("\ndecodifica_linea_de_comandos: el nombre del fichero de logging no "
                         "cabe en 1024 bytes: nnn",
                         0),
              0u)
        << v[0];
}

TEST_F(LineaComandos, RutasDelPrograma)
{
    struct caso {
        std::string argumento;
        std::string ruta, directorio, records;
    };
    // The records file takes the program's name with any extension replaced by .rec. A relative
    // path is resolved against the working directory, here dir, and its ".." is folded although no
    // sub folder is created.
    const std::vector<caso> casos = {
        {"/juegos/bola.exe", "/juegos/bola.exe", "/juegos/", "/juegos/bola.rec"},
        {"/juegos/quimbelo", "/juegos/quimbelo", "/juegos/", "/juegos/quimbelo.rec"},
        {"sub/../bin/quimbelo", dir + "/bin/quimbelo", dir + "/bin/", dir + "/bin/quimbelo.rec"},
    };
    for (const auto &c : casos) {
        exe_ = c.argumento;
        ASSERT_EQ(decodifica({}), 0) << c.argumento;
        EXPECT_STREQ(ruta_programa, c.ruta.c_str());
        EXPECT_STREQ(directorio_programa, c.directorio.c_str());
        EXPECT_STREQ(fichero_records, c.records.c_str());
    }
}

TEST_F(LineaComandos, RutaDelProgramaQueNoCabeSeRechaza)
{
    // The executable fits, but its records or configuration path would not.
    std::string carpeta = "/" + std::string(1012, 'c') + "/";
    // The folder is 1014 characters long. With "quimbelo" the path has 1022 and fits, but
    // "quimbelo.rec" makes 1026. With "bola" even "bola.rec" fits at 1022, so only the
    // configuration path, "quimbelo.cfg" at 1026, is too long.
    for (const std::string &exe :
         {"/" + std::string(1500, 'p') + "/quimbelo", carpeta + "quimbelo", carpeta + "bola"}) {
        inicializa_cola_errores();
        exe_ = exe;
        // The path is checked before the options, so "-h" leaves no bit set when the result is 4.
        EXPECT_EQ(decodifica({"-h"}), 4) << exe.size();
        EXPECT_FALSE(bit_programa(EST_AYUDA));
        EXPECT_STREQ(fichero_records, "");
        auto v = mensajes_cola();
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].rfind("\ndecodifica_linea_de_comandos: la ruta del programa no cabe en "
                             "1024 bytes: /",
                             0),
                  0u);
    }
}

TEST_F(LineaComandos, SinArgumentosNoFalla)
{
    // With a count of 0 there is not even a program name, and argv[0] is the null pointer.
    char *vacio[] = {nullptr};
    EXPECT_EQ(decodifica_linea_de_comandos(0, vacio), 0);
    EXPECT_EQ(estado_programa, 0);
}

// ---- The configuration file -----------------------------------------------------------------

TEST_F(LineaComandos, ConfiguracionQueFaltaPideElegirModo)
{
    // Decoding comes before lee_configuracion, which takes no arguments and depends on the program
    // path worked out here.
    ASSERT_EQ(decodifica({}), 0);
    lee_configuracion();
    EXPECT_TRUE(bit_programa(EST_CAMBIO_MODO));
    // It is the current configuration now, and comes into being when written.
    set_config_int(SECCION_CONFIG, "ancho_pantalla", 640);
    // Allegro keeps changes in memory until the file is flushed, so the text can only be checked
    // on disk after this.
    flush_config_file();
    EXPECT_NE(lee_fichero(dir + "/quimbelo.cfg").find("ancho_pantalla = 640"), std::string::npos);
}

// A file the library's reader would never finish is moved aside and taken as missing.
TEST_F(LineaComandos, ConfiguracionDanadaSeApartaYPideElegirModo)
{
    const std::string cfg = dir + "/quimbelo.cfg";
    const std::string danado = "[Proyecto_Quimbelo]\nancho_pantalla = 640\nx = \xfd\xa5\xa5\xa5\xa5\xa5\xa5\n";
    set_config_file((dir + "/aparte.cfg").c_str());
    escribe_fichero(cfg, danado);
    ASSERT_EQ(decodifica({}), 0);
    lee_configuracion();
    EXPECT_TRUE(bit_programa(EST_CAMBIO_MODO));
    // The default 320 differs from the 640 in the damaged file, so getting 320 back shows that
    // nothing was taken from it.
    EXPECT_EQ(get_config_int(SECCION_CONFIG, "ancho_pantalla", 320), 320);
    EXPECT_EQ(lee_fichero(cfg + ".danado"), danado);
    EXPECT_EQ(mensajes_cola(), std::vector<std::string>{"\nlee_configuracion: el fichero " + cfg +
                                                        " esta danado; se ha apartado como " +
                                                        cfg + ".danado"});
}

// Each case writes a configuration file, decodes the options and then reads the file, the order in
// which a log option can take precedence over the stored name.
TEST_F(LineaComandos, FicheroDeLogConfigurado)
{
    const std::string cfg = dir + "/quimbelo.cfg";
    const std::string log = dir + "/configurado.log";
    struct caso {
        const char *nombre;
        std::string contenido;
        std::vector<std::string> opciones;
        int32_t bits;
        std::string guardado; // fichero_log afterwards
        size_t mensajes;
    };
    const std::vector<caso> casos = {
        {"taken", "[Proyecto_Quimbelo]\nfichero_log = " + log + "\n", {}, EST_FICHERO_LOG, log, 0},
        {"garbage around it",
         "basura sin igual\n=\n[[[\n[Proyecto_Quimbelo]\n###\nfichero_log=" + log + "\nx y z\n",
         {},
         EST_FICHERO_LOG,
         log,
         0},
        {"turned off", "[Proyecto_Quimbelo]\nfichero_log = Null\n", {}, EST_LOG_DESACTIVADO, "Null", 0},
        {"refused: the run goes on without one",
         "[Proyecto_Quimbelo]\nfichero_log = /proc/no.log\n",
         {},
         0,
         "/proc/no.log",
         1},
        {"the option wins", "[Proyecto_Quimbelo]\nfichero_log = /proc/no.log\n",
         {"-l", "opcion.log"}, EST_FICHERO_LOG, "/proc/no.log", 0},
        {"NULL on the command line is stored",
         "[Proyecto_Quimbelo]\nfichero_log = " + log + "\n",
         {"-l", "NULL"},
         EST_LOG_DESACTIVADO,
         "NULL",
         0},
        {"empty file", "", {}, 0, "", 0},
    };
    for (const auto &c : casos) {
        estado_programa = 0;
        inicializa_cola_errores();
        // Away from the file first, so that no pending change overwrites it.
        set_config_file((dir + "/aparte.cfg").c_str());
        escribe_fichero(cfg, c.contenido);
        ASSERT_EQ(decodifica(c.opciones), 0) << c.nombre;
        lee_configuracion();
        EXPECT_EQ(estado_programa, c.bits) << c.nombre;
        // Shows whether the stored name was kept or replaced: "-l opcion.log" leaves the old entry
        // alone, while "-l NULL" overwrites it.
        EXPECT_EQ(get_config_string(SECCION_CONFIG, "fichero_log", ""), c.guardado) << c.nombre;
        EXPECT_EQ(mensajes_cola().size(), c.mensajes) << c.nombre;
        // Cases with options are left out because their log name comes from the command line, not
        // from the file.
        if (bit_programa(EST_FICHERO_LOG) && c.opciones.empty()) {
            EXPECT_STREQ(nombre_fichero_log, log.c_str()) << c.nombre;
        }
    }
}

} // namespace
