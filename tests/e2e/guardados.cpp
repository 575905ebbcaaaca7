// guardados.cpp -- saves that something interrupts or refuses, through the real executable:
// a close request (a logout) in name entry, a copy stopped while it holds the lock, and a
// folder of recordings the player may not write.
#include "e2e.h"

#include "juego.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

const pantalla P320 = pantalla::de_tamano(320, 200);

// The name kept in a recording of repeticiones/, "" when it holds no game of this build.
std::string nombre_de_repeticion(const std::string &ruta)
{
    repeticion r;
    int version = 0;
    if (decodifica_repeticion(lee_fichero(ruta), &r, &version) != REPETICION_BIEN)
        return "";
    return r.nombre;
}

// Runs `accion` and, the moment a file whose name starts with `prefijo` is created in the
// folder, sends the signal to the process: the moment a save makes its temporary. False
// when no such file came within the time.
bool senal_al_crear(const std::string &carpeta, const std::string &prefijo, pid_t pid, int senal,
                    const std::function<void()> &accion, double segundos = 10)
{
    const int fd = inotify_init1(IN_CLOEXEC);
    if (fd < 0 || inotify_add_watch(fd, carpeta.c_str(), IN_CREATE) < 0)
        return false;
    std::thread hilo(accion);
    bool vista = false;
    const auto fin = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(segundos * 1000));
    alignas(inotify_event) char eventos[4096];
    while (!vista && std::chrono::steady_clock::now() < fin) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = read(fd, eventos, sizeof eventos);
        for (ssize_t i = 0; i < n && !vista;) {
            const auto *e = reinterpret_cast<const inotify_event *>(eventos + i);
            if (e->len && std::string(e->name).rfind(prefijo, 0) == 0) {
                kill(pid, senal);
                vista = true;
            }
            i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    hilo.join();
    close(fd);
    return vista;
}

bool hay_temporal(const std::string &carpeta, const std::string &prefijo)
{
    for (const auto &e : fs::directory_iterator(carpeta))
        if (e.path().filename().string().rfind(prefijo, 0) == 0)
            return true;
    return false;
}


// A logout (SIGTERM) while the name box is open: the record keeps the name typed so far,
// else the one it was offered, else "Sin nombre"; and its game stays with it, through the
// exit's clean-up and the next start.
TEST(GuardadoInterrumpido, CierreEnLaEntradaDeNombreConservaNombreYPartida)
{
    const struct {
        const char *caso;
        const char *primero;  // the name ENTER accepts for a first record, or none
        const char *teclas;   // typed in the last name entry before the close request
        bool borra;           // the offered name erased first
        const char *esperado; // the name of the record the close request ends
    } casos[] = {
        {"typed so far", nullptr, "An", false, "An"},
        {"nothing typed, first record", nullptr, "", false, "Sin nombre"},
        {"the offered name erased", "Bea", "", true, "Bea"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        directorio_juego d(true);
        escribe_fichero(d.fichero("quimbelo.cfg"), config_tamano(320, 200));
        guarda_records(d.fichero("quimbelo.rec"), {-1, -2, -3, -4, -5, -6, -7, -8});
        copia a;
        a.arranca(d);
        int fila = 0;
        if (c.primero) {
            a.juega_hasta_el_nombre(fila);
            ASSERT_TRUE(escribe_nombre(a.x.display, a.ventana, P320, fila, c.primero, c.primero));
            pulsa_tecla(a.x.display, a.ventana, "Return", 0);
            ASSERT_TRUE(a.espera_menu());
            fila++;
        }
        a.juega_hasta_el_nombre(fila);
        if (c.borra) {
            teclea(a.x.display, a.ventana, "BackSpace BackSpace BackSpace");
            // The cursor lit on the box's first cell: the name is empty.
            const int x = 320 / 2 - 56 + 9, y = 16 * fila + 200 / 2 - 68 + 13;
            ASSERT_TRUE(espera_hasta(
                [&] { return captura(a.x.display, a.ventana).pixel(x, y) == 0; }, 5));
        }
        if (c.teclas[0]) {
            ASSERT_TRUE(escribe_nombre(a.x.display, a.ventana, P320, fila, c.teclas, c.teclas));
        }
        kill(a.juego->pid(), SIGTERM);
        auto r = a.juego->espera(20);
        ASSERT_TRUE(r.a_tiempo);
        EXPECT_EQ(r.estado, 0) << r.salida;
        auto tabla = lee_records(d.fichero("quimbelo.rec"));
        EXPECT_EQ(tabla[fila], std::make_pair(0, std::string(c.esperado)));
        for (int i = 0; i <= fila; i++)
            EXPECT_EQ(nombre_de_repeticion(d.fichero("repeticiones/record" + std::to_string(i + 1) +
                                                     ".qrp")),
                      tabla[i].second)
                << "record" << i + 1 << ".qrp";
        // The next start keeps the game with its entry too.
        a.arranca(d);
        pulsa_tecla(a.x.display, a.ventana, "Escape");
        ASSERT_EQ(a.juego->espera(20).estado, 0);
        EXPECT_EQ(nombre_de_repeticion(d.fichero("repeticiones/record" + std::to_string(fila + 1) +
                                                 ".qrp")),
                  c.esperado);
    }
}

// Copy A is stopped (SIGSTOP) the moment its save of "Ana" makes its temporary, the lock
// held. Copy B names "Beto" meanwhile: it waits for the lock only briefly, saves, and
// leaves without the long waits. A, let go on, finds the file changed since it read it:
// it reads and merges again, and both records stay.
TEST(GuardadoInterrumpido, CopiaParadaConElCerrojoNoBorraElRecordDeOtra)
{
    constexpr int RONDAS = 4;
    bool parada_a_tiempo = false;
    for (int ronda = 0; ronda < RONDAS && !parada_a_tiempo; ronda++) {
        SCOPED_TRACE("round " + std::to_string(ronda));
        directorio_juego d(true);
        escribe_fichero(d.fichero("quimbelo.cfg"), config_tamano(320, 200));
        guarda_records(d.fichero("quimbelo.rec"), {-1, -2, -3, -4, -5, -6, -7, -8});
        copia a, b;
        a.arranca(d);
        b.arranca(d);
        a.juega_hasta_el_nombre(0);
        ASSERT_TRUE(escribe_nombre(a.x.display, a.ventana, P320, 0, "Ana", "Ana"));
        ASSERT_TRUE(senal_al_crear(d.ruta, "quimbelo.rec.nuevo-", a.juego->pid(), SIGSTOP,
                                   [&] { pulsa_tecla(a.x.display, a.ventana, "Return", 0); }));
        // A stop that came after the rename shows nothing: another round.
        parada_a_tiempo = hay_temporal(d.ruta, "quimbelo.rec.nuevo-");
        if (!parada_a_tiempo) {
            kill(a.juego->pid(), SIGCONT);
            continue;
        }
        b.juega_hasta_el_nombre(0);
        ASSERT_TRUE(escribe_nombre(b.x.display, b.ventana, P320, 0, "Beto", "Beto"));
        pulsa_tecla(b.x.display, b.ventana, "Return", 0);
        ASSERT_TRUE(b.espera_menu());
        EXPECT_EQ(lee_records(d.fichero("quimbelo.rec"))[0],
                  std::make_pair(0, std::string("Beto")));
        // Each of its two saves at exit (records, configuration) waits half a second at
        // most for the stopped copy: five seconds each before.
        const auto antes = std::chrono::steady_clock::now();
        pulsa_tecla(b.x.display, b.ventana, "Escape", 0);
        auto rb = b.juego->espera(20);
        const double segundos =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - antes).count();
        ASSERT_TRUE(rb.a_tiempo);
        EXPECT_EQ(rb.estado, 0) << rb.salida;
        // Ten seconds and more before; the bound leaves a loaded sanitizer run its time.
        EXPECT_LT(segundos, 7.0);

        kill(a.juego->pid(), SIGCONT);
        ASSERT_TRUE(a.espera_menu());
        pulsa_tecla(a.x.display, a.ventana, "Escape");
        auto ra = a.juego->espera(20);
        ASSERT_TRUE(ra.a_tiempo);
        EXPECT_EQ(ra.estado, 0) << ra.salida;
        auto tabla = lee_records(d.fichero("quimbelo.rec"));
        EXPECT_EQ(tabla[0].first, 0);
        EXPECT_EQ(tabla[1].first, 0);
        EXPECT_TRUE((tabla[0].second == "Ana" && tabla[1].second == "Beto") ||
                    (tabla[0].second == "Beto" && tabla[1].second == "Ana"))
            << tabla[0].second << ", " << tabla[1].second;
        EXPECT_EQ(tabla[2], std::make_pair(-1, std::string("Jugador 1")));
        EXPECT_FALSE(hay_temporal(d.ruta, "quimbelo.rec.nuevo-"));
    }
    EXPECT_TRUE(parada_a_tiempo) << "the stop never came before the rename";
}

// A repeticiones/ the player may not write (the game's folder is theirs, that folder root's),
// full of the table's games: a record named, and every recording that cannot move, and the
// game's own at every serve, is one message, never the ninth that ends the run; the games
// stay.
TEST(GuardadoInterrumpido, RepeticionesQueNoSePuedenGuardarSonUnMensaje)
{
    if (geteuid() != 0 || !fs::exists("/usr/sbin/runuser"))
        GTEST_SKIP() << "needs root and runuser to play as another user";
    directorio_juego d(true);
    escribe_fichero(d.fichero("quimbelo.cfg"), config_tamano(320, 200));
    guarda_records(d.fichero("quimbelo.rec"), {-1, -2, -3, -4, -5, -6, -7, -8});
    fs::create_directory(d.fichero("repeticiones"));
    for (int i = 0; i < 8; i++) {
        repeticion r;
        r.completa = true;
        r.puntos = -1 - i;
        r.nombre = "Jugador " + std::to_string(i + 1);
        r.fotogramas.push_back({});
        r.fotogramas.back().ticks = 1;
        ASSERT_EQ(guarda_repeticion(
                      "prueba",
                      d.fichero("repeticiones/record" + std::to_string(i + 1) + ".qrp").c_str(), r),
                  0);
    }
    const std::string antes = lee_fichero(d.fichero("repeticiones/record1.qrp"));
    for (const std::string &f : {std::string(""), std::string("/levels"),
                                 std::string("/quimbelo.rec"), std::string("/quimbelo.cfg")})
        if (chown(d.fichero(f).c_str(), 65534, 65534) != 0)
            FAIL() << "chown " << f;
    chmod(d.ruta.c_str(), 0755);
    chmod(d.fichero("repeticiones").c_str(), 0755);
    copia a;
    a.juego = std::make_unique<proceso>(
        std::vector<std::string>{"/usr/sbin/runuser", "-u", "nobody", "--", d.exe()}, a.x.display,
        d.ruta);
    a.ventana = ventana_de_tamano(a.x.display, 320, 200);
    ASSERT_FALSE(a.ventana.empty());
    ASSERT_TRUE(a.espera_menu());
    a.juega_hasta_el_nombre(0);
    ASSERT_TRUE(escribe_nombre(a.x.display, a.ventana, P320, 0, "Ana", "Ana"));
    pulsa_tecla(a.x.display, a.ventana, "Return", 0);
    if (a.espera_menu())
        pulsa_tecla(a.x.display, a.ventana, "Escape");
    else
        ADD_FAILURE() << "no menu after the name: the run ended";
    auto r = a.juego->espera(20);
    ASSERT_TRUE(r.a_tiempo);
    EXPECT_EQ(r.estado, 0) << r.salida;
    const std::string mensaje = "no se pudieron guardar las repeticiones en " +
                                d.fichero("repeticiones") + ": Permission denied\n";
    EXPECT_EQ(cuenta(r.salida, mensaje), 1) << r.salida;
    EXPECT_EQ(cuenta(r.salida, "\n\n"), 0) << "one message only: " << r.salida;
    EXPECT_EQ(lee_records(d.fichero("quimbelo.rec"))[0], std::make_pair(0, std::string("Ana")));
    EXPECT_EQ(lee_fichero(d.fichero("repeticiones/record1.qrp")), antes);
}

} // namespace
