// jugador_automatico.cpp -- the headless player: it foresees where the ball comes down
// by running the game's own ball code on a scratch copy of the record, takes the
// paddle there, and at the contact holds the arrow whose steering removes bricks soonest.
#include "jugador_automatico.h"

#include "pantalla.h"

#include <allegro.h>

#include <cstdlib>

namespace {

constexpr fixed PIXEL = 1 << 16;
constexpr int32_t LIMITE_PREVISION = 3000; // ticks a foreseen flight may last

// What the player has worked out for the ball's current flight.
struct plan_jugador {
    fixed angulo = -1;
    fixed velocidad = -1;
    fixed destino_x = 125 << 16; // where the paddle's centre should wait
    int8_t flecha = 0;           // arrow to hold at the contact
    uint32_t giro = 0;           // turns through equal choices, so no orbit lasts
};

plan_jugador plan;
BITMAP *mapa_copia = nullptr;   // scratch brick map for the foreseen flights
BITMAP *mapa_llegada = nullptr; // the bricks as they will be at the coming contact

bool bajando(const datos_juego *d) { return fixsin(d->angulo & 0xFFFFFF) < 0; }

// Will the coming tick's probe reach the paddle's row?
bool cerca_de_la_raqueta(const datos_juego *d)
{
    return bajando(d) && int64_t(d->pelota_y) + d->velocidad + 3 * PIXEL >= (190 << 16);
}

// Scratch record on the copy map; the ball code's side effects stay off the real game.
struct simulacion {
    datos_juego d;
    explicit simulacion(const datos_juego *real, BITMAP *mapa_origen) : d(*real)
    {
        blit(mapa_origen, mapa_copia, 0, 0, 0, 0, MAPA_ANCHO, MAPA_ALTO);
        d.ladrillos = mapa_copia;
    }
    ~simulacion()
    {
        limpia_lista_borrado(lista_repintado);
        limpia_lista_borrado(lista_volcado);
    }
};

// Runs the ball until it is about to reach the paddle's row; false when it never does.
bool vuela_hasta_la_raqueta(datos_juego *d, int32_t *ticks)
{
    for (*ticks = 0; *ticks < LIMITE_PREVISION; ++*ticks) {
        if (cerca_de_la_raqueta(d))
            return true;
        mueve_pelota(d);
        if (d->estado & JUEGO_FIN_NIVEL)
            return false;
    }
    return false;
}

// How good holding `flecha` at the coming contact is: bricks removed before the
// ball is back at the paddle, sooner being better; a cleared level is best.
int32_t valora_flecha(const datos_juego *llegada, int8_t flecha)
{
    simulacion s(llegada, mapa_llegada);
    s.d.mov_x = flecha;
    s.d.raqueta_x = plan.destino_x;
    int32_t puntos = s.d.puntos;
    bool subio = false;
    for (int32_t t = 0; t < LIMITE_PREVISION; t++) {
        mueve_pelota(&s.d);
        if (s.d.estado & JUEGO_FIN_NIVEL)
            return INT32_MAX;
        if (s.d.puntos != puntos)
            return LIMITE_PREVISION * 2 - t;
        if (!bajando(&s.d)) {
            subio = true;
            s.d.mov_x = 0;
        }
        // Back at the paddle without a brick, or missed it: nothing gained.
        if ((subio && cerca_de_la_raqueta(&s.d)) || s.d.pelota_y >= (202 << 16))
            return 0;
    }
    return 0;
}

void planea(const datos_juego *real)
{
    plan.angulo = real->angulo;
    plan.velocidad = real->velocidad;
    datos_juego llegada;
    {
        simulacion s(real, real->ladrillos);
        if (s.d.velocidad == 0)
            s.d.velocidad = PIXEL; // still waiting for the serve
        int32_t ticks;
        if (!vuela_hasta_la_raqueta(&s.d, &ticks)) {
            plan.flecha = 0;
            return;
        }
        llegada = s.d;
        blit(mapa_copia, mapa_llegada, 0, 0, 0, 0, MAPA_ANCHO, MAPA_ALTO);
    }
    fixed x = llegada.pelota_x;
    plan.destino_x = x < (20 << 16) ? (20 << 16) : x > (230 << 16) ? (230 << 16) : x;

    const int8_t opciones[3] = {0, -MOVIMIENTO_FLECHA, MOVIMIENTO_FLECHA};
    int32_t mejor = -1;
    int empatadas = 0;
    int8_t elegidas[3] = {0, 0, 0};
    for (int8_t o : opciones) {
        int32_t v = valora_flecha(&llegada, o);
        if (v > mejor) {
            mejor = v;
            empatadas = 0;
        }
        if (v == mejor)
            elegidas[empatadas++] = o;
    }
    plan.flecha = elegidas[plan.giro++ % uint32_t(empatadas)];
}

} // namespace

int8_t decide_mov_x(datos_juego *datos)
{
    if (!mapa_copia) {
        mapa_copia = create_bitmap(MAPA_ANCHO, MAPA_ALTO);
        mapa_llegada = create_bitmap(MAPA_ANCHO, MAPA_ALTO);
    }
    if (datos->angulo != plan.angulo || (datos->velocidad == 0) != (plan.velocidad == 0))
        planea(datos);
    plan.velocidad = datos->velocidad;
    if (datos->velocidad != 0 && cerca_de_la_raqueta(datos))
        return plan.flecha;
    fixed falta = plan.destino_x - datos->raqueta_x;
    if (falta > PIXEL)
        return MOVIMIENTO_FLECHA;
    if (falta < -PIXEL)
        return -MOVIMIENTO_FLECHA;
    return 0;
}

int32_t dificultad(const resultado_nivel &r)
{
    return r.ticks + TICKS_POR_VIDA_PERDIDA * (3 - r.vidas);
}

resultado_nivel juega_nivel_automatico(datos_juego *datos, BITMAP *mapa, int32_t limite_ticks,
                                       bool sin_perder, int saque_inicial)
{
    resultado_nivel r;
    blit(mapa, datos->ladrillos, 0, 0, 0, 0, MAPA_ANCHO, MAPA_ALTO);
    plan = plan_jugador{};
    srand(1); // the sequence of a run that never seeds
    for (int i = 0; i < saque_inicial; i++)
        rand();
    inicializa_partida(datos);
    // Levels are measured under the classic rules at the normal serve, whatever the player chose.
    datos->reglas = REGLAS_CLASICAS;
    datos->saque = SAQUE_NORMAL;
    prepara_saque(datos);
    int espera = TICKS_SAQUE;
    int32_t ultimo_punto = 0, puntos = 0;
    for (r.ticks = 0; r.ticks < limite_ticks;) {
        // One tick per frame, with the frame loop's bookkeeping around it.
        datos->mov_x = decide_mov_x(datos);
        if (espera > 0 && --espera == 0)
            datos->velocidad = velocidad_de_saque(datos->saque);
        actualiza_juego(datos);
        r.ticks++;
        if (datos->velocidad > r.velocidad_maxima)
            r.velocidad_maxima = datos->velocidad;
        limpia_lista_borrado(lista_repintado);
        limpia_lista_borrado(lista_volcado);
        if (datos->puntos != puntos) {
            puntos = datos->puntos;
            ultimo_punto = r.ticks;
        }
        if (r.ticks - ultimo_punto > r.sequia)
            r.sequia = r.ticks - ultimo_punto;
        if (r.sequia > TICKS_SEQUIA_MAXIMA) {
            r.atascada = true;
            break;
        }
        if (datos->pelota_x < -2 * PIXEL || datos->pelota_x > 252 * PIXEL ||
            datos->pelota_y < -2 * PIXEL) {
            r.escapada = true;
            break;
        }
        if (datos->estado & JUEGO_FIN_NIVEL) {
            r.superado = true;
            break;
        }
        if (datos->estado & JUEGO_PELOTA_PERDIDA) {
            datos->vidas--;
            prepara_saque(datos);
            if (datos->vidas == 0 || sin_perder)
                break;
            espera = TICKS_SAQUE;
        }
    }
    r.vidas = datos->vidas;
    r.puntos = datos->puntos;
    return r;
}

medida_nivel mide_nivel(datos_juego *datos, BITMAP *mapa, int32_t limite_ticks)
{
    medida_nivel m;
    for (int i = 0; i < SAQUES_MEDIDOS; i++) {
        m.partidas[i] = juega_nivel_automatico(datos, mapa, limite_ticks, false, i);
        if (m.partidas[i].sequia > m.sequia) {
            m.sequia = m.partidas[i].sequia;
            m.peor = i;
        }
    }
    return m;
}

namespace {
BITMAP *pantalla_sustituta = nullptr;
bool listas_propias = false; // the erase lists were made here, not by the graphics mode
} // namespace

datos_juego *inicializa_jugador_automatico()
{
    if (!lista_repintado) {
        if (inicializa_lista_borrado() != 0)
            return nullptr;
        listas_propias = true;
    }
    if (!screen) {
        // The serve paints the frame on the screen.
        pantalla_sustituta = create_bitmap(320, 200);
        if (!pantalla_sustituta)
            return nullptr;
        screen = pantalla_sustituta;
    }
    return inicializa_datos_juego();
}

void finaliza_jugador_automatico(datos_juego *datos)
{
    destruye_datos_juego(datos);
    if (pantalla_sustituta && screen == pantalla_sustituta)
        screen = nullptr;
    for (BITMAP **b : {&mapa_copia, &mapa_llegada, &pantalla_sustituta})
        if (*b) {
            destroy_bitmap(*b);
            *b = nullptr;
        }
    if (listas_propias) {
        finaliza_motor_grafico();
        listas_propias = false;
    }
}
