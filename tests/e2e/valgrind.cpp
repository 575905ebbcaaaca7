// valgrind.cpp -- one whole scripted session under valgrind memcheck: menu, a game on
// prepared levels, ESC, name entry, records, leaving. No invalid access anywhere and no
// definitely lost block of the game's own memory (the library and X are suppressed).
#include "e2e.h"

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// The "definitely lost" records of the report with a frame in the game's own sources;
// those in the library and X alone are theirs.
std::vector<std::string> fugas_del_juego(const std::string &informe)
{
    std::vector<std::string> fugas;
    size_t p = 0;
    while ((p = informe.find("definitely lost in loss record", p)) != std::string::npos) {
        size_t fin = informe.find("== \n", p); // the blank line after its frames
        std::string registro =
            informe.substr(p, fin == std::string::npos ? std::string::npos : fin - p);
        if (registro.find(QUIMBELO_FUENTES_JUEGO) != std::string::npos)
            fugas.push_back(registro);
        p += 1;
    }
    return fugas;
}

TEST(Valgrind, SesionCompletaSinErroresNiFugas)
{
#ifdef QUIMBELO_CON_SANEADORES
    GTEST_SKIP() << "valgrind cannot run a sanitizer build";
#endif
    if (!fs::exists("/usr/bin/valgrind"))
        GTEST_SKIP() << "valgrind is not installed";
    servidor_x x;
    directorio_juego d;
    const pantalla p = pantalla::de_tamano(320, 200);
    escribe_fichero(d.fichero("quimbelo.cfg"), config_tamano(320, 200));
    guarda_records(d.fichero("quimbelo.rec"), {50, 40, 30, 20, 10, 5, 2, 1});
    fs::create_directories(d.fichero("levels"));
    guarda_nivel(d.fichero("levels/mapa00.pcx"), {{5, 20, 30, 34}}); // hit by the serve
    guarda_nivel(d.fichero("levels/mapa01.pcx"), {{6, 2, 6, 2}});

    const std::string informe = d.fichero("valgrind.log");
    // Fair scheduling, or the menu's busy loop starves the library's input thread.
    proceso juego({"/usr/bin/valgrind", "--tool=memcheck", "--fair-sched=yes", "--leak-check=full",
                   "--show-leak-kinds=definite", "--errors-for-leak-kinds=none",
                   "--fullpath-after=",
                   "--error-exitcode=99", "--suppressions=" QUIMBELO_SUPRESIONES,
                   "--log-file=" + informe, d.exe(), "-l", "juego.log"},
                  x.display, d.ruta);
    std::string ventana = ventana_de_tamano(x.display, 320, 200, 60);
    ASSERT_FALSE(ventana.empty());
    auto foto = [&] { return captura(x.display, ventana); };
    ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 0; }, 60));

    // Slowed down this much, the menu may not read keys yet when first drawn: ENTER until
    // the game has begun.
    ASSERT_TRUE(espera_hasta(
        [&] {
            if (lee_fichero(d.fichero("juego.log")).find(INICIO_PARTIDA) != std::string::npos)
                return true;
            pulsa_tecla(x.display, ventana, "Return");
            return espera_hasta([&] { return p.seleccion_menu(foto()) < 0; }, 2);
        },
        60))
        << "ENTER on the menu started no game";
    const uint32_t verde = color_en_pantalla(0, 255, 0);
    ASSERT_TRUE(espera_hasta([&] { return p.celda(foto(), 4, 2) == verde; }, 60))
        << "level 2 did not follow the hit of level 1";
    ASSERT_TRUE(termina_partida(x.display, ventana, p));
    int slot = -1;
    ASSERT_TRUE(espera_hasta(
        [&] {
            imagen f = foto();
            for (int i = 0; i < 8 && slot < 0; i++)
                if (p.cursor_de_nombre(f, i) >= 0)
                    slot = i;
            return slot >= 0;
        },
        60))
        << "no name entry";
    ASSERT_TRUE(escribe_nombre(x.display, ventana, p, slot, "V", "V"));
    pulsa_tecla(x.display, ventana, "Return", 0);
    ASSERT_TRUE(espera_hasta([&] { return p.seleccion_menu(foto()) == 0; }, 60));
    pulsa_tecla(x.display, ventana, "Escape");

    auto r = juego.espera(120);
    ASSERT_TRUE(r.a_tiempo);
    std::string texto = lee_fichero(informe);
    EXPECT_EQ(r.estado, 0) << texto;
    EXPECT_NE(texto.find("ERROR SUMMARY: 0 errors"), std::string::npos) << texto;
    for (const std::string &fuga : fugas_del_juego(texto))
        ADD_FAILURE() << "memory of the game definitely lost:\n" << fuga;
    EXPECT_EQ(lee_records(d.fichero("quimbelo.rec"))[4].second, "V");
}

} // namespace
