// prueba_linea_comandos.cpp -- the options the player gives, the paths the game
// derives from its own location, and the configuration file beside it.
#include "soporte.h"

#include "diagnostico.h"
#include "log_interno.h"
#include "programa.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What a parse and the configuration leave, as one figure a table can hold.
constexpr int32_t AYUDA = 0x01, ELIGE_MODO = 0x02, FICHERO_LOG = 0x04, LOG_APAGADO = 0x08;

// Runs in its own directory: relative log names land there.
class LineaComandos : public PruebaQuimbelo {
protected:
    void SetUp() override
    {
        PruebaQuimbelo::SetUp();
        anterior_ = fs::current_path();
        fs::current_path(dir);
        exe_ = dir + "/quimbelo";
    }
    void TearDown() override
    {
        fs::current_path(anterior_);
        PruebaQuimbelo::TearDown();
    }
    int decodifica_tal_cual(std::vector<std::string> args)
    {
        args.insert(args.begin(), exe_);
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        return decodifica_linea_de_comandos(int(args.size()), argv.data(), &opciones_);
    }
    // The running executable is this test program: its files then move to the test's
    // folder, as if the game lived there.
    int decodifica(std::vector<std::string> args)
    {
        int r = decodifica_tal_cual(std::move(args));
        EXPECT_EQ(fija_rutas_programa(exe_.c_str()), 0);
        return r;
    }
    std::string exe_;
    opciones_programa opciones_;
    int32_t estado() const
    {
        return (opciones_.ayuda ? AYUDA : 0) | (opciones_.elige_modo ? ELIGE_MODO : 0) |
               (fichero_log_en_uso() ? FICHERO_LOG : 0) | (fichero_log_apagado() ? LOG_APAGADO : 0);
    }
    void reinicia()
    {
        opciones_ = {};
        olvida_fichero_log();
    }

private:
    fs::path anterior_;
};

struct caso_opciones {
    std::vector<std::string> args;
    int resultado;
    int32_t bits;
    std::vector<std::string> mensajes;
};

const std::string SIN_NOMBRE =
    "\ndecodifica_linea_de_comandos: tienes que especificar un fichero de logging";

TEST_F(LineaComandos, TablaDeOpciones)
{
    const std::string en_uso = dir + "/a.log";
    const std::vector<caso_opciones> casos = {
        {{}, 0, 0, {}},
        {{"palabra", "-x", "--ayuda", "h"}, 0, 0, {}},
        {{"-h"}, 0, AYUDA, {}},
        {{"-H"}, 0, AYUDA, {}},
        {{"--HeLp"}, 0, AYUDA, {}},
        {{"-r"}, 0, ELIGE_MODO, {}},
        {{"--Res"}, 0, ELIGE_MODO, {}},
        {{"-R", "--help"}, 0, ELIGE_MODO | AYUDA, {}},
        {{"-l"}, 1, 0, {SIN_NOMBRE}},
        {{"-h", "-L"}, 1, AYUDA, {SIN_NOMBRE}},
        {{"-l", "a.log", "--LOG"}, 1, FICHERO_LOG, {SIN_NOMBRE}},
        {{"-l", "a.log"}, 0, FICHERO_LOG, {}},
        {{"--log", "-h"}, 0, FICHERO_LOG, {}}, // "-h" is the name
        {{"-l", "NULL"}, 0, LOG_APAGADO, {}},
        {{"-L", "null", "-r"}, 0, LOG_APAGADO | ELIGE_MODO, {}},
        {{"-l", "a.log", "-l", "b.log"},
         2,
         FICHERO_LOG,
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
        reinicia();
        inicializa_cola_errores();
        std::string donde;
        for (const auto &a : c.args)
            donde += a + " ";
        EXPECT_EQ(decodifica(c.args), c.resultado) << donde;
        EXPECT_EQ(estado(), c.bits) << donde;
        EXPECT_EQ(mensajes_cola(), c.mensajes) << donde;
        fs::remove(dir + "/a.log");
        fs::remove(dir + "/-h");
    }
}

TEST_F(LineaComandos, NombreDeLogDemasiadoLargoSeRechaza)
{
    EXPECT_EQ(decodifica({"-l", std::string(1500, 'n')}), 3);
    EXPECT_FALSE((estado() & FICHERO_LOG));
    auto v = mensajes_cola();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].rfind("\ndecodifica_linea_de_comandos: el nombre del fichero de logging no "
                         "cabe en 1024 bytes: nnn",
                         0),
              0u)
        << v[0];
}

// The running file decides, whatever the first argument says: the game's folder is the
// real executable's, also when it was started through a link or a bare name.
TEST_F(LineaComandos, RutaDelProgramaEsLaDelEjecutableReal)
{
    const std::string real = fs::canonical("/proc/self/exe").string();
    for (const std::string &argumento :
         {std::string("/usr/games/quimbelo"), std::string("quimbelo")}) {
        exe_ = argumento;
        ASSERT_EQ(decodifica_tal_cual({}), 0) << argumento;
        EXPECT_EQ(ruta_programa, real);
        EXPECT_EQ(directorio_programa, fs::path(real).parent_path().string() + "/");
    }
}

// Beside the executable when the player can write its folder, otherwise in the player's
// own folders, which exist afterwards.
TEST_F(LineaComandos, RutasDelPrograma)
{
    struct caso {
        const char *nombre;
        std::string ejecutable;
        std::vector<std::pair<const char *, std::string>> entorno; // "" unsets
        std::string directorio, configuracion, records;
    };
    const std::string ajena = "/quimbelo-no-existe/juegos/";
    const std::string casa = dir + "/casa jos\xC3\xA9";
    const std::vector<caso> casos = {
        {"writable folder", dir + "/bola.exe", {}, dir + "/", dir + "/quimbelo.cfg",
         dir + "/bola.rec"},
        {"tidied", dir + "/sub/../bin/quimbelo", {}, dir + "/bin/", "", ""},
        {"XDG folders", ajena + "quimbelo",
         {{"XDG_CONFIG_HOME", dir + "/cfg"}, {"XDG_DATA_HOME", dir + "/datos"}}, ajena,
         dir + "/cfg/quimbelo/quimbelo.cfg", dir + "/datos/quimbelo/quimbelo.rec"},
        {"home defaults", ajena + "quimbelo",
         {{"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}, {"HOME", casa}}, ajena,
         casa + "/.config/quimbelo/quimbelo.cfg", casa + "/.local/share/quimbelo/quimbelo.rec"},
        {"relative or non-UTF-8 values are no folders", ajena + "bola",
         {{"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", dir + "/\xE9"}, {"HOME", casa}}, ajena,
         casa + "/.config/quimbelo/quimbelo.cfg", casa + "/.local/share/quimbelo/bola.rec"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        std::vector<std::pair<std::string, std::optional<std::string>>> antes;
        for (const auto &[variable, valor] : c.entorno) {
            const char *v = getenv(variable);
            antes.emplace_back(variable, v ? std::optional<std::string>(v) : std::nullopt);
            if (valor.empty())
                unsetenv(variable);
            else
                setenv(variable, valor.c_str(), 1);
        }
        fs::create_directories(dir + "/bin");
        inicializa_cola_errores();
        EXPECT_EQ(fija_rutas_programa(c.ejecutable.c_str()), 0);
        EXPECT_EQ(mensajes_cola(), std::vector<std::string>{});
        EXPECT_EQ(directorio_programa, c.directorio);
        if (!c.configuracion.empty()) {
            EXPECT_EQ(fichero_configuracion, c.configuracion);
            EXPECT_EQ(fichero_records, c.records);
            EXPECT_TRUE(fs::is_directory(fs::path(c.configuracion).parent_path()));
            EXPECT_TRUE(fs::is_directory(fs::path(c.records).parent_path()));
        }
        for (const auto &[variable, valor] : antes)
            if (valor)
                setenv(variable.c_str(), valor->c_str(), 1);
            else
                unsetenv(variable.c_str());
    }
}

TEST_F(LineaComandos, RutaDelProgramaQueNoCabeSeRechaza)
{
    // The executable fits, but its records or configuration path would not.
    std::string carpeta = dir;
    while (carpeta.size() < 1011)
        carpeta += "/" + std::string(std::min<size_t>(200, 1010 - carpeta.size()), 'c');
    fs::create_directories(carpeta);
    carpeta += "/";
    ASSERT_EQ(carpeta.size(), 1012u);
    for (const std::string &exe :
         {"/" + std::string(1500, 'p') + "/quimbelo", carpeta + "quimbelo", carpeta + "bola"}) {
        inicializa_cola_errores();
        EXPECT_EQ(fija_rutas_programa(exe.c_str()), 4) << exe.size();
        EXPECT_STREQ(fichero_records, "");
        EXPECT_STREQ(fichero_configuracion, "");
        auto v = mensajes_cola();
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].rfind("\ndecodifica_linea_de_comandos: la ruta del programa no cabe en "
                             "1024 bytes: /",
                             0),
                  0u);
    }
}

// A relative name is resolved against the current folder only when that can be read
// whole; never from "/" instead.
TEST_F(LineaComandos, NombresRelativosConCarpetaActualLarga)
{
    std::string larga = dir;
    while (larga.size() < 1100)
        larga += "/" + std::string(100, 'l');
    fs::create_directories(larga);
    fs::current_path(larga);
    char ruta[TAM_RUTA];
    EXPECT_FALSE(ruta_absoluta(ruta, "a.log", sizeof ruta));
    EXPECT_TRUE(ruta_absoluta(ruta, "/tmp/./x/../a.log", sizeof ruta));
    EXPECT_STREQ(ruta, "/tmp/a.log");
    EXPECT_EQ(decodifica({"-l", "a.log"}), 3);
    EXPECT_FALSE((estado() & FICHERO_LOG));
    EXPECT_EQ(mensajes_cola(), std::vector<std::string>{"\ncomprueba_validez_fichero_log: No se "
                                                        "puede usar a.log como fichero de "
                                                        "logging."});
    EXPECT_FALSE(fs::exists("/a.log"));
}

// Names cross to the system byte for byte; bytes that are not UTF-8 are refused, not
// read as some other name.
TEST_F(LineaComandos, NombresDelSistemaEnUtf8)
{
    char ruta[TAM_RUTA], nativa[TAM_RUTA];
    const char *nombre = "/tmp/jos\xC3\xA9 \xC3\xB1" "and\xC3\xBA/\xE2\x82\xAC.log";
    ASSERT_TRUE(ruta_de_sistema(nombre, ruta, sizeof ruta));
    EXPECT_STREQ(ruta, nombre);
    EXPECT_STREQ(ruta_para_sistema(ruta, nativa, sizeof nativa), nombre);
    EXPECT_FALSE(ruta_de_sistema("/tmp/jos\xE9", ruta, sizeof ruta));
    EXPECT_FALSE(ruta_de_sistema(std::string(TAM_RUTA, 'x').c_str(), ruta, sizeof ruta));
    texto_de_sistema("/tmp/jos\xE9", ruta, sizeof ruta);
    EXPECT_STREQ(ruta, "/tmp/jos\xC3\xA9");

    EXPECT_EQ(decodifica({"-l", "jos\xE9.log"}), 3);
    EXPECT_EQ(mensajes_cola(),
              std::vector<std::string>{"\ndecodifica_linea_de_comandos: el nombre del fichero de "
                                       "logging no es texto UTF-8: jos\xC3\xA9.log"});
    inicializa_cola_errores();
    EXPECT_EQ(decodifica({"-l", "jos\xC3\xA9.log"}), 0);
    EXPECT_EQ(nombre_fichero_log, dir + "/jos\xC3\xA9.log");
    EXPECT_TRUE(fs::exists(dir + "/jos\xC3\xA9.log"));
}

// Every byte sequence a UTF-8 decoder must refuse, beside the longest valid ones and
// the edges of each range: overlong forms, UTF-16 surrogates, code points past U+10FFFF,
// bytes that never start a character, and sequences cut short by the end.
TEST(TextoUtf8, TablaDeSecuencias)
{
    struct caso {
        std::string bytes;
        bool valido;
    };
    const std::vector<caso> casos = {
        {"", true},
        {"abc \x7F", true},
        {"\xC2\x80", true},                  // U+0080, the first two-byte character
        {"\xC3\xB1\xC3\x91", true},          // ñÑ
        {"\xDF\xBF", true},                  // U+07FF
        {"\xE0\xA0\x80", true},              // U+0800, the first three-byte one
        {"\xE2\x82\xAC", true},              // €
        {"\xED\x9F\xBF", true},              // U+D7FF, just below the surrogates
        {"\xEE\x80\x80", true},              // U+E000, just above them
        {"\xEF\xBF\xBF", true},              // U+FFFF
        {"\xF0\x90\x80\x80", true},          // U+10000, the first four-byte one
        {"\xF0\x9F\x98\x80", true},          // an emoji
        {"\xF4\x8F\xBF\xBF", true},          // U+10FFFF, the last code point
        {std::string("a\0b", 3), true},       // a zero byte is a character
        {"\x80", false},                      // continuation bytes never start one
        {"\xBF", false},
        {"\xC0\x80", false},                  // overlong two-byte forms
        {"\xC0\xAF", false},
        {"\xC1\xBF", false},
        {"\xE0\x80\x80", false},              // overlong three-byte forms
        {"\xE0\x9F\xBF", false},
        {"\xED\xA0\x80", false},              // UTF-16 surrogates
        {"\xED\xBF\xBF", false},
        {"\xF0\x80\x80\x80", false},          // overlong four-byte forms
        {"\xF0\x8F\xBF\xBF", false},
        {"\xF4\x90\x80\x80", false},          // past U+10FFFF
        {"\xF4\xBF\xBF\xBF", false},
        {"\xF5\x80\x80\x80", false},          // lead bytes no character uses
        {"\xF8\x88\x80\x80\x80", false},
        {"\xFE", false},
        {"\xFF", false},
        {"\xC3", false},                      // cut by the end
        {"\xE2\x82", false},
        {"\xF0\x9F\x98", false},
        {"\xC3 ", false},                     // cut by a byte that continues nothing
        {"\xE2\x82 ", false},
        {"\xF0\x9F\x98 ", false},
        {"\xC3\xB1\xB1", false},              // a continuation byte too many
        {"\xE9", false},                      // é in Latin-1
    };
    for (const auto &c : casos) {
        std::string hex;
        for (unsigned char b : c.bytes)
            hex += " " + std::to_string(b);
        EXPECT_EQ(es_texto_utf8(c.bytes.data(), c.bytes.size()), c.valido) << "bytes" << hex;
        // Inside a text the same, and only the given length is looked at.
        std::string dentro = "ok " + c.bytes + " ok";
        EXPECT_EQ(es_texto_utf8(dentro.data(), dentro.size()), c.valido) << "inside: bytes" << hex;
        std::string sobrante = c.bytes + "\xFF";
        EXPECT_EQ(es_texto_utf8(sobrante.data(), c.bytes.size()), c.valido) << "bytes" << hex;
    }
}

TEST_F(LineaComandos, SinArgumentosNoFalla)
{
    char *vacio[] = {nullptr};
    EXPECT_EQ(decodifica_linea_de_comandos(0, vacio, &opciones_), 0);
    EXPECT_EQ(estado(), 0);
}

// ---- The configuration file -----------------------------------------------------------------

TEST_F(LineaComandos, ConfiguracionQueFaltaPideElegirModo)
{
    ASSERT_EQ(decodifica({}), 0);
    lee_configuracion(&opciones_);
    EXPECT_TRUE((estado() & ELIGE_MODO));
    // Nothing stored, nothing written.
    guarda_configuracion();
    EXPECT_FALSE(existe_fichero(dir + "/quimbelo.cfg"));
    // It is the current configuration now, and comes into being when written.
    set_config_int(SECCION_CONFIG, "ancho_pantalla", 640);
    guarda_configuracion();
    EXPECT_EQ(lee_fichero(dir + "/quimbelo.cfg"),
              "[Proyecto_Quimbelo]\nancho_pantalla = 640\n");
}

// The file is replaced whole, never written in place: a full disk leaves it as it was.
TEST_F(LineaComandos, ConfiguracionQueNoCabeDejaLaAnterior)
{
    const std::string montaje = dir + "/lleno";
    fs::create_directory(montaje);
    if (mount("tmpfs", montaje.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << strerror(errno);
    const std::string cfg = montaje + "/quimbelo.cfg";
    escribe_fichero(cfg, config_tamano(640, 480));
    exe_ = montaje + "/quimbelo";
    ASSERT_EQ(decodifica({}), 0);
    lee_configuracion(&opciones_);
    EXPECT_FALSE((estado() & ELIGE_MODO));
    escribe_fichero(montaje + "/relleno", std::string(64 * 1024, 'x'));
    set_config_int(SECCION_CONFIG, "ancho_pantalla", 800);
    guarda_configuracion();
    EXPECT_EQ(lee_fichero(cfg), config_tamano(640, 480));
    EXPECT_EQ(mensajes_cola(),
              std::vector<std::string>{"\nguarda_configuracion: no se pudo guardar " + cfg +
                                       ": No space left on device"});
    // Room again: the next save succeeds.
    fs::remove(montaje + "/relleno");
    guarda_configuracion();
    EXPECT_NE(lee_fichero(cfg).find("ancho_pantalla = 800"), std::string::npos);
    set_config_data("", 0);
    umount(montaje.c_str());
}

// A Latin-1 file (or one with the byte runs the library's reader never finishes) is read
// as Latin-1 and written back in UTF-8; a FIFO is never opened and counts as missing.
TEST_F(LineaComandos, ConfiguracionLatin1OFifo)
{
    const std::string cfg = dir + "/quimbelo.cfg";
    escribe_fichero(cfg, "# configuraci\xf3n\n[Proyecto_Quimbelo]\nancho_pantalla = 640\n"
                         "x = \xfd\xa5\xa5\xa5\xa5\xa5\xa5\n");
    ASSERT_EQ(decodifica({}), 0);
    lee_configuracion(&opciones_);
    EXPECT_FALSE((estado() & ELIGE_MODO));
    EXPECT_EQ(get_config_int(SECCION_CONFIG, "ancho_pantalla", 320), 640);
    EXPECT_TRUE(mensajes_cola().empty());
    guarda_configuracion();
    EXPECT_EQ(lee_fichero(cfg),
              "# configuraci\xc3\xb3n\n[Proyecto_Quimbelo]\nancho_pantalla = 640\n"
              "x = \xc3\xbd\xc2\xa5\xc2\xa5\xc2\xa5\xc2\xa5\xc2\xa5\xc2\xa5\n");
    EXPECT_FALSE(existe_fichero(cfg + ".danado"));

    fs::remove(cfg);
    ASSERT_EQ(mkfifo(cfg.c_str(), 0644), 0);
    reinicia();
    lee_configuracion(&opciones_);
    EXPECT_TRUE((estado() & ELIGE_MODO));
    EXPECT_EQ(get_config_int(SECCION_CONFIG, "ancho_pantalla", 320), 320);
    set_config_int(SECCION_CONFIG, "ancho_pantalla", 800);
    guarda_configuracion();
    EXPECT_TRUE(fs::is_fifo(cfg));
    EXPECT_EQ(mensajes_cola(), std::vector<std::string>{"\nlee_configuracion: " + cfg +
                                                        " no es un fichero regular; no se usa"});
}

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
        {"taken", "[Proyecto_Quimbelo]\nfichero_log = " + log + "\n", {}, FICHERO_LOG, log, 0},
        {"garbage around it",
         "basura sin igual\n=\n[[[\n[Proyecto_Quimbelo]\n###\nfichero_log=" + log + "\nx y z\n",
         {},
         FICHERO_LOG,
         log,
         0},
        {"turned off", "[Proyecto_Quimbelo]\nfichero_log = Null\n", {}, LOG_APAGADO, "Null", 0},
        {"refused: the run goes on without one",
         "[Proyecto_Quimbelo]\nfichero_log = /proc/no.log\n",
         {},
         0,
         "/proc/no.log",
         1},
        {"the option wins", "[Proyecto_Quimbelo]\nfichero_log = /proc/no.log\n",
         {"-l", "opcion.log"}, FICHERO_LOG, "/proc/no.log", 0},
        {"NULL on the command line is stored",
         "[Proyecto_Quimbelo]\nfichero_log = " + log + "\n",
         {"-l", "NULL"},
         LOG_APAGADO,
         "NULL",
         0},
        {"empty file", "", {}, 0, "", 0},
        // Neither that file nor the configured one: no log file, and nothing stored.
        {"a FIFO on the command line", "[Proyecto_Quimbelo]\nfichero_log = " + log + "\n",
         {"-l", "tuberia"}, 0, log, 1},
    };
    ASSERT_EQ(mkfifo((dir + "/tuberia").c_str(), 0644), 0);
    for (const auto &c : casos) {
        reinicia();
        inicializa_cola_errores();
        // Away from the file first, so that no pending change overwrites it.
        set_config_file((dir + "/aparte.cfg").c_str());
        escribe_fichero(cfg, c.contenido);
        ASSERT_EQ(decodifica(c.opciones), 0) << c.nombre;
        lee_configuracion(&opciones_);
        EXPECT_EQ(estado(), c.bits) << c.nombre;
        EXPECT_EQ(get_config_string(SECCION_CONFIG, "fichero_log", ""), c.guardado) << c.nombre;
        EXPECT_EQ(mensajes_cola().size(), c.mensajes) << c.nombre;
        if ((estado() & FICHERO_LOG) && c.opciones.empty()) {
            EXPECT_STREQ(nombre_fichero_log, log.c_str()) << c.nombre;
        }
    }
}

} // namespace
