// copias.cpp -- two copies of the game playing from one folder at the same time, each in
// its own X server: both set a record, and the records file keeps both.
#include "e2e.h"

#include <memory>

using namespace e2e;

namespace {

const pantalla P320 = pantalla::de_tamano(320, 200);

// One copy of the game in its own X server, from the shared folder.
struct copia {
    servidor_x x;
    std::unique_ptr<proceso> juego;
    std::string ventana;

    void arranca(const directorio_juego &d)
    {
        juego = std::make_unique<proceso>(std::vector<std::string>{d.exe()}, x.display, d.ruta);
        ventana = ventana_de_tamano(x.display, 320, 200);
        ASSERT_FALSE(ventana.empty());
        ASSERT_TRUE(espera_menu());
    }
    bool espera_menu()
    {
        return espera_hasta([&] { return P320.seleccion_menu(captura(x.display, ventana)) == 0; },
                            15);
    }
    // A game ended at once by ESC: 0 points, which beat every stored score here, so
    // the name box opens on the first row.
    void juega_y_firma(const std::string &nombre)
    {
        pulsa_tecla(x.display, ventana, "Return");
        ASSERT_TRUE(espera_hasta(
            [&] { return P320.seleccion_menu(captura(x.display, ventana)) < 0; }, 10));
        // Play reads ESC from the key buffer, also pressed while its level loads.
        pulsa_tecla(x.display, ventana, "Escape");
        ASSERT_TRUE(escribe_nombre(x.display, ventana, P320, 0, nombre, nombre));
        pulsa_tecla(x.display, ventana, "Return", 0);
        ASSERT_TRUE(espera_menu());
    }
    resultado_proceso sal()
    {
        pulsa_tecla(x.display, ventana, "Escape");
        return juego->espera(20);
    }
};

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

} // namespace
