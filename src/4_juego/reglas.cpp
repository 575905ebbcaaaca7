// reglas.cpp -- the player's choice of rule set, kept in quimbelo.cfg between runs.
#include "juego.h"

#include "diagnostico.h"
#include "plataforma.h"

#include <allegro.h>

namespace {

// What the configuration held at start: a choice left as it was is not written, so that
// a file without the key stays without it.
reglas_juego reglas_leidas = REGLAS_CLASICAS;

} // namespace

const char *nombre_reglas(reglas_juego reglas)
{
    return reglas == REGLAS_CON_EFECTO ? "con_efecto" : "clasicas";
}

void lee_reglas_elegidas()
{
    const char *valor = get_config_string(SECCION_CONFIG, CLAVE_REGLAS, nullptr);
    reglas_elegidas = valor && ustricmp(valor, nombre_reglas(REGLAS_CON_EFECTO)) == 0
                          ? REGLAS_CON_EFECTO
                          : REGLAS_CLASICAS;
    reglas_leidas = reglas_elegidas;
    if (valor && reglas_elegidas == REGLAS_CLASICAS && ustricmp(valor, "clasicas") != 0)
        lprintf("lee_reglas_elegidas: reglas '%s' desconocidas, se juega con las clasicas", valor);
}

void guarda_reglas_elegidas()
{
    if (reglas_elegidas != reglas_leidas)
        set_config_string(SECCION_CONFIG, CLAVE_REGLAS, nombre_reglas(reglas_elegidas));
    reglas_leidas = reglas_elegidas;
}
