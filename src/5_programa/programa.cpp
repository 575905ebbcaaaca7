// programa.cpp -- the run as a whole: the fixed start-up and shutdown sequences, the
// library's timer feeding the game clock, and the end when the display server is lost.
#include "programa.h"

#include "pantalla.h"
#include "juego.h"
#include "records.h"
#include "sonido.h"

#include <allegro.h>

#include <cstdio>

namespace {

constexpr unsigned CAPACIDAD_LOG = 100;
constexpr const char *TITULO_VENTANA = "Proyecto Quimbelo";

// Only a run that loaded the table may write it back: otherwise the built-in
// table would replace the stored records.
bool records_cargados = false;
// The run's options, read by the shutdown: a help run shows the help at its end, also
// after an overflow of the queue while the command line is read.
const opciones_programa *opciones_de_la_ejecucion = nullptr;
// The command line was refused in a run started from a terminal: its messages go to
// standard error there, as the help does, and no message box waits for a click.
bool mensajes_en_terminal = false;

// Without the library there is no allegro_message: the cause goes to stderr.
int informa_sin_libreria()
{
    const char *causa = allegro_error[0]
                            ? allegro_error
                            : "no se pudo abrir ninguna pantalla (revise la variable DISPLAY)";
    char linea[512];
    snprintf(linea, sizeof linea,
             "inicializa_programa: no se pudo iniciar la libreria Allegro: %s\n", causa);
    escribe_en_errores(linea);
    return ESTADO_SIN_LIBRERIA;
}

// The help asked for in a terminal goes there; so does the version, always.
bool informe_en_terminal(int informe)
{
    return informe == INFORME_VERSION || (informe == INFORME_AYUDA && salida_en_terminal());
}

int imprime_sin_libreria(int informe)
{
    imprime_informe(informe);
    return ESTADO_INFORME_IMPRESO;
}

} // namespace

int atiende_cierre_de_x()
{
    // An overflow would run the whole shutdown, display and sound device included.
    sella_cola_errores();
    lprintf("atiende_cierre_de_x: se perdio la conexion con el servidor X");
    finaliza_logging();
    anota_modo_grafico();
    guarda_eleccion_sonido();
    guarda_opciones();
    if (records_cargados && guarda_records())
        asocia_repeticiones_records(nullptr, true);
    guarda_reglas_elegidas();
    guarda_configuracion();
    // Last: the failures of the writes above take the room there is before it.
    eprintf("atiende_cierre_de_x: se perdio la conexion con el servidor X; el juego termina");
    // allegro_message could reach for the display: the texts go where it would print them.
    escribe_cola_errores();
    return ESTADO_SIN_SERVIDOR_X;
}

namespace {

// The library's input, its timer feeding the game clock, the close signals and the
// error queue, in the order each needs the one before.
void instala_entrada_y_reloj()
{
    vigila_servidor_grafico(atiende_cierre_de_x);
    set_window_title(TITULO_VENTANA);
    identifica_ventana();
    set_close_button_callback(pide_cierre);
    install_keyboard();
    acota_eventos_x();
    poll_keyboard();
    install_timer();
    inicializa_raton();
    install_int_ex(cuenta_ticks, BPS_TO_TIMER(100));
    install_int_ex(cuenta_segundos, SECS_TO_TIMER(1));
    instala_senales_de_cierre();
    admite_senales_de_cierre();
    inicializa_cola_errores();
    fija_fin_por_desborde(finaliza_programa);
}

estado_salida estado_de_modo(resultado_modo modo)
{
    switch (modo) {
    case MODO_ABIERTO: return ESTADO_NORMAL;
    case MODO_NINGUNO: return ESTADO_SIN_MODO_GRAFICO;
    case MODO_CANCELADO: return ESTADO_DIALOGO_CANCELADO;
    case MODO_PERDIDO: return ESTADO_MODO_PERDIDO;
    case MODO_SIN_DISPOSICION: return ESTADO_SIN_DISPOSICION;
    }
    return ESTADO_SIN_MODO_GRAFICO;
}

} // namespace

int inicializa_programa(int argc, char **argv, opciones_programa *opciones)
{
    asegura_descriptores_estandar();
    argv = argumentos_del_sistema(argc, argv);
    const int informe = informe_pedido(argc, argv);
    if (informe_en_terminal(informe))
        return imprime_sin_libreria(informe);
    // The library's threads start blocking the close signals: only this thread takes
    // them, and it blocks them again for the shutdown, which no signal then interrupts.
    retiene_senales_de_cierre();
    // The library would crash later in install_keyboard when it could not start. With
    // no display to show it on, the help is printed all the same.
    if (allegro_init() != 0)
        return informe == INFORME_AYUDA ? imprime_sin_libreria(informe) : informa_sin_libreria();
    instala_entrada_y_reloj();

    opciones_de_la_ejecucion = opciones;
    const estado_salida linea = decodifica_linea_de_comandos(argc, argv, opciones);
    if (linea != ESTADO_NORMAL) {
        mensajes_en_terminal = salida_en_terminal();
        return linea;
    }
    lee_configuracion(opciones);
    lee_reglas_elegidas();
    if (!opciones->ayuda) {
        const resultado_modo modo = entra_en_modo_grafico(opciones->elige_modo);
        if (modo != MODO_ABIERTO)
            return estado_de_modo(modo);
        muestra_puntero(true);
        fija_cambio_de_pantalla(alterna_pantalla_completa);
    }
    // Started once, here: only memory can fail it.
    if (inicializa_logging(CAPACIDAD_LOG) != LOG_INICIADO)
        return ESTADO_SIN_MEMORIA;
    // Once the configuration holds the player's choice and the log takes the outcome. A
    // help run plays nothing. The device's threads start blocking the close signals too.
    if (!opciones->ayuda) {
        retiene_senales_de_cierre();
        inicializa_sonido();
        admite_senales_de_cierre();
        lee_opciones();
    }
    carga_records();
    records_cargados = true;
    limpia_repeticiones();
    asocia_repeticiones_records(nullptr, false);
    return ESTADO_NORMAL;
}

estado_salida estado_de_juego(int resultado)
{
    if (resultado == 0 || resultado == ESTADO_REPETICION_MALA)
        return static_cast<estado_salida>(resultado);
    // No game record (2), and the null record (1) that only follows from it.
    return ESTADO_SIN_MEMORIA;
}

void finaliza_programa()
{
    retiene_senales_de_cierre();
    // Only what the start-up opened is closed: a run refused before the log started
    // has nothing of it to close, nor to report.
    if (log_activo())
        finaliza_logging();
    fija_cambio_de_pantalla(nullptr);
    sal_del_modo_grafico();
    guarda_eleccion_sonido();
    guarda_opciones();
    // The files before the sound device, which may not answer.
    // The merge with the file may move entries: their games move with them.
    if (records_cargados && guarda_records())
        asocia_repeticiones_records(nullptr, true);
    guarda_reglas_elegidas();
    guarda_configuracion();
    avisa_ficheros_escritos();
    finaliza_sonido();
    finaliza_raton();
    remove_timer();
    remove_keyboard();
    // The files are written. The windows that show the texts inherit this mask: a
    // close signal must reach them (here it only raises the flag). The library then puts
    // back the default handlers, which would end the process by the signal.
    admite_senales_de_cierre();
    if (mensajes_en_terminal)
        escribe_cola_errores_en_terminal();
    else
        muestra_cola_errores();
    if (opciones_de_la_ejecucion && opciones_de_la_ejecucion->ayuda)
        muestra_ayuda();
    retiene_senales_de_cierre();
    allegro_exit();
}
