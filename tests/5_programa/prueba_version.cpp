// prueba_version.cpp -- the version and system report as it reaches the log.
#include "soporte.h"

#include "diagnostico.h"
#include "log_interno.h"
#include "programa.h"

#include <allegro.h>

namespace {

// The report reads the library's system values; each test puts them back.
class Version : public PruebaQuimbelo {
protected:
    void SetUp() override
    {
        PruebaQuimbelo::SetUp();
        familia_ = cpu_family;
        sistema_ = os_type;
        ASSERT_EQ(inicializa_logging(100), 0);
        vacia_log();
    }
    void TearDown() override
    {
        cpu_family = familia_;
        os_type = sistema_;
        PruebaQuimbelo::TearDown();
    }
    std::vector<std::string> informe()
    {
        vacia_log();
        muestra_version(1);
        return lineas_log();
    }

private:
    int familia_ = 0, sistema_ = 0;
};

TEST_F(Version, LineasDelInforme)
{
    os_type = AL_ID('T', 'U', 'X', ' ');
    cpu_family = 6;
    std::vector<std::string> esperado = {
        "Proyecto Quimbelo, version 1.0: un juego de romper ladrillos del equipo Quimbelo.",
        std::string("Compilado con ") + allegro_id + ".",
        std::string("Maquina ") + cpu_vendor,
        "CPU: 686, PentiumPro o superior",
        "SO: Linux",
        "-----",
    };
    EXPECT_EQ(informe(), esperado);
    EXPECT_TRUE(mensajes_cola().empty());
}

TEST_F(Version, LineaDelProcesador)
{
    const std::vector<std::pair<int, std::string>> casos = {
        {3, "CPU: 386"},           {4, "CPU: 486"},
        {5, "CPU: 586 o Pentium"}, {6, "CPU: 686, PentiumPro o superior"},
        {7, "CPU desconocida"},    {0, "CPU desconocida"},
    };
    for (const auto &[familia, linea] : casos) {
        cpu_family = familia;
        auto v = informe();
        ASSERT_GE(v.size(), 4u);
        EXPECT_EQ(v[3], linea) << familia;
    }
}

// The system this build runs on is named (the library without a display does not look
// at it; the real game's report says Linux, as the help run shows); a system the report
// does not know goes straight on to the closing line.
TEST_F(Version, LineaDelSistemaSoloSiSeConoce)
{
    os_type = OSTYPE_LINUX;
    auto v = informe();
    ASSERT_GE(v.size(), 5u);
    EXPECT_EQ(v[4], "SO: Linux");
    os_type = 0;
    v = informe();
    ASSERT_GE(v.size(), 5u);
    EXPECT_EQ(v[4], "SO: desconocido o msdos puro");
    for (int sistema : {AL_ID('F', 'B', 'S', 'D'), AL_ID('W', 'N', 'T', ' ')}) {
        os_type = sistema;
        v = informe();
        ASSERT_GE(v.size(), 5u);
        EXPECT_EQ(v[4], "-----") << std::hex << sistema;
    }
}

// The library works in UTF-8: the "¡" must be one character there, and become
// the single Latin-1 byte where the library hands texts to the system.
TEST_F(Version, ExclamacionInvertidaEnLaCodificacionDeLaLibreria)
{
    os_type = 0x4E542020;
    std::string linea = informe().at(4);
    ASSERT_EQ(get_uformat(), U_UTF8);
    EXPECT_EQ(ugetat(linea.c_str(), 16), 0xA1);
    EXPECT_EQ(ustrlen(linea.c_str()), 23);
    char latin1[64];
    EXPECT_STREQ(uconvert(linea.c_str(), U_CURRENT, latin1, U_ASCII, sizeof latin1),
                 "SO: Windows NT (\xA1" "argh!)");
}

TEST_F(Version, SoloElByteBajoDelIndicadorCuenta)
{
    // 0x100 has a clear low byte: the report goes to the player, not the log.
    EXPECT_EQ(informe().size(), 6u);
    vacia_log();
    muestra_version(0x100);
    EXPECT_TRUE(lineas_log().empty());
}

} // namespace
