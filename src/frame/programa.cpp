// programa.cpp -- the frame of a run: the fixed start-up and shutdown sequences,
// the program flags word and the game clock fed by the library's timer.
#include "frame/frame.h"

#include "diagnostics/diagnostics.h"
#include "display/display.h"
#include "records/records.h"

#include <allegro.h>

#include <cstdio>

int32_t estado_programa = 0;
std::atomic<int32_t> ticks_juego{0};
std::atomic<int32_t> segundos{0};

namespace {

constexpr unsigned CAPACIDAD_LOG = 100;

// Only a run that loaded the table may write it back: otherwise the built-in
// table would replace the stored records.
bool records_cargados = false;

// Without the library there is no allegro_message: the cause goes to stderr.
int informa_sin_libreria()
{
    const char *causa = allegro_error[0]
                            ? allegro_error
                            : "no se pudo abrir ninguna pantalla (revise la variable DISPLAY)";
    fprintf(stderr, "inicializa_programa: no se pudo iniciar la libreria Allegro: %s\n", causa);
    return ESTADO_SIN_LIBRERIA;
}

} // namespace

void cuenta_ticks()
{
    ticks_juego.fetch_add(1);
}

void cuenta_segundos()
{
    segundos.fetch_add(1);
}

int inicializa_programa(int argc, char **argv)
{
    // The library would crash later in install_keyboard when it could not start.
    if (allegro_init() != 0)
        return informa_sin_libreria();
    install_keyboard();
    poll_keyboard();
    install_timer();
    install_mouse();
    install_int_ex(cuenta_ticks, BPS_TO_TIMER(100));
    install_int_ex(cuenta_segundos, SECS_TO_TIMER(1));
    inicializa_cola_errores();

    int resultado = decodifica_linea_de_comandos(argc, argv);
    if (resultado != 0)
        return resultado;
    lee_configuracion();
    if (!bit_programa(EST_AYUDA)) {
        resultado = entra_en_modo_grafico();
        if (resultado != 0)
            return resultado;
    }
    resultado = inicializa_logging(CAPACIDAD_LOG);
    if (resultado != 0)
        return resultado;
    carga_records();
    records_cargados = true;
    return 0;
}

void finaliza_programa()
{
    finaliza_logging();
    sal_del_modo_grafico();
    remove_mouse();
    remove_timer();
    remove_keyboard();
    if (records_cargados)
        guarda_records();
    muestra_cola_errores();
    muestra_ayuda();
    allegro_exit();
}
