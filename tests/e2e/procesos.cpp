// procesos.cpp -- whole runs of the real game: exit statuses, the texts
// the player is shown at the end, the log file of a run and where the game keeps
// its files.
#include "soporte.h"

#include "plataforma.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string OPCIONES =
    "Parametros de ejecucion:\n"
    "-h, --help         Muestra version, ayuda y sale.\n"
    "-l xxx,            Almacena mensajes de logging en el fichero xxx. Si se usa\n"
    " --log xxx         NULL como nombre xxx, se desactivan los loggings.\n"
    "-r, --res          Solicita un cambio de resolucion.\n"
    "-p xxx,            Reproduce la partida grabada en el fichero xxx y sale.\n"
    " --repeticion xxx\n";

const std::string TITULO =
    "Proyecto Quimbelo, version 1.0: un juego de romper ladrillos del equipo Quimbelo.";

// A queued message as the player reads it: the newline in front, then one behind.
std::string mostrado(const std::string &texto)
{
    return "\n" + texto + "\n";
}

const std::string SIN_LOG = mostrado("finaliza_logging: el bit de log estaba desactivado.");

// The report and option list end every help run's output.
void espera_ayuda_al_final(const std::string &salida)
{
    size_t titulo = salida.rfind(TITULO + "\n");
    ASSERT_NE(titulo, std::string::npos) << salida;
    std::regex informe("Proyecto Quimbelo, version 1\\.0: [^\n]*\n"
                       "Compilado con [^\n]*\\.\nMaquina [^\n]*\n"
                       "CPU[^\n]*\n(SO: [^\n]*\n)?-----\n");
    std::string resto = salida.substr(titulo);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(resto, m, informe, std::regex_constants::match_continuous))
        << resto;
    EXPECT_EQ(resto.substr(m.length()), OPCIONES);
}

TEST(Procesos, AyudaMuestraInformeYOpcionesSinErrores)
{
    servidor_x x;
    directorio_juego d;
    for (const char *opcion : {"-h", "--HELP"}) {
        auto r = ejecuta({d.exe(), opcion}, x.display, d.ruta);
        EXPECT_EQ(r.estado, 0) << opcion;
        // No queued error: the report is the very first thing shown.
        EXPECT_EQ(r.salida.rfind(TITULO, 0), 0u) << r.salida;
        espera_ayuda_al_final(r.salida);
    }
    // The table was loaded, so the shutdown wrote it.
    EXPECT_NE(lee_fichero(d.fichero("quimbelo.rec")).find("name8 = Zoilo Trax"), std::string::npos);
}

// The windows that show the texts at the end are started by the game and inherit its
// signal mask: the close signals must not stay blocked there, or a logout or a Ctrl-C
// could not close them. A stand-in xmessage records the mask it was started with.
TEST(Procesos, VentanasDeMensajesDelFinalAtiendenLasSenales)
{
    servidor_x x;
    directorio_juego d;
    std::string programas = d.ruta + "/.sin-programas";
    std::string mascaras = d.fichero("mascaras.txt");
    fs::create_directories(programas);
    escribe_fichero(programas + "/xmessage",
                    "#!/bin/sh\nwhile read -r campo valor; do\n"
                    "  [ \"$campo\" = SigBlk: ] && echo \"$valor\" >> '" + mascaras + "'\n"
                    "done < /proc/$$/status\nexit 0\n");
    fs::permissions(programas + "/xmessage", fs::perms::owner_all);
    auto r = ejecuta({d.exe(), "-h"}, x.display, d.ruta);
    EXPECT_EQ(r.estado, 0);
    auto lineas = lineas_de(lee_fichero(mascaras));
    ASSERT_FALSE(lineas.empty()) << "no text was shown through xmessage";
    for (const auto &l : lineas) {
        unsigned long long mascara = std::stoull(l, nullptr, 16);
        for (int senal : {SIGTERM, SIGHUP, SIGINT})
            EXPECT_EQ(mascara & (1ull << (senal - 1)), 0u) << "signal " << senal << " blocked";
    }
}

struct caso_estado {
    std::vector<std::string> opciones;
    int estado;
    std::string salida;
    bool ayuda; // the help follows the messages
};

TEST(Procesos, OpcionesFallidasTerminanConSuCodigoYSusMensajes)
{
    servidor_x x;
    directorio_juego d;
    fs::create_directory(d.fichero("carpeta.log"));
    // A name from outside is shown as it is, never read as a format. The library
    // prints its messages as 8-bit text: the name's UTF-8 letter arrives in Latin-1.
    const std::string raro = "/proc/%s%n%d-registr\xC3\xB3.log";
    const std::string raro_mostrado = "/proc/%s%n%d-registr\xF3.log";
    const std::string en_uso = d.fichero("uno.log");
    const std::vector<caso_estado> casos = {
        {{"-l"},
         1,
         mostrado("decodifica_linea_de_comandos: tienes que especificar un fichero de logging"),
         false},
        {{"-h", "--LOG"},
         1,
         mostrado("decodifica_linea_de_comandos: tienes que especificar un fichero de logging"),
         true},
        {{"-l", "uno.log", "-L", "dos.log"},
         2,
         mostrado("comprueba_validez_fichero_log: no se puede usar dos.log") +
             mostrado("comprueba_validez_fichero_log: " + en_uso + " ya esta siendo usado"),
         false},
        {{"--log", raro, "-h"},
         3,
         mostrado("comprueba_validez_fichero_log: No se puede usar " + raro_mostrado +
                  " como fichero de logging."),
         false},
        {{"-l", "carpeta.log"},
         3,
         mostrado("comprueba_validez_fichero_log: No se puede usar " + d.fichero("carpeta.log") +
                  " como fichero de logging."),
         false},
    };
    for (const auto &c : casos) {
        std::vector<std::string> args = {d.exe()};
        args.insert(args.end(), c.opciones.begin(), c.opciones.end());
        auto r = ejecuta(args, x.display, d.ruta);
        std::string donde = c.opciones[0] + " " + (c.opciones.size() > 1 ? c.opciones[1] : "");
        EXPECT_EQ(r.estado, c.estado) << donde;
        if (c.ayuda) {
            EXPECT_EQ(r.salida.rfind(c.salida, 0), 0u) << r.salida;
            espera_ayuda_al_final(r.salida);
        } else {
            EXPECT_EQ(r.salida, c.salida) << donde;
        }
    }
    // No start-up got as far as the table: the records file was never written.
    EXPECT_FALSE(existe_fichero(d.fichero("quimbelo.rec")));
}

TEST(Procesos, SinPantallaInformaYTerminaConEstado11)
{
    directorio_juego d;
    // "" leaves DISPLAY unset; the other names a server that is not there.
    for (std::string pantalla : {"", ":9876"}) {
        auto r = ejecuta({d.exe(), "-r"}, pantalla, d.ruta);
        EXPECT_EQ(r.senal, 0) << pantalla;
        EXPECT_EQ(r.estado, 11) << pantalla;
        EXPECT_EQ(
            r.errores.rfind("inicializa_programa: no se pudo iniciar la libreria Allegro: ", 0), 0u)
            << r.errores;
        EXPECT_GT(r.errores.size(), 70u) << "the cause is missing: " << r.errores;
        EXPECT_EQ(r.salida, "");
        EXPECT_FALSE(existe_fichero(d.fichero("quimbelo.rec")));
    }
}

// The help in a terminal, or with no display to show it on, is printed on standard output
// and opens nothing: the stand-in xmessage on PATH (used for every text when present)
// is never started, and no file is written. The version asked for is its line alone.
TEST(Procesos, AyudaYVersionEnUnTerminalOSinPantalla)
{
    servidor_x x;
    ASSERT_FALSE(x.display.empty());
    struct caso {
        const char *nombre;
        std::vector<std::string> opciones;
        bool terminal;
        std::string pantalla; // "" leaves DISPLAY unset
        bool ayuda;
    } casos[] = {
        {"-h sin DISPLAY", {"-h"}, false, "", true},
        {"--help sin servidor", {"--help"}, false, ":9876", true},
        {"--HELP en un terminal", {"--HELP"}, true, x.display, true},
        {"-l NULL -h en un terminal", {"-l", "NULL", "-h"}, true, x.display, true},
        {"--version en un terminal", {"--version"}, true, x.display, false},
        {"--Version sin terminal", {"--Version"}, false, x.display, false},
        {"--version sin DISPLAY", {"--version"}, false, "", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        directorio_juego d;
        const std::string programas = d.ruta + "/.sin-programas", marca = d.fichero("xmessage");
        fs::create_directories(programas);
        escribe_fichero(programas + "/xmessage", "#!/bin/sh\necho \"$@\" >> '" + marca + "'\n");
        fs::permissions(programas + "/xmessage", fs::perms::owner_all);
        std::vector<std::string> args{d.exe()};
        args.insert(args.end(), c.opciones.begin(), c.opciones.end());
        if (c.terminal) {
            // script gives the game a pseudo-terminal as standard output.
            std::string orden = "exec";
            for (const auto &a : args)
                orden += " '" + a + "'";
            args = {"/usr/bin/script", "-qec", orden, "/dev/null"};
        }
        auto r = ejecuta(args, c.pantalla, d.ruta);
        EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
        std::string salida;
        for (char ch : r.salida)
            if (ch != '\r') // the terminal's line ends
                salida += ch;
        if (c.ayuda)
            espera_ayuda_al_final(salida);
        else
            EXPECT_EQ(salida, TITULO + "\n");
        EXPECT_EQ(salida.rfind(TITULO, 0), 0u) << salida;
        EXPECT_EQ(r.errores, "");
        EXPECT_FALSE(existe_fichero(marca)) << lee_fichero(marca);
        EXPECT_FALSE(existe_fichero(d.fichero("quimbelo.rec")));
        EXPECT_FALSE(existe_fichero(d.fichero("quimbelo.cfg")));
    }
}

// A command line refused in a terminal says so there, as the help does: each message on
// standard error, the status naming the fault, and no message box (the stand-in
// xmessage on PATH is never started), which would wait for a click a SIGTERM does not
// give. Started from a desktop (no terminal) the messages stay in their boxes, one box a
// message: nothing of a log that never started, and no empty box after them.
TEST(Procesos, LineaRechazadaEnUnTerminalVaAErroresYDesdeElEscritorioASusCuadros)
{
    servidor_x x;
    ASSERT_FALSE(x.display.empty());
    const std::string sin_nombre_log =
        "decodifica_linea_de_comandos: tienes que especificar un fichero de logging";
    const std::string sin_nombre_repeticion =
        "decodifica_linea_de_comandos: tienes que especificar un fichero de repeticion";
    struct caso {
        std::vector<std::string> opciones;
        bool terminal;
        int estado;
        std::vector<std::string> mensajes;
    } casos[] = {
        {{"-l"}, true, ESTADO_LOG_SIN_NOMBRE, {sin_nombre_log}},
        {{"-r", "--repeticion"}, true, ESTADO_REPETICION_SIN_NOMBRE, {sin_nombre_repeticion}},
        {{"-l"}, false, ESTADO_LOG_SIN_NOMBRE, {sin_nombre_log}},
        {{"-l", "uno.log", "-l", "dos.log"},
         false,
         ESTADO_LOG_EN_USO,
         {"comprueba_validez_fichero_log: no se puede usar dos.log",
          "comprueba_validez_fichero_log: {uno} ya esta siendo usado"}},
    };
    for (const auto &c : casos) {
        directorio_juego d;
        std::vector<std::string> args{d.exe()};
        args.insert(args.end(), c.opciones.begin(), c.opciones.end());
        SCOPED_TRACE(args.back() + (c.terminal ? " en un terminal" : " desde el escritorio"));
        const std::string programas = d.ruta + "/.sin-programas", marca = d.fichero("xmessage");
        fs::create_directories(programas);
        // One line a box, what the box would show.
        escribe_fichero(programas + "/xmessage",
                        "#!/bin/sh\nfor a; do t=$a; done\nprintf '%s|' \"$t\" >> '" + marca +
                            "'\necho >> '" + marca + "'\n");
        fs::permissions(programas + "/xmessage", fs::perms::owner_all);
        if (c.terminal) {
            // script gives the game a pseudo-terminal as standard output; its standard
            // error goes to a file, to be told from what the terminal shows.
            std::string orden = "exec";
            for (const auto &a : args)
                orden += " '" + a + "'";
            args = {"/usr/bin/script", "-qec", orden + " 2>'" + d.fichero("errores") + "'",
                    "/dev/null"};
        }
        auto r = ejecuta(args, x.display, d.ruta, 20);
        ASSERT_TRUE(r.a_tiempo);
        EXPECT_EQ(r.estado, c.estado) << r.salida << r.errores;
        std::string esperado;
        for (std::string m : c.mensajes) {
            if (size_t i = m.find("{uno}"); i != std::string::npos)
                m.replace(i, 5, d.fichero("uno.log"));
            esperado += c.terminal ? m + "\n" : "\n" + m + "\n|\n";
        }
        if (c.terminal) {
            EXPECT_EQ(lee_fichero(d.fichero("errores")), esperado);
            EXPECT_EQ(r.salida, "");
            EXPECT_FALSE(existe_fichero(marca)) << lee_fichero(marca);
        } else {
            EXPECT_EQ(lee_fichero(marca), esperado);
        }
        EXPECT_FALSE(existe_fichero(d.fichero("quimbelo.rec")));
    }
}

TEST(Procesos, FicheroDeLogDeUnaEjecucion)
{
    servidor_x x;
    directorio_juego d;
    escribe_fichero(d.fichero("partida.log"), "anterior\n");
    auto r = ejecuta({d.exe(), "-h", "-l", "partida.log"}, x.display, d.ruta);
    ASSERT_EQ(r.estado, 0) << r.salida;

    auto l = lineas_de(lee_fichero(d.fichero("partida.log")));
    ASSERT_EQ(l.size(), 10u) << lee_fichero(d.fichero("partida.log"));
    const std::regex fecha("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}");
    EXPECT_EQ(l[0], "anterior"); // appended, never truncated
    EXPECT_EQ(l[1], " ");
    ASSERT_EQ(l[2].rfind("Comenzando logging. Fecha actual: ", 0), 0u);
    EXPECT_TRUE(std::regex_match(l[2].substr(34), fecha)) << l[2];
    EXPECT_EQ(l[3], TITULO);
    EXPECT_TRUE(std::regex_match(l[4], std::regex("Compilado con Allegro 4\\.[^\n]*\\."))) << l[4];
    EXPECT_EQ(l[5].rfind("Maquina ", 0), 0u);
    EXPECT_EQ(l[6].rfind("CPU", 0), 0u);
    EXPECT_EQ(l[7], "SO: Linux");
    EXPECT_EQ(l[8], "-----");
    ASSERT_EQ(l[9].rfind("finaliza_logging: Cerrando. Fecha ", 0), 0u);
    EXPECT_TRUE(std::regex_match(l[9].substr(34), fecha)) << l[9];
}

TEST(Procesos, FicheroDeLogRecordadoYDesactivadoConNull)
{
    servidor_x x;
    directorio_juego d;
    const std::string log = d.fichero("registro.log");
    auto secciones = [&] {
        std::string t = lee_fichero(log);
        size_t n = 0;
        for (size_t p = t.find("Comenzando logging."); p != std::string::npos;
             p = t.find("Comenzando logging.", p + 1))
            n++;
        return n;
    };
    auto corre = [&](std::vector<std::string> opciones) {
        opciones.insert(opciones.begin(), d.exe());
        auto r = ejecuta(opciones, x.display, d.ruta);
        EXPECT_EQ(r.estado, 0) << r.salida;
    };

    corre({"-h", "-l", "registro.log"});
    EXPECT_EQ(secciones(), 1u);
    EXPECT_NE(lee_fichero(d.fichero("quimbelo.cfg")).find("fichero_log = " + log),
              std::string::npos);
    corre({"-h"}); // the configured file is used again
    EXPECT_EQ(secciones(), 2u);
    corre({"-h", "-l", "nUlL"});
    EXPECT_EQ(secciones(), 2u);
    EXPECT_NE(lee_fichero(d.fichero("quimbelo.cfg")).find("fichero_log = NULL"), std::string::npos);
    corre({"-h"}); // and stays off
    EXPECT_EQ(secciones(), 2u);
}

// ---- Runs started by hand: a chosen argument list and PATH -------------------------------

// Runs `programa` with exactly `argv` and PATH, in `cwd`.
resultado_proceso ejecuta_con(const std::string &programa, const std::vector<std::string> &argv,
                              const std::string &path, const std::string &display,
                              const std::string &cwd)
{
    std::string salida = cwd + "/.salida-a-mano";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        int fo = open(salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fo, 1);
        dup2(fo, 2);
        std::vector<char *> args;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        std::string env_path = "PATH=" + path, env_display = "DISPLAY=" + display;
        char *env[] = {env_path.data(), env_display.data(), nullptr};
        execve(programa.c_str(), args.data(), env);
        _exit(127);
    }
    resultado_proceso r;
    int st = 0;
    waitpid(pid, &st, 0);
    r.estado = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.senal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    r.salida = lee_fichero(salida);
    unlink(salida.c_str());
    return r;
}

TEST(Procesos, EncuentraSusFicherosJuntoAlEjecutable)
{
    servidor_x x;
    directorio_juego d;
    directorio_juego otro; // the current directory, elsewhere
    std::string relativa = fs::relative(d.exe(), otro.ruta).string();
    // A link elsewhere, as a system-wide install puts one on PATH.
    const std::string enlaces = otro.ruta + "/bin";
    fs::create_directory(enlaces);
    fs::create_symlink(d.exe(), enlaces + "/quimbelo");
    struct caso {
        const char *nombre;
        std::string programa;
        std::vector<std::string> argv;
        std::string path;
    };
    const std::vector<caso> casos = {
        {"through PATH", d.exe(), {"quimbelo", "-h"}, d.ruta},
        {"relative path", d.exe(), {relativa, "-h"}, d.ruta},
        {"a link on PATH", enlaces + "/quimbelo", {"quimbelo", "-h"}, enlaces},
        {"a link by its path", enlaces + "/quimbelo", {enlaces + "/quimbelo", "-h"}, "/nada"},
    };
    for (const auto &c : casos) {
        fs::remove(d.fichero("quimbelo.rec"));
        auto r = ejecuta_con(c.programa, c.argv, c.path, x.display, otro.ruta);
        EXPECT_EQ(r.estado, 0) << c.nombre << r.salida;
        EXPECT_TRUE(existe_fichero(d.fichero("quimbelo.rec"))) << c.nombre;
        EXPECT_FALSE(existe_fichero(otro.fichero("quimbelo.rec"))) << c.nombre;
        EXPECT_FALSE(existe_fichero(enlaces + "/quimbelo.rec")) << c.nombre;
    }
}

// A current folder whose path does not fit the game's buffers: a relative start and a
// relative log name are refused, and nothing is read or written from "/" instead.
TEST(Procesos, CarpetaActualLargaNoLlevaLosFicherosAOtraParte)
{
    servidor_x x;
    directorio_juego d;
    std::string larga = d.ruta;
    while (larga.size() < 1100)
        larga += "/" + std::string(200, 'l');
    fs::create_directories(larga);
    fs::copy_file(d.exe(), larga + "/quimbelo");
    const std::vector<std::string> en_la_raiz = {"/quimbelo.cfg", "/quimbelo.rec", "/rel.log"};
    std::vector<bool> habia;
    for (const auto &f : en_la_raiz)
        habia.push_back(fs::exists(f));
    struct caso {
        const char *nombre;
        std::string programa;
        std::vector<std::string> argv;
        int estado;
        std::string salida;
    };
    const std::vector<caso> casos = {
        {"a relative start", larga + "/quimbelo", {"./quimbelo", "-h"}, 4,
         "\ndecodifica_linea_de_comandos: la ruta del programa no cabe en 1024 bytes: /"},
        {"a relative log name", d.exe(), {d.exe(), "-l", "rel.log", "-h"}, 3,
         mostrado("comprueba_validez_fichero_log: No se puede usar rel.log como fichero de "
                  "logging.")},
        {"an absolute start needs no current folder", d.exe(), {d.exe(), "-h"}, 0, TITULO},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        auto r = ejecuta_con(c.programa, c.argv, "/nada", x.display, larga);
        EXPECT_EQ(r.estado, c.estado) << r.salida;
        EXPECT_EQ(r.salida.rfind(c.salida, 0), 0u) << r.salida;
    }
    EXPECT_TRUE(existe_fichero(d.fichero("quimbelo.rec")));
    for (const auto &e : fs::directory_iterator(larga))
        EXPECT_EQ(e.path().filename(), "quimbelo");
    for (size_t i = 0; i < en_la_raiz.size(); i++)
        EXPECT_EQ(fs::exists(en_la_raiz[i]), habia[i]) << en_la_raiz[i];
}

TEST(Procesos, EjecutableConRutaQueNoCabeTerminaConEstado4)
{
    servidor_x x;
    directorio_juego d;
    // The executable's own path fits, but its records path would be cut.
    std::string hondo = d.ruta;
    while (hondo.size() < 1000)
        hondo += "/" + std::string(200, 'd');
    hondo.resize(1013);
    fs::create_directories(hondo);
    const std::string exe = hondo + "/quimbelo";
    fs::copy_file(d.exe(), exe);
    auto r = ejecuta({exe, "-h"}, x.display, d.ruta);
    EXPECT_EQ(r.estado, 4);
    EXPECT_EQ(r.salida.rfind("\ndecodifica_linea_de_comandos: la ruta del programa no cabe en 1024 "
                             "bytes: /",
                             0),
              0u)
        << r.salida;
    EXPECT_EQ(r.salida.find(SIN_LOG), std::string::npos);
    for (const auto &e : fs::directory_iterator(hondo))
        EXPECT_EQ(e.path().filename(), "quimbelo");
}

// ---- Error-queue overflow ------------------------------------------------------------------

// Nine log files that are FIFOs: each is refused at once with a message (none is
// opened, so nothing waits for a reader), and the ninth message ends the program
// through the overflow.
TEST(Procesos, DesbordeDeLaColaTerminaConEstado10)
{
    servidor_x x;
    directorio_juego d;
    std::vector<std::string> args = {d.exe(), "-h"};
    std::string esperado;
    for (int i = 1; i <= 9; i++) {
        const std::string log = d.fichero("registro" + std::to_string(i) + ".log");
        ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
        args.insert(args.end(), {"-l", log});
        esperado += mostrado("comprueba_validez_fichero_log: No se puede usar " + log +
                             " como fichero de logging: no es un fichero regular.");
    }
    auto r = ejecuta(args, x.display, d.ruta);

    EXPECT_EQ(r.estado, 10);
    esperado += "\n" + mostrado("eprintf: Desborde, 9 mensajes pendientes en la cola de errores.");
    // The nested shutdown still ends with the help of a help run.
    EXPECT_EQ(r.salida.rfind(esperado, 0), 0u) << r.salida;
    espera_ayuda_al_final(r.salida);
}

} // namespace
