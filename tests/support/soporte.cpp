// soporte.cpp -- shared test tools: the library without a display, the common
// fixture, and running the real game in a private X server.
#include "soporte.h"

#include "diagnostico.h"
#include "pantalla.h"
#include "log_interno.h"
#include "programa.h"

#include <allegro.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

#ifndef QUIMBELO_EXE
#error "QUIMBELO_EXE must name the built executable"
#endif

// ---- Library without a display -----------------------------------------------------------

static PALETTE paleta_prueba;

// A static flag makes repeated calls cheap, so the fixture, the simulated keyboard and the image
// helpers each call this themselves and need no agreed order between them.
void asegura_allegro()
{
    static bool instalada = false;
    if (instalada)
        return;
    // A failure here aborts the whole test program, since callers get no result to check and
    // nothing that uses the library could go on.
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        fprintf(stderr, "asegura_allegro: %s\n", allegro_error);
        abort();
    }
    set_color_depth(8);
    // As the game sets it: file names are UTF-8 bytes in every locale.
    set_filename_encoding(U_UTF8);
    generate_332_palette(paleta_prueba);
    // This has to follow the generator, which fills the whole table and would overwrite entry 0.
    paleta_prueba[0].r = paleta_prueba[0].g = paleta_prueba[0].b = 0;
    // makecol8 searches the library's current palette, while color_en_pantalla reads components
    // from paleta_prueba. Both must hold the same table for an index found in one to mean the same
    // colour in the other.
    set_palette(paleta_prueba);
    instalada = true;
}

// ---- Simulated keyboard -----------------------------------------------------------------

namespace {
// The keyboard's state lives outside teclado_simulado because the two functions handed to
// simula_teclado take no object. Two simulated keyboards alive at once would therefore share
// buffer and clock, and destroying either would end the simulation for both.
std::deque<int> entradas_simuladas;
std::chrono::steady_clock::time_point reloj_teclado;
std::chrono::milliseconds paso_por_lectura{0};

// Returns at once with 0 when the buffer is empty, so an entry of 0 put in by a test could not be
// told from no entry.
int siguiente_entrada_simulada()
{
    if (entradas_simuladas.empty())
        return 0;
    int k = entradas_simuladas.front();
    entradas_simuladas.pop_front();
    return k;
}

// Gives the time before the step and then moves the clock. With a step of 10 ms, three readings
// from the start give 0, 10 and 20 ms, and ms_pasados() then says 30.
std::chrono::steady_clock::time_point hora_simulada()
{
    auto leida = reloj_teclado;
    reloj_teclado += paso_por_lectura;
    return leida;
}
} // namespace

// The state is reset before simula_teclado installs the functions, so their first call already
// sees an empty buffer and the starting clock. The presses are forgotten last, with the simulation
// in place.
teclado_simulado::teclado_simulado()
{
    asegura_allegro();
    entradas_simuladas.clear();
    // Far from the clock's start, so that "long ago" is still a time.
    reloj_teclado = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    paso_por_lectura = std::chrono::milliseconds(0);
    // The key array is a global of the library, so a key left held by earlier code would otherwise
    // still count as held here.
    for (int k = 0; k < KEY_MAX; k++)
        key[k] = 0;
    simula_teclado(siguiente_entrada_simulada, hora_simulada);
    olvida_pulsaciones();
}

// Undoes the constructor in reverse: keys and buffer are emptied and the presses forgotten while
// the simulated functions are still installed, and only then are they withdrawn.
teclado_simulado::~teclado_simulado()
{
    for (int k = 0; k < KEY_MAX; k++)
        key[k] = 0;
    entradas_simuladas.clear();
    olvida_pulsaciones();
    simula_teclado(nullptr, nullptr);
}

void teclado_simulado::entra(int scancode)
{
    entradas_simuladas.push_back(scancode);
}

void teclado_simulado::sostiene(int scancode, bool abajo)
{
    key[scancode] = abajo ? 1 : 0;
}

void teclado_simulado::avanza_ms(int ms)
{
    reloj_teclado += std::chrono::milliseconds(ms);
}

void teclado_simulado::avanza_al_leer(int ms)
{
    paso_por_lectura = std::chrono::milliseconds(ms);
}

// Counts avanza_ms and the steps added by readings alike: avanza_ms(200) and one reading after
// avanza_al_leer(5) make 205. The one-hour start repeats the constructor's and must change
// together with it.
int teclado_simulado::ms_pasados() const
{
    auto inicio = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    return int(
        std::chrono::duration_cast<std::chrono::milliseconds>(reloj_teclado - inicio).count());
}

static std::string crea_directorio_temporal()
{
    // mkdtemp writes the final name over the six X's, so this must be a writable array and not a
    // pointer to a literal. Whoever receives the path has to remove the folder.
    char plantilla[] = "/tmp/quimbelo-prueba-XXXXXX";
    char *d = mkdtemp(plantilla);
    if (!d) {
        perror("mkdtemp");
        abort();
    }
    return d;
}

void PruebaQuimbelo::SetUp()
{
    asegura_allegro();
    dir = crea_directorio_temporal();
    // The log is global and may still be open from code that ran before this test. It is closed
    // before its file name is forgotten and before the error queue is emptied.
    if (log_activo())
        finaliza_logging();
    olvida_fichero_log();
    set_config_file((dir + "/quimbelo.cfg").c_str());
    inicializa_cola_errores();
}

void PruebaQuimbelo::TearDown()
{
    if (log_activo())
        finaliza_logging();
    olvida_fichero_log();
    // Writes what is pending into the test's folder, and never reads a file the test
    // left there (some would hang the library's reader).
    set_config_data("", 0);
    inicializa_cola_errores();
    // With an error_code, remove_all reports trouble there instead of throwing, so a folder that
    // cannot be removed does not fail the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

std::vector<std::string> mensajes_cola()
{
    std::vector<std::string> v;
    // Both limits are needed to stay inside the array: the counter alone would lead past its end
    // if it ever stood above MAX_MENSAJES.
    for (int i = 0; i < num_mensajes && i < MAX_MENSAJES; i++)
        v.emplace_back(cola_errores[i]);
    return v;
}

std::vector<std::string> lineas_log()
{
    std::vector<std::string> v;
    if (!log_inicio)
        return v;
    // The first node carries no line and is skipped. The walk ends at a null link or at a node
    // without text, whichever comes first.
    for (mensaje_log *m = log_inicio->siguiente; m && m->texto; m = m->siguiente)
        v.emplace_back(m->texto);
    return v;
}

// A file that is missing or cannot be opened gives an empty string, the same as an empty file; use
// existe_fichero where the difference matters.
std::string lee_fichero(const std::string &ruta)
{
    std::ifstream f(ruta, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Replaces earlier contents. The stream closes on return, so a program started afterwards finds
// the text written. Missing folders are not created.
void escribe_fichero(const std::string &ruta, const std::string &contenido)
{
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f << contenido;
}

bool existe_fichero(const std::string &ruta)
{
    return fs::exists(ruta);
}

// A final newline adds no empty line, but empty lines inside the text are kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> lineas_de(const std::string &texto)
{
    std::vector<std::string> v;
    std::istringstream s(texto);
    for (std::string l; std::getline(s, l);)
        v.push_back(l);
    return v;
}

// A null list gives no zones, and so does a list holding just its sentinel, which is skipped.
std::vector<zona> zonas_de(const zona_borrado *lista)
{
    std::vector<zona> v;
    for (const zona_borrado *z = lista ? lista->siguiente : nullptr; z; z = z->siguiente)
        v.push_back({z->x, z->y, z->ancho, z->alto});
    return v;
}

const std::string INICIO_PARTIDA = "bucle_juego: inicializando datos partida";
const std::string FIN_PARTIDA = "bucle_juego: se salio del bucle de juego. Puntos: ";
const std::string NIVEL_CARGADO = "carga_mapa_ladrillos: mapa obtenido correctamente.";
const std::string ESCAPE_EN_LOG = "recoge_entrada_usuario: el usuario pulso la tecla de escape";

// The opening line must match whole, while the end line matches by its beginning because the score
// follows it. A game without an end line gives everything up to the end of the log, and a log
// without an opening line gives nothing.
std::vector<std::string> lineas_partida(const std::string &log)
{
    std::vector<std::string> r;
    bool dentro = false;
    for (const auto &l : lineas_de(log)) {
        dentro = dentro || l == INICIO_PARTIDA;
        if (!dentro)
            continue;
        r.push_back(l);
        if (l.rfind(FIN_PARTIDA, 0) == 0)
            break;
    }
    return r;
}

void espera_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The condition is tested before any wait, so even a limit of 0 tests it. The last test catches a
// change during the final sleep. Time spent inside the condition is not cut short, so a slow one
// can overrun the limit.
bool espera_hasta(const std::function<bool()> &condicion, double plazo)
{
    auto limite = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(static_cast<long>(plazo * 1000));
    do {
        if (condicion())
            return true;
        espera_ms(50);
    } while (std::chrono::steady_clock::now() < limite);
    return condicion();
}

std::string salida_de(const std::string &orden, int *estado)
{
    std::string r;
    // Set before popen, so the caller also reads -1 when the command could not be started.
    if (estado)
        *estado = -1;
    FILE *f = popen(orden.c_str(), "r");
    if (!f)
        return r;
    char buf[4096];
    size_t n;
    // Reading to the end before pclose matters: a command with more output than the pipe holds
    // would otherwise block, or be cut off, while this side waited for it.
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        r.append(buf, n);
    int st = pclose(f);
    if (estado)
        *estado = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// ---- Prepared files ---------------------------------------------------------------------------

void guarda_imagen(const std::string &ruta, int ancho, int alto,
                   const std::function<void(BITMAP *)> &dibuja, int bits)
{
    asegura_allegro();
    BITMAP *b = create_bitmap_ex(bits, ancho, alto);
    // A fatal assertion leaves only this helper; the calling test goes on unless it checks for the
    // failure itself.
    ASSERT_NE(b, nullptr);
    clear_to_color(b, 0);
    dibuja(b);
    // A fresh table, without the black entry 0 that asegura_allegro puts in its own. For 8-bit
    // images the pixel values saved are indexes into it.
    PALETTE pal;
    generate_332_palette(pal);
    EXPECT_EQ(save_bitmap(ruta.c_str(), b, pal), 0) << ruta;
    destroy_bitmap(b);
}

// Keys count from 1 and the array from 0, so puntos[0] becomes "score1" with the name "Jugador 1".
// The scores are written in the order given, without sorting.
void guarda_records(const std::string &ruta, const std::array<int, 8> &puntos)
{
    std::string s = "[hiscore]\n";
    for (int n = 1; n <= 8; n++)
        s += "score" + std::to_string(n) + " = " + std::to_string(puntos[n - 1]) + "\nname" +
             std::to_string(n) + " = Jugador " + std::to_string(n) + "\n";
    escribe_fichero(ruta, s);
}

const std::array<color_real, 16> COLORES_REALES = {{
    {0, 0, 0, "black"},          {0, 0, 170, "dark blue"},     {0, 170, 0, "dark green"},
    {0, 170, 170, "dark cyan"},  {255, 255, 0, "yellow"},      {255, 0, 0, "red"},
    {0, 255, 0, "green"},        {76, 191, 255, "sky blue"},   {255, 102, 255, "pink"},
    {0, 0, 191, "blue"},         {255, 178, 128, "peach"},     {191, 128, 73, "brown"},
    {128, 128, 128, "grey"},     {191, 191, 191, "light grey"}, {255, 128, 25, "orange"},
    {255, 153, 153, "salmon"},
}};

std::string config_tamano(int ancho, int alto)
{
    return "[Proyecto_Quimbelo]\nancho_pantalla = " + std::to_string(ancho) +
           "\nalto_pantalla = " + std::to_string(alto) + "\n";
}

// ---- Game directory -------------------------------------------------------------------------

directorio_juego::directorio_juego(bool con_niveles)
{
    ruta = crea_directorio_temporal();
    // copy_file carries the permissions over, which keeps the copy executable. It throws on
    // failure, so a test never goes on with an incomplete folder.
    fs::copy_file(QUIMBELO_EXE, exe());
#ifdef QUIMBELO_NIVELES
    if (con_niveles)
        fs::copy(QUIMBELO_NIVELES, ruta + "/levels", fs::copy_options::recursive);
#else
    (void)con_niveles;
#endif
}

directorio_juego::~directorio_juego()
{
    // Any value of the variable keeps the folder for inspection, even an empty one, since only its
    // presence is tested.
    if (getenv("QUIMBELO_CONSERVA_PRUEBAS"))
        return;
    std::error_code ec;
    fs::remove_all(ruta, ec);
}

// ---- Private X server --------------------------------------------------------------------------

servidor_x::servidor_x(int ancho, int alto, int profundidad)
{
    // Xvfb picks a free display number itself and writes it with a newline to the descriptor named
    // by -displayfd. The child inherits the pipe's write end across exec, so passing its number as
    // text is enough.
    int tubo[2];
    if (pipe(tubo) != 0)
        abort();
    std::string pantalla = std::to_string(ancho) + "x" + std::to_string(alto) + "x" +
                           std::to_string(profundidad);
    pid_ = fork();
    if (pid_ == 0) {
        close(tubo[0]);
        int nulo = open("/dev/null", O_RDWR);
        dup2(nulo, 1);
        dup2(nulo, 2);
        std::string fd = std::to_string(tubo[1]);
        // Tests connect through many short-lived commands; -noreset keeps the server from
        // resetting itself whenever the last client leaves.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", pantalla.c_str(),
               "-nolisten", "tcp", "-noreset", (char *)nullptr);
        // _exit skips the exit handlers and buffered output copied from the test program, which
        // belong to the parent alone.
        _exit(127);
    }
    // The parent must drop its own write end; otherwise the read below would never see the end of
    // the pipe, and would hang if Xvfb failed to start.
    close(tubo[1]);
    std::string numero;
    char c;
    // This blocking read is also the wait for the server to be ready. "99\n" gives display ":99",
    // while an end of pipe with nothing read leaves display empty, which JuegoEnVentana::SetUp
    // checks.
    while (read(tubo[0], &c, 1) == 1 && c != '\n')
        numero += c;
    close(tubo[0]);
    if (numero.empty()) {
        ADD_FAILURE() << "Xvfb did not start";
        return;
    }
    display = ":" + numero;
}

void servidor_x::mata()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        // The process has been reaped and its number may be reused, so the destructor must not
        // signal it again.
        pid_ = -1;
    }
}

servidor_x::~servidor_x()
{
    // The test also covers a failed fork, which leaves -1: kill with -1 would signal every process
    // the user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

// ---- Processes
// ------------------------------------------------------------------------------------

proceso::proceso(const std::vector<std::string> &args, const std::string &display,
                 const std::string &cwd)
{
    // Process id and a random number keep apart the output of several processes run in one folder.
    // Files rather than pipes let the child write any amount while nobody reads.
    fich_salida_ = cwd + "/.salida-" + std::to_string(getpid()) + "-" + std::to_string(rand());
    fich_errores_ = fich_salida_ + ".err";
    // An empty folder as PATH: no xmessage, so allegro_message prints to stdout.
    std::string sin_programas = cwd + "/.sin-programas";
    fs::create_directories(sin_programas);
    pid_ = fork();
    if (pid_ == 0) {
        // 126 means the folder could not be entered and 127, below, that the program could not be
        // executed; both reach the test as resultado_proceso::estado.
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        int fo = open(fich_salida_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int fe = open(fich_errores_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int fi = open("/dev/null", O_RDONLY);
        dup2(fi, 0);
        dup2(fo, 1);
        dup2(fe, 2);
        setenv("PATH", sin_programas.c_str(), 1);
        // An empty display removes the variable, so the program cannot open a window in the
        // session the tests are run from.
        if (display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", display.c_str(), 1);
        std::vector<char *> argv;
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        // execv searches no PATH, so args[0] must be a path to the program, and a relative one is
        // resolved from cwd.
        execv(argv[0], argv.data());
        _exit(127);
    }
}

proceso::~proceso()
{
    // A process still running is killed by a wait of 0 seconds, which also reaps it, before its
    // output files are removed.
    if (!terminado_)
        espera(0);
    unlink(fich_salida_.c_str());
    unlink(fich_errores_.c_str());
}

// Also collects the exit status. A child can be reaped just once, so terminado_ guards against a
// second waitpid, and the result stays in res_ for espera.
bool proceso::vivo()
{
    if (terminado_)
        return false;
    int st;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == 0)
        return true;
    terminado_ = true;
    if (WIFEXITED(st))
        res_.estado = WEXITSTATUS(st);
    else if (WIFSIGNALED(st))
        res_.senal = WTERMSIG(st);
    return false;
}

resultado_proceso proceso::espera(double plazo)
{
    auto limite = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(static_cast<long>(plazo * 1000));
    while (vivo()) {
        if (std::chrono::steady_clock::now() >= limite) {
            kill(pid_, SIGKILL);
            int st;
            waitpid(pid_, &st, 0);
            terminado_ = true;
            res_.a_tiempo = false;
            res_.senal = SIGKILL;
            break;
        }
        espera_ms(20);
    }
    // Read after the process has ended, by itself or killed, so output written before a timeout is
    // returned too.
    res_.salida = lee_fichero(fich_salida_);
    res_.errores = lee_fichero(fich_errores_);
    return res_;
}

resultado_proceso ejecuta(const std::vector<std::string> &args, const std::string &display,
                          const std::string &cwd, double plazo)
{
    proceso p(args, display, cwd);
    return p.espera(plazo);
}

void JuegoEnVentana::SetUp()
{
    // A fatal failure in SetUp makes the framework skip the test body. Members are destroyed in
    // reverse order, so the game ends before its folder and its server go.
    ASSERT_FALSE(x.display.empty());
    escribe_fichero(d.fichero("quimbelo.cfg"), config_tamano(ancho_, alto_));
}

// ---- Window, keys and screenshots
// ---------------------------------------------------------------------

static std::string con_display(const std::string &display)
{
    return "DISPLAY=" + display + " ";
}

// Looks at least once, so a limit of 0 makes a single search. When several visible windows match,
// the first one listed is taken.
std::string busca_ventana(const std::string &display, double plazo, const std::string &clase)
{
    auto limite = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(static_cast<long>(plazo * 1000));
    do {
        std::string s = salida_de(con_display(display) +
                                  "xdotool search --onlyvisible --class " + clase +
                                  " 2>/dev/null");
        std::istringstream lineas(s);
        std::string w;
        if (lineas >> w)
            return w;
        espera_ms(50);
    } while (std::chrono::steady_clock::now() < limite);
    return "";
}

static void xdotool(const std::string &display, const std::string &args)
{
    std::string orden = con_display(display) + "xdotool " + args + " >/dev/null 2>&1";
    if (system(orden.c_str()) != 0) {
        // the window may just have closed; the test's own checks tell
    }
}

void baja_tecla(const std::string &display, const std::string &ventana, const std::string &tecla)
{
    // The key stays down in the server after xdotool ends, until suelta_tecla lets it go.
    xdotool(display, "windowfocus " + ventana + " keydown " + tecla);
}

void suelta_tecla(const std::string &display, const std::string &ventana, const std::string &tecla)
{
    xdotool(display, "windowfocus " + ventana + " keyup " + tecla);
    // When the key closed the window, windowfocus fails and the chain stops before the
    // keyup: the server would keep the key held for the next game started on it.
    xdotool(display, "keyup " + tecla);
}

void pulsa_tecla(const std::string &display, const std::string &ventana, const std::string &tecla,
                 int ms)
{
    baja_tecla(display, ventana, tecla);
    espera_ms(ms);
    suelta_tecla(display, ventana, tecla);
}

void escribe_teclas(const std::string &display, const std::string &ventana,
                    const std::string &texto)
{
    // The text travels to the shell between single quotes, so it must not contain one.
    xdotool(display, "windowfocus " + ventana + " type --delay 120 '" + texto + "'");
}

void teclea(const std::string &display, const std::string &ventana, const std::string &teclas)
{
    xdotool(display, "windowfocus " + ventana + " key --delay 60 " + teclas);
}

void toca_tecla(const std::string &display, const std::string &ventana, const std::string &tecla,
                int veces)
{
    std::string toques;
    for (int i = 0; i < veces; i++)
        toques += " keydown " + tecla + " keyup " + tecla;
    xdotool(display, "windowfocus " + ventana + toques);
}

void toca_en_serie(const std::string &display, const std::string &ventana,
                   const std::vector<toque> &toques)
{
    // The focus is set by a command of its own because the tapping tool is given no window, just
    // key and pause pairs such as "Left:30".
    xdotool(display, "windowfocus " + ventana);
    // Each tap's press and release in one write: xdotool sends them apart, and on a
    // loaded machine the gap it is scheduled out between them is a real hold.
    std::string orden = con_display(display) + QUIMBELO_TOCA_TECLAS;
    for (const toque &t : toques)
        orden += " " + t.tecla + ":" + std::to_string(t.pausa_ms);
    if (system((orden + " >/dev/null 2>&1").c_str()) != 0) {
        // the window may just have closed; the test's own checks tell
    }
}

void toca_a_la_vez(const std::string &display, const std::string &ventana,
                   const std::vector<std::string> &teclas)
{
    std::string orden = "windowfocus " + ventana;
    for (const auto &t : teclas)
        orden += " keydown " + t;
    for (const auto &t : teclas)
        orden += " keyup " + t;
    xdotool(display, orden);
}

bool pon_area_de_trabajo(const std::string &display, int x, int y, int ancho, int alto)
{
    return system((con_display(display) + QUIMBELO_PON_AREA + " " + std::to_string(x) + " " +
                   std::to_string(y) + " " + std::to_string(ancho) + " " + std::to_string(alto))
                      .c_str()) == 0;
}

bool pide_cierre_ventana(const std::string &display, const std::string &ventana)
{
    return system((con_display(display) + QUIMBELO_PIDE_CIERRE + " " + ventana).c_str()) == 0;
}

void mueve_raton(const std::string &display, const std::string &ventana, int x, int y)
{
    xdotool(display, "mousemove --window " + ventana + " " + std::to_string(x) + " " +
                         std::to_string(y));
}

void haz_clic(const std::string &display)
{
    xdotool(display, "mousedown 1");
    espera_ms(60);
    xdotool(display, "mouseup 1");
}

// The tool prints the count of visible pixels: "137" gives true, "0" false. The status is checked
// as well because a failed run leaves nothing to count.
bool puntero_visible(const std::string &display)
{
    int estado = -1;
    std::string visibles =
        salida_de(con_display(display) + QUIMBELO_PUNTERO_VISIBLE + " 2>/dev/null", &estado);
    return estado == 0 && std::atoi(visibles.c_str()) > 0;
}

uint32_t imagen::pixel(int x, int y) const
{
    // Real pixels go no higher than 0x00FFFFFF, so this value equals no colour. busca_texto relies
    // on that to reject text that would run past the image's edge.
    if (x < 0 || y < 0 || x >= ancho || y >= alto)
        return 0xFFFFFFFFu;
    // Rows follow each other without padding, three bytes per pixel: in an image 50 wide, (2, 1)
    // starts at byte (50 + 2) * 3 = 156.
    size_t i = (static_cast<size_t>(y) * ancho + x) * 3;
    return (uint32_t(rgb[i]) << 16) | (uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
}

bool imagen::guarda_png(const std::string &ruta) const
{
    std::string ppm = ruta + ".ppm";
    {
        // The inner block closes the stream, and so writes out its buffer, before convert reads
        // the file.
        std::ofstream f(ppm, std::ios::binary);
        f << "P6\n" << ancho << " " << alto << "\n255\n";
        f.write(reinterpret_cast<const char *>(rgb.data()), rgb.size());
    }
    int r = system(("convert '" + ppm + "' '" + ruta + "' 2>/dev/null").c_str());
    unlink(ppm.c_str());
    return r == 0;
}

imagen captura(const std::string &display, const std::string &ventana)
{
    imagen img;
    std::string destino = ventana.empty() ? "-root" : "-id " + ventana;
    // The DISPLAY prefix applies to xwd alone, the one command of the two that talks to the
    // server.
    std::string datos = salida_de(con_display(display) + "xwd -silent " + destino +
                                  " | convert xwd:- -depth 8 ppm:- 2>/dev/null");
    std::istringstream s(datos);
    std::string magia;
    int maximo = 0;
    s >> magia;
    // convert writes a "# ..." comment line into the PPM header.
    while (s >> std::ws && s.peek() == '#')
        s.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    s >> img.ancho >> img.alto >> maximo;
    // A failed capture yields no valid header and comes back as a 0 x 0 image, which callers can
    // tell by its width.
    if (magia != "P6" || maximo != 255)
        return imagen{};
    // Exactly one whitespace byte separates the header from the pixels. Skipping more would
    // swallow pixel bytes that happen to equal a space or a newline.
    s.get();
    img.rgb.resize(static_cast<size_t>(img.ancho) * img.alto * 3);
    s.read(reinterpret_cast<char *>(img.rgb.data()), img.rgb.size());
    return img;
}

// When no capture reaches the width, the last one is returned all the same, so the caller must
// check ancho.
imagen captura_de_ancho(const std::string &display, const std::string &ventana, int ancho)
{
    imagen img;
    for (int i = 0; i < 100 && img.ancho != ancho; i++) {
        img = captura(display, ventana);
        espera_ms(50);
    }
    return img;
}

uint32_t color_en_pantalla(int r, int g, int b)
{
    asegura_allegro();
    int i = makecol8(r, g, b);
    // The X11 driver widens the 6-bit palette components to 8 bits.
    auto ancho8 = [](int c) { return (c << 2) | (c >> 4); };
    // Repeating the top bits at the bottom spans the full range: 63 becomes 252 | 3 = 255, and 32
    // becomes 128 | 2 = 130.
    return (uint32_t(ancho8(paleta_prueba[i].r)) << 16) |
           (uint32_t(ancho8(paleta_prueba[i].g)) << 8) | uint32_t(ancho8(paleta_prueba[i].b));
}

// Draws the text off screen, lists the offsets of its inked pixels and tries them at each place in
// the rectangle. Only ink is compared, so the background may be anything. The rectangle limits the
// top-left corner, and the text may extend beyond it.
bool busca_texto(const imagen &img, const std::string &texto, uint32_t color, int x, int y,
                 int w, int h, int aumento)
{
    asegura_allegro();
    int tw = text_length(font, texto.c_str()), th = text_height(font);
    BITMAP *b = create_bitmap_ex(8, tw, th);
    if (!b)
        return false;
    clear_to_color(b, 0);
    textout_ex(b, font, texto.c_str(), 0, 0, 255, -1);
    std::vector<std::pair<int, int>> puntos;
    for (int j = 0; j < th; j++)
        for (int i = 0; i < tw; i++)
            if (getpixel(b, i, j) == 255)
                for (int dj = 0; dj < aumento; dj++)
                    for (int di = 0; di < aumento; di++)
                        puntos.emplace_back(aumento * i + di, aumento * j + dj);
    destroy_bitmap(b);
    for (int y0 = y; y0 < y + h; y0++)
        for (int x0 = x; x0 < x + w; x0++) {
            // Text without ink, such as spaces, is never found; without this test it would match
            // at the first place tried.
            bool igual = !puntos.empty();
            for (size_t k = 0; k < puntos.size() && igual; k++)
                igual = img.pixel(x0 + puntos[k].first, y0 + puntos[k].second) == color;
            if (igual)
                return true;
        }
    return false;
}

// Finds the dialog by its title, waits until it stands still, then proves with TAB that it reads
// keys. The limit applies to each of the first two waits separately, so 15 seconds may become 30
// before the key trials begin.
std::string espera_dialogo_de_modos(const std::string &display, double plazo)
{
    const uint32_t blanco = color_en_pantalla(255, 255, 255);
    std::string ventana;
    imagen inicial;
    bool visto = espera_hasta(
        [&] {
            // Searched anew at each try, because the window seen a moment ago may have been
            // replaced by another.
            ventana = busca_ventana(display, 0);
            if (ventana.empty())
                return false;
            inicial = captura(display, ventana);
            return busca_texto(inicial, "Modo gráfico", blanco, 0, 0, inicial.ancho, inicial.alto);
        },
        plazo);
    if (!visto)
        return "";
    auto igual = [&](const imagen &a, const imagen &b) {
        return a.ancho == b.ancho && a.alto == b.alto && a.rgb == b.rgb;
    };
    // Its drawing done: the same in two screenshots in a row.
    visto = espera_hasta(
        [&] {
            imagen img = captura(display, ventana);
            bool quieto = igual(img, inicial);
            // Each capture becomes the reference for the next, and the last one stays as the
            // picture of the starting focus for the key trials below.
            inicial = std::move(img);
            return quieto;
        },
        plazo);
    if (!visto) {
        ADD_FAILURE() << "the mode dialog never stood still";
        return "";
    }
    // It reads keys only once its first drawing is done, and the one that took the keys of a
    // refused mode may still show until the next is up: TAB seen moving the focus, and
    // shift+TAB until it is back where it started, show that the dialog reads them. The
    // focus goes round the dialog's objects, so it always comes back.
    auto como_al_principio = [&] { return igual(captura(display, ventana), inicial); };
    bool movido = false;
    // One TAB per try, with up to a second to show its effect, because a press sent before the
    // dialog reads keys may be lost.
    for (int intento = 0; intento < 10 && !movido; intento++) {
        toca_tecla(display, ventana, "Tab");
        movido = espera_hasta([&] { return !como_al_principio(); }, 1);
    }
    // If several TABs took effect late, one shift+TAB is not enough, so it is repeated until the
    // picture matches the start. The caller thus receives the dialog with its focus where it was.
    for (int intento = 0; intento < 20 && movido; intento++) {
        toca_tecla(display, ventana, "shift+Tab");
        if (espera_hasta(como_al_principio, 1))
            return ventana;
    }
    ADD_FAILURE() << "the mode dialog did not answer TAB";
    return "";
}

