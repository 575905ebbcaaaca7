// raqueta.cpp -- the paddle under the arrow keys or the mouse, kept inside the playfield and
// never pushed into the ball, and the test for a ball fallen out.
#include "juego_interno.h"

#include "diagnostico.h"

#include <cstdint>

namespace {

constexpr fixed TOPE_RAQUETA = FILA_RAQUETA << 16;
constexpr int32_t VELOCIDAD_RAQUETA = 1032; // per unit of mov_x: 127 -> just under 2 px/tick

// The right-most place of the paddle's centre: the whole paddle inside the field.
fixed limite_derecho(const datos_juego *datos)
{
    int ancho = datos->buffer ? datos->buffer->w : ANCHO_CAMPO;
    return (ancho - ANCHO_RAQUETA / 2) * 65536;
}

} // namespace

bool toma_toque_de_flecha(datos_juego *datos)
{
    if (!datos) {
        eprintf("toma_toque_de_flecha: puntero nulo");
        return false;
    }
    uint8_t *toques = datos->toques_x;
    // An arrow held takes its own press; a tap the other way waits. A press caught
    // held may be let go before the next tick, so it too gets a tick of its own: the
    // next reading tells whether it is still held for the ticks after it.
    if (datos->mov_x != 0) {
        uint8_t &propio = toques[datos->mov_x > 0 ? 1 : 0];
        if (propio == 0)
            return false;
        propio--;
        return true;
    }
    if (toques[0] == 0 && toques[1] == 0)
        return false;
    const bool izquierda = toques[0] > 0;
    toques[izquierda ? 0 : 1]--;
    datos->mov_x = izquierda ? -MOVIMIENTO_FLECHA : MOVIMIENTO_FLECHA;
    datos->raqueta_raton = RATON_SUELTO; // an arrow takes the paddle from the mouse
    return true;
}

fixed paso_raqueta(const datos_juego *datos)
{
    if (!datos) {
        eprintf("paso_raqueta: puntero nulo");
        return 0;
    }
    if (datos->raqueta_raton == RATON_SUELTO)
        return datos->mov_x * VELOCIDAD_RAQUETA;
    int64_t falta = int64_t(datos->raqueta_raton) - datos->raqueta_x;
    if (falta > VELOCIDAD_RATON)
        return VELOCIDAD_RATON;
    if (falta < -VELOCIDAD_RATON)
        return -VELOCIDAD_RATON;
    return static_cast<fixed>(falta);
}

int direccion_raqueta(const datos_juego *datos)
{
    fixed paso = paso_raqueta(datos);
    return paso > 0 ? 1 : paso < 0 ? -1 : 0;
}

fixed centro_bajo_puntero(const datos_juego *datos, int x)
{
    if (!datos) {
        eprintf("centro_bajo_puntero: puntero nulo");
        return RATON_SUELTO;
    }
    int por_pixel = escala > 0 ? escala : 1;
    // Left of the field or over the scoreboard, the paddle waits at that wall.
    fixed centro = ((x - origen_x) / por_pixel) * 65536;
    if (centro < MEDIA_RAQUETA)
        return MEDIA_RAQUETA;
    return centro > limite_derecho(datos) ? limite_derecho(datos) : centro;
}

void comprueba_pelota_perdida(datos_juego *datos)
{
    if (!datos) {
        eprintf("comprueba_pelota_perdida: puntero nulo");
        return;
    }
    // Lost once its top is at or below the bottom edge; never when above the top.
    if (int64_t(datos->pelota_y) - RADIO_PELOTA >= ALTO_CAMPO_FIJO)
        datos->estado |= JUEGO_PELOTA_PERDIDA;
}

int colision_pelota_raqueta(datos_juego *datos, fixed paso)
{
    if (!datos) {
        eprintf("colision_pelota_raqueta: puntero nulo");
        return 1;
    }
    // Above the paddle's top row the ball is the ball's own business (it bounces).
    if (int64_t(datos->pelota_y) + RADIO_PELOTA < TOPE_RAQUETA)
        return 0;
    int64_t centro = int64_t(datos->raqueta_x) + paso;
    if (int64_t(datos->pelota_x) + RADIO_PELOTA < centro - MEDIA_RAQUETA)
        return 0;
    return int64_t(datos->pelota_x) - RADIO_PELOTA <= centro + MEDIA_RAQUETA ? 1 : 0;
}

void mueve_raqueta(datos_juego *datos)
{
    if (!datos || !datos->buffer) {
        eprintf("mueve_raqueta: puntero nulo");
        return;
    }
    fixed paso = paso_raqueta(datos);
    if (colision_pelota_raqueta(datos, paso) == 0)
        datos->raqueta_x += paso;
    if (datos->raqueta_x <= MEDIA_RAQUETA)
        datos->raqueta_x = MEDIA_RAQUETA;
    fixed limite = limite_derecho(datos);
    if (datos->raqueta_x >= limite)
        datos->raqueta_x = limite;
}
