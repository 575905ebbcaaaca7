// prueba_version.cpp -- the version and system report as it reaches the log.
#include "soporte.h"

#include "diagnostics.h"
#include "program.h"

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

TEST_F(Version, LineaDelSistemaSoloSiSeConoce)
{
    const std::vector<std::pair<int, std::string>> casos = {
        {0, "SO: desconocido o msdos puro"},
        {0x57494E33, "SO: Windows 3.1 o previo"},
        {0x57393520, "SO: Windows 95"},
        {0x57393820, "SO: Windows 98"},
        {0x4E542020, "SO: Windows NT (\xC2\xA1" "argh!)"},
        {0x4F533220, "SO: OS/2"},
        {0x57415250, "SO: OS/2 Warp"},
        {0x44454D55, "SO: Linux DOSEMU"},
        {0x4F444F53, "SO: Caldera OpenDos"},
        {0x54555820, "SO: Linux"},
        {0x554E4958, "SO: Variante Unix desconocida"},
        {AL_ID('F', 'B', 'S', 'D'), "-----"}, // straight on to the closing line
        {AL_ID('W', 'N', 'T', ' '), "-----"},
    };
    for (const auto &[sistema, linea] : casos) {
        os_type = sistema;
        auto v = informe();
        ASSERT_GE(v.size(), 5u);
        EXPECT_EQ(v[4], linea) << std::hex << sistema;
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
