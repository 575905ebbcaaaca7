// bucle.cpp -- one game: level after level, the frame loop that runs every collected tick, the
// serve, lost balls, lives and the end of the game.
#include "juego.h"
#include "juego_interno.h"
#include "sonido.h"

#include "diagnostico.h"
#include "pantalla.h"
#include "plataforma.h"
#include "records.h"

#include <allegro.h>

#include <cstdlib>

namespace {

constexpr fixed CENTRO_X = COLUMNA_SAQUE << 16;
constexpr fixed SAQUE_Y = FILA_SAQUE << 16;
constexpr fixed SOBRE_RAQUETA_Y = (FILA_RAQUETA - LADO_PELOTA / 2 - 1) << 16;

// More pending ticks than a frame of play ever gathers (two or three, ten on a busy
// machine): the game did not run meanwhile (stopped by SIGSTOP or Ctrl+Z, a debugger, a
// suspend), and the library's timer hands over the whole gap at once. That time is not
// played: a frame of 2000 ticks would lose the ball before the player saw it move.
constexpr int32_t MAX_TICKS_SEGUIDOS = 25;

bool partida_terminada(const datos_juego *datos)
{
    return (datos->estado & (JUEGO_FIN_PARTIDA | JUEGO_ABANDONO)) != 0;
}

// A lost ball costs a life and brings the serve back; the last one ends the game.
void pierde_pelota(datos_juego *datos, int32_t *segundo_saque)
{
    datos->vidas--;
    suena(SONIDO_PELOTA_PERDIDA);
    // A press of ESC taken in this frame must not be lost with the other flags.
    uint32_t abandono = datos->estado & JUEGO_ABANDONO;
    prepara_saque(datos);
    datos->estado |= abandono;
    if (datos->vidas == 0)
        datos->estado |= JUEGO_FIN_PARTIDA;
    datos->estado |= JUEGO_SAQUE;
    *segundo_saque = segundos.load();
    datos->velocidad = 0;
}

// The levels folder is named once per run: every later game would only repeat it.
void avisa_sin_niveles()
{
    static bool avisado = false;
    if (!avisado) {
        char carpeta[TAM_RUTA];
        append_filename(carpeta, directorio_programa, "levels", sizeof carpeta);
        eprintf("bucle_juego: no hay ningun nivel en '%s'", carpeta);
        avisado = true;
    }
    muestra_sin_niveles();
}

// Cleared, not skipped: no brick is left.
bool nivel_superado(const datos_juego *datos)
{
    if (!(datos->estado & JUEGO_FIN_NIVEL))
        return false;
    for (int j = 0; j < datos->ladrillos->h; j++)
        for (int i = 0; i < datos->ladrillos->w; i++)
            if (getpixel(datos->ladrillos, i, j) != 0)
                return false;
    return true;
}

// The levels ran out after the last one was cleared: a victory. Lost, or run out of
// levels by skipping, the game says so before the records; left with ESC, not.
void anuncia_final(datos_juego *datos, int niveles_cargados, bool sin_mas_niveles, bool superado)
{
    if (sin_mas_niveles && niveles_cargados == 0)
        avisa_sin_niveles();
    else if (sin_mas_niveles && superado)
        muestra_victoria(datos);
    else if (sin_mas_niveles || (datos->estado & JUEGO_FIN_PARTIDA))
        muestra_fin_de_partida(datos);
}

// A level cleared (not skipped) opens the next one there is to later games.
void anota_nivel_superado(int numero)
{
    int siguiente = numero + 1;
    while (siguiente <= ULTIMO_NIVEL && !existe_nivel(siguiente))
        siguiente++;
    if (siguiente <= ULTIMO_NIVEL && siguiente > lee_nivel_alcanzado())
        set_config_int(SECCION_CONFIG, CLAVE_NIVEL_ALCANZADO, siguiente);
}

// ---- Where the frames come from: the player, or a recording ----------------------------------

bool escape_sin_grabar = false; // the ESC line was logged since the last recorded frame

// Under the aiming rules the waiting ball goes when the player launches it: SPACE, Up or
// a click, taken on any reading while it waits.
bool pide_lanzamiento(const datos_juego *datos)
{
    return bola_en_raqueta(datos) &&
           ((datos->pulsadas & (PULSA_ESPACIO | PULSA_ARRIBA)) || (datos->raton & RATON_CLIC));
}

// Under the classic rules the ball starts by itself, at the second 1 Hz tick after the
// serve position was taken.
bool es_hora_de_sacar(const datos_juego *datos, int32_t segundo_saque)
{
    if (datos->reglas == REGLAS_CON_EFECTO)
        return (datos->estado & JUEGO_LANZA) != 0;
    return segundos.load() > segundo_saque + 1;
}

// Live play: reads the keyboard and pauses on request; once a tick is pending, serves a
// waiting ball when its time has come and takes the pending ticks, recording the frame.
// 0 while no tick is pending.
int32_t fotograma_en_vivo(datos_juego *datos, int32_t *segundo_saque)
{
    recoge_entrada_en_partida(datos);
    // ESC asks first; the game is left only when the player says so.
    if ((datos->pulsadas & PULSA_ESC) && !(datos->estado & JUEGO_ABANDONO) &&
        pregunta_si_terminar(datos, segundo_saque))
        escape_sin_grabar = true;
    if (pide_lanzamiento(datos))
        datos->estado |= JUEGO_LANZA;
    if (pausa_pedida(datos))
        pausa_partida(datos, segundo_saque);
    if (ayuda_pedida(datos))
        ayuda_en_partida(datos, segundo_saque);
    // Nothing to simulate yet: sleep until the tick comes, then read the keyboard again,
    // so that the tick acts on what is held then. Presses are recorded meanwhile.
    if (ticks_juego.load() == 0) {
        espera_ticks(1);
        return 0;
    }
    // After time spent stopped, play goes on as after a pause: a waiting serve waits again.
    if (ticks_juego.load() > MAX_TICKS_SEGUIDOS) {
        ticks_juego.store(0);
        *segundo_saque = segundos.load();
        return 0;
    }
    uint8_t sucesos = 0;
    if ((datos->estado & JUEGO_SAQUE) && es_hora_de_sacar(datos, *segundo_saque)) {
        datos->estado &= ~(JUEGO_SAQUE | JUEGO_LANZA);
        datos->velocidad = velocidad_de_saque(datos->saque);
        sucesos |= SUCESO_SAQUE;
    }
    // A tap, or the first frame of a press, is a frame of one tick; the other pending
    // ticks make the next frames.
    int32_t ticks = 1;
    if (toma_toque_de_flecha(datos))
        ticks_juego.fetch_sub(1);
    else
        ticks = ticks_juego.exchange(0);
    if (datos->estado & JUEGO_FIN_NIVEL)
        sucesos |= SUCESO_FIN_NIVEL;
    if (datos->estado & JUEGO_ABANDONO)
        sucesos |= SUCESO_ABANDONO;
    if (escape_sin_grabar)
        sucesos |= SUCESO_ESCAPE;
    escape_sin_grabar = false;
    graba_fotograma(datos, ticks, sucesos);
    return ticks;
}

void desvia_repeticion(const char *motivo)
{
    if (!marcha_de_la_reproduccion().desviada)
        eprintf("reproduce_partida: la partida se aparta de la repeticion: %s", motivo);
    marcha_de_la_reproduccion().desviada = true;
}

// A replay: the viewer's P pauses and ESC ends it; each recorded frame runs once its
// ticks have passed, on the input it recorded. 0 while waiting, -1 when the replay ends
// before this frame.
int32_t fotograma_repetido(datos_juego *datos, int32_t *segundo_saque)
{
    recoge_pulsaciones(datos);
    if (!(datos->pulsadas & PULSA_ESC) && !cierre_pedido() && pausa_pedida(datos))
        pausa_partida(datos, segundo_saque);
    if (!(datos->pulsadas & PULSA_ESC) && !cierre_pedido() && ayuda_pedida(datos))
        ayuda_en_partida(datos, segundo_saque);
    if ((datos->pulsadas & PULSA_ESC) || cierre_pedido() || (datos->estado & JUEGO_ABANDONO)) {
        marcha_de_la_reproduccion().interrumpida = true;
        datos->estado |= JUEGO_ABANDONO;
        return -1;
    }
    auto &r = marcha_de_la_reproduccion();
    if (!r.hay_pendiente && !r.desviada) {
        r.hay_pendiente = toma_fotograma_reproducido(&r.pendiente);
        if (!r.hay_pendiente)
            r.agotada = true;
    }
    if (!r.hay_pendiente || r.desviada) {
        datos->estado |= JUEGO_ABANDONO;
        return -1;
    }
    // Time spent stopped is not caught up: the recorded frames go on at their pace.
    if (ticks_juego.load() > r.pendiente.ticks + MAX_TICKS_SEGUIDOS)
        ticks_juego.store(r.pendiente.ticks);
    if (ticks_juego.load() < r.pendiente.ticks) {
        espera_ticks(ticks_juego.load() + 1); // a tick at a time: ESC and P still count
        return 0;
    }
    ticks_juego.fetch_sub(r.pendiente.ticks);
    r.hay_pendiente = false;
    const fotograma_grabado &f = r.pendiente;
    // The input fields as the game read them, as graba_fotograma took them.
    datos->mov_x = f.mov_x;
    datos->raqueta_raton = f.raton * 65536; // the mouse's lead, whole pixels or 0
    if (f.sucesos & SUCESO_ESCAPE)
        lprintf("recoge_entrada_usuario: el usuario pulso la tecla de escape");
    if (f.sucesos & SUCESO_SAQUE) {
        if (!(datos->estado & JUEGO_SAQUE))
            desvia_repeticion("un saque sin pelota que sacar");
        datos->estado &= ~(JUEGO_SAQUE | JUEGO_LANZA);
        datos->velocidad = velocidad_de_saque(datos->saque);
    }
    if (f.sucesos & SUCESO_FIN_NIVEL)
        datos->estado |= JUEGO_FIN_NIVEL;
    if (f.sucesos & SUCESO_ABANDONO)
        datos->estado |= JUEGO_ABANDONO;
    return f.ticks;
}

fixed angulo_de_saque()
{
    fixed angulo;
    if (reproduciendo()) {
        if (toma_saque_reproducido(&angulo))
            return angulo;
        desvia_repeticion("un saque que no tiene");
    }
    // Never seeded: every run serves the same angles, 32 to 95 units (upward).
    angulo = ((rand() % 64) + 32) << 16;
    graba_saque(angulo);
    return angulo;
}

// Between a cleared level and the next: the message, which the player may leave the game
// from. In a replay the recorded player's leaving is replayed, and the viewer's ESC ends it.
bool deja_entre_niveles()
{
    if (reproduciendo() && marcha_de_la_reproduccion().deja_entre_niveles &&
        fotogramas_por_reproducir() == 0)
        return true;
    if (!muestra_nivel_superado())
        return false;
    if (reproduciendo())
        marcha_de_la_reproduccion().interrumpida = true;
    else
        graba_abandono_entre_niveles();
    return true;
}

// The levels of one game from `primer_nivel` until it ends, played or replayed.
// *superado: the last level played was cleared.
void juega_niveles(datos_juego *datos, int primer_nivel, int *niveles_cargados,
                   bool *sin_mas_niveles, bool *superado)
{
    int nivel = primer_nivel - 1;
    *niveles_cargados = 0;
    *sin_mas_niveles = false; // the game ended on a level that did not load
    *superado = false;
    vigila_foco();
    muestra_puntero(false); // the paddle is the pointer now
    redibujo_en_vigor redibujo(redibuja_partida, datos);
    while (!partida_terminada(datos)) {
        *sin_mas_niveles = !carga_nivel(datos, &nivel);
        if (*sin_mas_niveles) {
            lprintf("El nivel %d no existe", nivel);
            continue;
        }
        // Another level follows the one cleared: the message over that one's last frame.
        if (*superado && deja_entre_niveles()) {
            datos->estado |= JUEGO_ABANDONO;
            continue;
        }
        (*niveles_cargados)++;
        datos->nivel = nivel;
        prepara_saque(datos);
        juega_nivel(datos);
        *superado = nivel_superado(datos);
        if (*superado && grabando())
            anota_nivel_superado(nivel);
        if (*superado)
            dibuja_pantalla(datos); // the level returned before drawing its last brick gone
    }
    deja_de_vigilar_foco();
    lprintf("bucle_juego: se salio del bucle de juego. Puntos: %d", datos->puntos);
}

} // namespace

void inicializa_partida(datos_juego *datos)
{
    if (!datos) {
        eprintf("inicializa_partida: puntero nulo");
        return;
    }
    datos->vidas = 3;
    datos->puntos = 0;
    datos->nivel = 0;
}

void prepara_saque(datos_juego *datos)
{
    if (!datos) {
        eprintf("prepara_saque: puntero nulo");
        return;
    }
    dibuja_marco_pantalla(screen);
    datos->estado = 0;
    datos->pelota_x = CENTRO_X;
    // Under the aiming rules the ball waits on the paddle, its lowest row just above it.
    datos->pelota_y = datos->reglas == REGLAS_CON_EFECTO ? SOBRE_RAQUETA_Y : SAQUE_Y;
    datos->raqueta_x = CENTRO_X;
    // The paddle starts where the serve puts it: the mouse leads again once it moves.
    datos->raqueta_raton = RATON_SUELTO;
    // A press made on the menu or before a lost ball moves nothing.
    datos->toques_x[0] = datos->toques_x[1] = 0;
    datos->velocidad = 0;
    datos->angulo = angulo_de_saque();
    marca_zona_borrado(lista_repintado, 0, 0, ANCHO_CAMPO, ALTO_CAMPO);
    datos->ticks = 0;
    ticks_juego.store(0);
    segundos.store(0);
    // What is recorded so far is on the disk at every serve.
    guarda_grabacion();
}

bool bola_en_raqueta(const datos_juego *datos)
{
    return datos && datos->reglas == REGLAS_CON_EFECTO && (datos->estado & JUEGO_SAQUE) &&
           !(datos->estado & (JUEGO_FIN_PARTIDA | JUEGO_ABANDONO));
}

void actualiza_juego(datos_juego *datos)
{
    if (!datos) {
        eprintf("actualiza_juego: puntero nulo");
        return;
    }
    mueve_pelota(datos);             // flight, bounces and brick removal
    comprueba_pelota_perdida(datos); // fallen out at the bottom?
    mueve_raqueta(datos);            // the paddle after the ball, never into it
    if (bola_en_raqueta(datos))
        datos->pelota_x = datos->raqueta_x; // the waiting ball rides on the paddle
}

void juega_nivel(datos_juego *datos)
{
    if (!datos) {
        eprintf("juega_nivel: puntero nulo");
        return;
    }
    int32_t segundo_saque = segundos.load();
    datos->estado |= JUEGO_SAQUE;
    if (partida_terminada(datos))
        return;
    for (;;) {
        int32_t ticks = reproduciendo() ? fotograma_repetido(datos, &segundo_saque)
                                        : fotograma_en_vivo(datos, &segundo_saque);
        if (ticks < 0)
            return;
        if (ticks == 0)
            continue;
        // Every collected tick runs, even after a flag raised by an earlier one.
        datos->ticks = ticks;
        while (datos->ticks > 0) {
            actualiza_juego(datos);
            datos->ticks--;
        }
        if (datos->estado & JUEGO_FIN_NIVEL)
            return;
        if (datos->estado & JUEGO_PELOTA_PERDIDA)
            pierde_pelota(datos, &segundo_saque);
        dibuja_pantalla(datos);
        if (partida_terminada(datos))
            return;
    }
}

int bucle_juego(datos_juego *datos, int primer_nivel)
{
    if (!datos) {
        eprintf("bucle_juego: punteros nulos");
        return 1;
    }
    if (primer_nivel < 1 || primer_nivel > ULTIMO_NIVEL)
        primer_nivel = 1;
    lprintf("bucle_juego: inicializando datos partida");
    inicializa_partida(datos);
    // The player's choices as the game begins; a replay takes the recording's.
    datos->saque = saque_elegido;
    datos->reglas = reglas_elegidas;
    if (datos->reglas != REGLAS_CLASICAS) // the classic game's trace stays as it was
        lprintf("bucle_juego: reglas %s", nombre_reglas(datos->reglas));
    empieza_grabacion(primer_nivel, datos->saque, datos->reglas);
    escape_sin_grabar = false;
    int niveles_cargados;
    bool sin_mas_niveles, superado;
    juega_niveles(datos, primer_nivel, &niveles_cargados, &sin_mas_niveles, &superado);
    const int32_t puntos = datos->puntos;
    repeticion grabada = termina_grabacion(puntos);
    // A game abandoned by a close request shows no records screen: the program ends.
    if (!cierre_pedido()) {
        anuncia_final(datos, niveles_cargados, sin_mas_niveles, superado);
        muestra_puntero(true); // the records and the menu are pointed at
        // The game of a new record is kept with it, under the name it was given.
        if (muestra_records(puntos, datos->reglas == REGLAS_CON_EFECTO) >= 0) {
            grabada.nombre = nombre_nuevo;
            // Removals wait for the exit's save, which knows the records file holds the table.
            asocia_repeticiones_records(&grabada, false);
        }
    }
    datos->estado = 0;
    dibuja_menu();
    return 0;
}

int reproduce_partida(datos_juego *datos, const repeticion *r, const char *nombre)
{
    if (!datos || !r) {
        eprintf("reproduce_partida: punteros nulos");
        return 1;
    }
    lprintf("bucle_juego: inicializando datos partida");
    inicializa_partida(datos);
    datos->reglas = r->reglas;
    if (datos->reglas != REGLAS_CLASICAS) // as the game traced it
        lprintf("bucle_juego: reglas %s", nombre_reglas(datos->reglas));
    empieza_reproduccion(r);
    datos->saque = r->saque;
    fija_rotulo_marcador("REPETICIÓN", nombre ? nombre : "");
    int niveles_cargados;
    bool sin_mas_niveles, superado;
    juega_niveles(datos, r->nivel_inicial, &niveles_cargados, &sin_mas_niveles, &superado);
    const bool vista =
        !marcha_de_la_reproduccion().interrumpida && !marcha_de_la_reproduccion().agotada;
    if (r->completa && vista && fotogramas_por_reproducir() > 0)
        desvia_repeticion("la partida acaba antes que la repeticion");
    if (r->completa && marcha_de_la_reproduccion().agotada)
        desvia_repeticion("la repeticion acaba antes que la partida");
    if (r->completa && vista && datos->puntos != r->puntos)
        desvia_repeticion("los puntos no son los grabados");
    termina_reproduccion();
    if (vista && !marcha_de_la_reproduccion().desviada && !cierre_pedido())
        anuncia_final(datos, niveles_cargados, sin_mas_niveles, superado);
    muestra_puntero(true); // back to the records table, which takes clicks
    fija_rotulo_marcador(nullptr, nullptr);
    datos->estado = 0;
    return marcha_de_la_reproduccion().desviada ? ESTADO_REPETICION_MALA : 0;
}
