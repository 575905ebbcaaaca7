// copias.cpp -- two copies of the game playing from one folder at the same time, each in
// its own X server: both set a record, and the records file keeps both, also when both
// save it at the same instant.
#include "e2e.h"

#include <csignal>
#include <memory>
#include <thread>

using namespace e2e;

namespace {


int cuenta_nombre(const std::vector<std::pair<int, std::string>> &tabla, const std::string &n)
{
    int k = 0;
    for (const auto &fila : tabla)
        k += fila.second == n;
    return k;
}

TEST(DosCopias, AmbasGuardanSuRecordEnElMismoFichero)
{
    directorio_juego d(true);
    escribe_fichero(d.fichero("quimbelo.cfg"), config_tamano(320, 200));
    guarda_records(d.fichero("quimbelo.rec"), {-1, -2, -3, -4, -5, -6, -7, -8});
    copia a, b;
    a.arranca(d);
    b.arranca(d);

    // Each name is in the file as soon as it is accepted, while its copy still runs.
    a.juega_y_firma("ANA");
    auto tabla = lee_records(d.fichero("quimbelo.rec"));
    EXPECT_EQ(tabla[0], std::make_pair(0, std::string("ANA")));
    b.juega_y_firma("BEA");
    tabla = lee_records(d.fichero("quimbelo.rec"));
    EXPECT_EQ(tabla[0], std::make_pair(0, std::string("ANA")));
    EXPECT_EQ(tabla[1], std::make_pair(0, std::string("BEA")));

    auto ra = a.sal();
    auto rb = b.sal();
    ASSERT_TRUE(ra.a_tiempo && rb.a_tiempo);
    EXPECT_EQ(ra.estado, 0) << ra.salida;
    EXPECT_EQ(rb.estado, 0) << rb.salida;
    // After both shutdowns: both records once each, best first, the lowest two gone.
    tabla = lee_records(d.fichero("quimbelo.rec"));
    EXPECT_EQ(cuenta_nombre(tabla, "ANA"), 1);
    EXPECT_EQ(cuenta_nombre(tabla, "BEA"), 1);
    const std::vector<std::pair<int, std::string>> esperada = {
        {0, "ANA"},          {0, "BEA"},          {-1, "Jugador 1"}, {-2, "Jugador 2"},
        {-3, "Jugador 3"},   {-4, "Jugador 4"},   {-5, "Jugador 5"}, {-6, "Jugador 6"}};
    EXPECT_EQ(tabla, esperada);
}

// Both copies save at the same instant: both closed by SIGTERM in name entry (a logout
// ends every program of the session at once), or ENTER pressed in both together. Each
// save merges with the other's under the lock, so neither record is lost. Repeated, as
// the two saves meet only now and then.
TEST(DosCopias, CerradasALaVezGuardanAmbosRecords)
{
    constexpr int RONDAS = 6;
    for (int ronda = 0; ronda < RONDAS; ronda++) {
        const bool con_senal = ronda % 2 == 0;
        SCOPED_TRACE(std::string(con_senal ? "SIGTERM" : "ENTER") + ", round " +
                     std::to_string(ronda));
        directorio_juego d(true);
        escribe_fichero(d.fichero("quimbelo.cfg"), config_tamano(320, 200));
        guarda_records(d.fichero("quimbelo.rec"), {-1, -2, -3, -4, -5, -6, -7, -8});
        copia a, b;
        a.arranca(d);
        b.arranca(d);
        a.juega_hasta_el_nombre();
        b.juega_hasta_el_nombre();
        if (con_senal) {
            // The typed names are dropped: both records keep the name offered, the same.
            kill(a.juego->pid(), SIGTERM);
            kill(b.juego->pid(), SIGTERM);
        } else {
            a.escribe_nombre("ANA");
            b.escribe_nombre("BEA");
            std::thread otra([&] { pulsa_tecla(b.x.display, b.ventana, "Return", 0); });
            pulsa_tecla(a.x.display, a.ventana, "Return", 0);
            otra.join();
            ASSERT_TRUE(a.espera_menu());
            ASSERT_TRUE(b.espera_menu());
            // Each copy also saves at its end, merging once more.
            kill(a.juego->pid(), SIGTERM);
            kill(b.juego->pid(), SIGTERM);
        }
        auto ra = a.juego->espera(20);
        auto rb = b.juego->espera(20);
        ASSERT_TRUE(ra.a_tiempo && rb.a_tiempo);
        EXPECT_EQ(ra.estado, 0) << ra.salida;
        EXPECT_EQ(rb.estado, 0) << rb.salida;
        auto tabla = lee_records(d.fichero("quimbelo.rec"));
        EXPECT_EQ(tabla[0].first, 0);
        EXPECT_EQ(tabla[1].first, 0);
        if (!con_senal) {
            EXPECT_EQ(cuenta_nombre(tabla, "ANA"), 1);
            EXPECT_EQ(cuenta_nombre(tabla, "BEA"), 1);
        }
        EXPECT_EQ(tabla[2], std::make_pair(-1, std::string("Jugador 1")));
        EXPECT_EQ(tabla[7], std::make_pair(-6, std::string("Jugador 6")));
    }
}

} // namespace
