// bucle.cpp -- one game: level after level, the frame loop that runs every collected tick, the serve, lost balls, lives and the end of the game.
#include "game.h"

#include "diagnostics.h"
#include "display.h"
#include "platform.h"
#include "records.h"

#include <allegro.h>

#include <cstdlib>

namespace {

constexpr fixed CENTRO_X = COLUMNA_SAQUE << 16;
constexpr fixed SAQUE_Y = FILA_SAQUE << 16;
constexpr fixed VELOCIDAD_SAQUE = 1 << 16;

bool partida_terminada(const datos_juego *datos)
{
    return (datos->estado & (JUEGO_FIN_PARTIDA | JUEGO_ABANDONO)) != 0;
}

// A lost ball costs a life and brings the serve back; the last one ends the game.
void pierde_pelota(datos_juego *datos, int32_t *segundo_saque)
{
    datos->vidas--;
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
    datos->pelota_y = SAQUE_Y;
    datos->raqueta_x = CENTRO_X;
    datos->velocidad = 0;
    // Never seeded: every run serves the same angles, 32 to 95 units (upward).
    datos->angulo = ((rand() % 64) + 32) << 16;
    marca_zona_borrado(lista_repintado, 0, 0, ANCHO_CAMPO, ALTO_CAMPO);
    datos->ticks = 0;
    ticks_juego.store(0);
    segundos.store(0);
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
        recoge_entrada_usuario(datos);
        if (pausa_pedida(datos))
            pausa_partida(datos, &segundo_saque);
        if (ayuda_pedida(datos))
            ayuda_en_partida(datos, &segundo_saque);
        // Nothing to simulate yet: sleep a little and read the keyboard again. Presses
        // are recorded meanwhile, and a tick waits at most a millisecond.
        if (ticks_juego.load() == 0) {
            rest(1);
            continue;
        }
        // The ball starts at the second 1 Hz tick after the serve position was taken.
        if ((datos->estado & JUEGO_SAQUE) && segundos.load() > segundo_saque + 1) {
            datos->estado &= ~JUEGO_SAQUE;
            datos->velocidad = VELOCIDAD_SAQUE;
        }
        // Every collected tick runs, even after a flag raised by an earlier one.
        datos->ticks = ticks_juego.exchange(0);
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

int bucle_juego(datos_juego *datos)
{
    if (!datos) {
        eprintf("bucle_juego: punteros nulos");
        return 1;
    }
    lprintf("bucle_juego: inicializando datos partida");
    inicializa_partida(datos);
    int nivel = 0, niveles_cargados = 0;
    bool sin_mas_niveles = false; // the game ended on a level that did not load
    bool superado = false;        // the last level played was cleared
    vigila_foco();
    while (!partida_terminada(datos)) {
        sin_mas_niveles = !carga_nivel(datos, &nivel);
        if (sin_mas_niveles) {
            lprintf("El nivel %d no existe", nivel);
            continue;
        }
        // Another level follows the one cleared: the message over that one's last frame.
        if (superado && muestra_nivel_superado()) {
            datos->estado |= JUEGO_ABANDONO;
            continue;
        }
        niveles_cargados++;
        datos->nivel = nivel;
        prepara_saque(datos);
        juega_nivel(datos);
        superado = nivel_superado(datos);
        if (superado)
            dibuja_pantalla(datos); // the level returned before drawing its last brick gone
    }
    deja_de_vigilar_foco();
    lprintf("bucle_juego: se salio del bucle de juego. Puntos: %d", datos->puntos);
    // A game abandoned by a close request shows no records screen: the program ends.
    if (!cierre_pedido()) {
        anuncia_final(datos, niveles_cargados, sin_mas_niveles, superado);
        muestra_records(datos->puntos);
    }
    datos->estado = 0;
    dibuja_menu();
    return 0;
}
