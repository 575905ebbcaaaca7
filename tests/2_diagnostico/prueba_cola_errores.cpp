// prueba_cola_errores.cpp -- what the error queue keeps of each failure, and how
// it keeps a long one inside its slot.
#include "soporte.h"

#include "diagnostico.h"

#include <allegro.h>

#include <cstring>

namespace {

using ColaErrores = PruebaQuimbelo;

TEST_F(ColaErrores, GuardaCadaMensajeConSuSeparacion)
{
    struct caso {
        std::string texto;
        std::string guardado;
    };
    const std::vector<caso> casos = {
        {"inicializa_datos_juego: no hay memoria libre",
         "\ninicializa_datos_juego: no hay memoria libre"},
        {"ya termina en salto\n", "ya termina en salto\n"},
        {"", "\n"},
        {"\n", "\n"},
    };
    for (const auto &c : casos) {
        inicializa_cola_errores();
        EXPECT_EQ(eprintf("%s", c.texto.c_str()), 1);
        EXPECT_EQ(mensajes_cola(), std::vector<std::string>{c.guardado}) << c.texto;
    }
}

TEST_F(ColaErrores, OchoMensajesNoTerminanElPrograma)
{
    for (int i = 1; i <= 8; i++)
        EXPECT_EQ(eprintf("fallo %d", i), i);
    auto v = mensajes_cola();
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v.front(), "\nfallo 1");
    EXPECT_EQ(v.back(), "\nfallo 8");
}

// The ninth message ends the run with status 10, the overflow notice queued last, after
// the shutdown handed to the queue has run (it shows the queue to the player).
void muestra_cola_en_stderr()
{
    for (int i = 0; i < num_mensajes; i++)
        fprintf(stderr, "[%s]", cola_errores[i] + 1);
    fflush(stderr);
}

TEST_F(ColaErrores, NovenoMensajeTerminaConDesbordeYSuAviso)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fija_fin_por_desborde(muestra_cola_en_stderr);
            for (int i = 1; i <= 9; i++)
                eprintf("fallo %d", i);
            fija_fin_por_desborde(nullptr); // not reached
        },
        ::testing::ExitedWithCode(10),
        R"(\[fallo 9\]\[[[:space:]]*eprintf: Desborde, 9 mensajes pendientes en la cola de )"
        R"(errores\.\]$)");
}

TEST_F(ColaErrores, ColaLlenaNoGuardaMas)
{
    // Only the overflow's own shutdown finds the queue full.
    num_mensajes = MAX_MENSAJES;
    strcpy(cola_errores[MAX_MENSAJES - 1], "ultimo");
    EXPECT_EQ(eprintf("perdido"), MAX_MENSAJES);
    EXPECT_EQ(num_mensajes, MAX_MENSAJES);
    EXPECT_STREQ(cola_errores[MAX_MENSAJES - 1], "ultimo");
}

// A long text is cut inside its slot, the newline in front included, and the
// next slot is never touched.
TEST_F(ColaErrores, MensajeLargoCabeEnSuHueco)
{
    struct caso {
        const char *nombre;
        std::string texto;
        size_t caracteres; // characters kept after the leading newline
    };
    std::string euros;
    for (int i = 0; i < 300; i++)
        euros += "\xE2\x82\xAC";
    const std::vector<caso> casos = {
        {"300 ASCII", std::string(300, 'x'), 254},
        {"255 ASCII", std::string(255, 'y'), 254},
        {"254 ASCII", std::string(254, 'z'), 254},
        {"255 ASCII ending in a newline", std::string(254, 'w') + "\n", 0},
        {"300 three-byte characters", euros, 84},
        {"over the 1024-byte work buffer", std::string(5000, 'v'), 254},
    };
    for (const auto &c : casos) {
        inicializa_cola_errores();
        strcpy(cola_errores[1], "vecino");
        eprintf("%s", c.texto.c_str());
        std::string guardado = cola_errores[0];
        EXPECT_LT(guardado.size(), size_t(TAM_MENSAJE)) << c.nombre;
        EXPECT_STREQ(cola_errores[1], "vecino") << c.nombre;
        if (c.caracteres == 0) {
            EXPECT_EQ(guardado, c.texto) << c.nombre;
            continue;
        }
        ASSERT_EQ(guardado[0], '\n') << c.nombre;
        EXPECT_EQ(ustrlen(guardado.c_str() + 1), int(c.caracteres)) << c.nombre;
        EXPECT_EQ(c.texto.compare(0, guardado.size() - 1, guardado, 1), 0) << c.nombre;
    }
}

} // namespace

// Sealed by an end under way, the queue ends nothing when it fills: the notice takes
// the last slot and what comes later is dropped.
TEST_F(ColaErrores, ColaSelladaNoTerminaAlLlenarse)
{
    fija_fin_por_desborde(muestra_cola_en_stderr);
    sella_cola_errores();
    for (int i = 1; i <= 12; i++)
        eprintf("fallo %d", i);
    fija_fin_por_desborde(nullptr);
    auto v = mensajes_cola();
    ASSERT_EQ(v.size(), size_t(MAX_MENSAJES));
    EXPECT_EQ(v[8], "\nfallo 9");
    EXPECT_NE(v[9].find("eprintf: Desborde, 9 mensajes pendientes"), std::string::npos) << v[9];
    inicializa_cola_errores();
    EXPECT_EQ(eprintf("otra vez"), 1);
}
