// prueba_opciones.cpp -- the serve's speed as quimbelo.cfg keeps it: read in any letter
// case, normal for anything else, written back only when the player changed it.
#include "soporte.h"

#include "juego.h"
#include "plataforma.h"

#include <allegro.h>

#include <string>

namespace {

class Opciones : public PruebaQuimbelo {};

TEST_F(Opciones, LaVelocidadDelSaqueSeLeeYSeGuardaSiCambia)
{
    const struct {
        const char *guardado; // the file's line before the run, "" for none
        velocidad_saque leida;
        velocidad_saque elegida; // the player's choice in the run
        const char *despues;     // the file's line after it, "" for none
    } casos[] = {
        {"", SAQUE_NORMAL, SAQUE_NORMAL, ""},
        {"", SAQUE_NORMAL, SAQUE_LENTO, "velocidad_saque = lenta"},
        {"velocidad_saque = rapida", SAQUE_RAPIDO, SAQUE_RAPIDO, "velocidad_saque = rapida"},
        {"velocidad_saque = LENTA", SAQUE_LENTO, SAQUE_NORMAL, "velocidad_saque = normal"},
        {"velocidad_saque = Rapida", SAQUE_RAPIDO, SAQUE_RAPIDO, "velocidad_saque = Rapida"},
        {"velocidad_saque = rápida", SAQUE_NORMAL, SAQUE_RAPIDO, "velocidad_saque = rapida"},
        {"velocidad_saque = 2", SAQUE_NORMAL, SAQUE_NORMAL, "velocidad_saque = 2"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.guardado);
        const std::string cfg = dir + "/opciones.cfg";
        escribe_fichero(cfg, std::string("[") + SECCION_CONFIG + "]\n" + c.guardado + "\n");
        set_config_file(cfg.c_str());
        lee_opciones();
        EXPECT_EQ(saque_elegido, c.leida);
        saque_elegido = c.elegida;
        guarda_opciones();
        flush_config_file();
        const std::string texto = lee_fichero(cfg);
        if (*c.despues)
            EXPECT_NE(texto.find(c.despues), std::string::npos) << texto;
        else
            EXPECT_EQ(texto.find("velocidad_saque"), std::string::npos) << texto;
        set_config_data("", 0);
    }
    saque_elegido = SAQUE_NORMAL;
}

} // namespace
