// prueba_bucle.cpp -- the game and level loops in process: a batch of ticks that ends the
// level and loses the ball, the tick that wakes the frame loop, the serve's speed.
#include "juego_prueba.h"


#include <allegro.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace {

// Blocks until the thread sleeps in the kernel (state S), as the frame loop does waiting
// for a tick; false if it never did within 10 s.
bool espera_que_duerma(pid_t hilo)
{
    return espera_hasta(
        [&] {
            std::ifstream f("/proc/self/task/" + std::to_string(hilo) + "/stat");
            std::string estado;
            std::getline(f, estado);
            size_t fin = estado.rfind(')');
            return fin != std::string::npos && estado.compare(fin, 3, ") S") == 0;
        },
        10);
}

// In process: 300 ticks pending at once. The first removes the level's only brick,
// the ball falls out later in the same batch: every tick still runs, the level ends
// before the frame is drawn, and no life is lost.
TEST_F(PruebaJuego, NivelAcabadoYPelotaPerdidaEnElMismoLote)
{
    pon_ladrillos({{9, 10}, {10, 10}, {11, 10}}, 3);
    coloca_pelota(52, 57, 64, px(8));
    datos->vidas = 3;
    ticks_juego.store(25); // the most a frame takes: more is time the game stood stopped
    juega_nivel(datos);
    EXPECT_TRUE(datos->estado & JUEGO_FIN_NIVEL);
    EXPECT_TRUE(datos->estado & JUEGO_PELOTA_PERDIDA);
    EXPECT_EQ(datos->vidas, 3);
    EXPECT_EQ(datos->puntos, 3);
    EXPECT_GT(datos->pelota_y, px(230)) << "all 25 ticks ran";
    EXPECT_EQ(datos->ticks, 0);
    EXPECT_EQ(ticks_juego.load(), 0);
}

// The timer's tick wakes a loop asleep for want of one, at once.
TEST(Ticks, UnTickDespiertaAlQueLoEspera)
{
    ticks_juego.store(0);
    std::atomic<pid_t> hilo{0};
    std::atomic<bool> despierto{false};
    std::thread bucle([&] {
        hilo = gettid();
        espera_ticks(1);
        despierto = true;
    });
    ASSERT_TRUE(espera_hasta([&] { return hilo != 0; }, 10));
    EXPECT_TRUE(espera_que_duerma(hilo));
    cuenta_ticks();
    EXPECT_TRUE(espera_hasta([&] { return despierto.load(); }, 5)) << "the tick woke no one";
    ticks_juego.notify_all(); // free it all the same
    bucle.join();
    ticks_juego.store(0);
}

// In process: play asleep for want of a tick when ESC is pressed. The tick that wakes it
// acts on the keyboard as it is then: ESC asks, a second ESC answers, and the first frame
// is the one that leaves the game.
std::atomic<bool> esc_pulsado{false};

TEST_F(PruebaJuego, ElTickQueDespiertaLeeElTecladoDeEseMomento)
{
    ustrzcpy(fichero_records, TAM_RUTA, (dir + "/quimbelo.rec").c_str());
    esc_pulsado = false;
    simula_teclado([] { return esc_pulsado.exchange(false) ? KEY_ESC : 0; }, nullptr);
    ticks_juego.store(0);
    const pid_t juego = gettid();
    std::atomic<bool> fin{false};
    std::thread reloj([&] {
        espera_que_duerma(juego);
        esc_pulsado = true;
        cuenta_ticks();
        // Taken by the reading the tick woke; the question then waits for its answer.
        espera_hasta([] { return !esc_pulsado; }, 10);
        espera_que_duerma(juego);
        esc_pulsado = true;
        for (int i = 0; i < 5000 && !fin; i++) {
            cuenta_ticks();
            espera_ms(1);
        }
        ticks_juego.notify_all(); // a tick that woke no one fails the test above, not a hang here
    });
    empieza_grabacion(1);
    juega_nivel(datos);
    fin = true;
    reloj.join();
    simula_teclado(nullptr, nullptr);
    ticks_juego.store(0);
    const repeticion r = termina_grabacion(datos->puntos);
    ASSERT_FALSE(r.fotogramas.empty());
    EXPECT_NE(r.fotogramas[0].sucesos & SUCESO_ABANDONO, 0)
        << "the first tick ran on the keys read before the sleep";
    EXPECT_EQ(r.fotogramas.size(), 1u);
}

// In process: the ball leaves at the game's serve speed, the choice a game records. The
// serve's second comes with a tick and F10: that one frame serves, runs its tick and ends
// the level (ESC would ask first, its question stopping the serve's clock).
std::atomic<bool> esc_dado{false};

TEST_F(PruebaJuego, ElSaqueSaleALaVelocidadDeLaPartida)
{
    ustrzcpy(fichero_records, TAM_RUTA, (dir + "/quimbelo.rec").c_str());
    EXPECT_EQ(datos->saque, SAQUE_NORMAL) << "a new record serves at the specified speed";
    const struct {
        velocidad_saque saque;
        fixed velocidad; // 16.16 pixels a tick
    } casos[] = {{SAQUE_LENTO, 49152}, {SAQUE_NORMAL, 65536}, {SAQUE_RAPIDO, 81920}};
    for (const auto &c : casos) {
        datos->saque = c.saque;
        prepara_saque(datos);
        esc_dado = false;
        simula_teclado(
            [] { return segundos.load() >= 2 && !esc_dado.exchange(true) ? KEY_F10 : 0; }, nullptr);
        const pid_t juego = gettid();
        std::atomic<bool> fin{false};
        std::thread reloj([&] {
            espera_que_duerma(juego);
            segundos.store(2);
            for (int i = 0; i < 5000 && !fin; i++) {
                cuenta_ticks();
                espera_ms(1);
            }
            ticks_juego.notify_all();
        });
        empieza_grabacion(1, datos->saque);
        juega_nivel(datos);
        fin = true;
        reloj.join();
        simula_teclado(nullptr, nullptr);
        const repeticion r = termina_grabacion(datos->puntos);
        EXPECT_EQ(datos->velocidad, c.velocidad) << c.saque;
        EXPECT_EQ(r.saque, c.saque);
        ASSERT_FALSE(r.fotogramas.empty());
        EXPECT_NE(r.fotogramas.back().sucesos & SUCESO_SAQUE, 0);
        // Never beyond the bound the bounces keep to.
        EXPECT_LE(velocidad_de_saque(c.saque), VELOCIDAD_MAXIMA);
    }
    ticks_juego.store(0);
    segundos.store(0);
}

std::atomic<int> escapes{0};

// In process: the game stopped for 20 s while its serve waits (SIGSTOP, then SIGCONT:
// the library's timer then hands over the 2000 ticks and 20 seconds it missed at once).
// That time is not played: no frame runs more than a few ticks, the serve waits its time
// again from the moment play goes on, and the recording holds only what was played.
TEST_F(PruebaJuego, TiempoParadoNoSeJuegaYElSaqueEsperaOtraVez)
{
    ustrzcpy(fichero_records, TAM_RUTA, (dir + "/quimbelo.rec").c_str());
    inicializa_partida(datos);
    escapes = 0;
    simula_teclado([] { return escapes.exchange(0) > 0 ? KEY_ESC : 0; }, nullptr);
    ticks_juego.store(0);
    segundos.store(0);
    const pid_t juego = gettid();
    std::atomic<bool> fin{false};
    std::thread reloj([&] {
        espera_que_duerma(juego);
        segundos.fetch_add(20);
        ticks_juego.fetch_add(2000);
        ticks_juego.notify_all();
        for (int i = 0; i < 5000 && !fin; i++) {
            // 0.3 s of play after the stop, ESC; then ESC again to answer the question.
            if (i == 30 || i == 300)
                escapes = 1;
            cuenta_ticks();
            espera_ms(1);
        }
        ticks_juego.notify_all();
    });
    empieza_grabacion(1);
    juega_nivel(datos);
    fin = true;
    reloj.join();
    simula_teclado(nullptr, nullptr);
    ticks_juego.store(0);
    segundos.store(0);
    const repeticion r = termina_grabacion(datos->puntos);
    ASSERT_FALSE(r.fotogramas.empty());
    int total = 0;
    for (const auto &f : r.fotogramas) {
        EXPECT_LE(f.ticks, 25) << "a frame played the time stopped";
        EXPECT_EQ(f.sucesos & SUCESO_SAQUE, 0) << "the serve did not wait again";
        total += f.ticks;
    }
    EXPECT_LT(total, 200);
    EXPECT_EQ(datos->vidas, 3) << "a ball lost in the time stopped";
}

} // namespace
