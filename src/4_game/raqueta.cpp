// raqueta.cpp -- the paddle under the arrow keys, kept inside the playfield and never pushed into the ball, and the test for a ball fallen out.
#include "game.h"

#include "diagnostics.h"

#include <cstdint>

namespace {

constexpr fixed TOPE_RAQUETA = FILA_RAQUETA << 16;
constexpr fixed FONDO_CAMPO = 200 << 16;
constexpr int32_t VELOCIDAD_RAQUETA = 1032; // per unit of mov_x: 127 -> just under 2 px/tick

} // namespace

void comprueba_pelota_perdida(datos_juego *datos)
{
    if (!datos) {
        eprintf("comprueba_pelota_perdida: puntero nulo");
        return;
    }
    // Lost once its top is at or below the bottom edge; never when above the top.
    if (int64_t(datos->pelota_y) - RADIO_PELOTA >= FONDO_CAMPO)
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
    fixed paso = datos->mov_x * VELOCIDAD_RAQUETA;
    if (colision_pelota_raqueta(datos, paso) == 0)
        datos->raqueta_x += paso;
    if (datos->raqueta_x <= MEDIA_RAQUETA)
        datos->raqueta_x = MEDIA_RAQUETA;
    fixed limite = (datos->buffer->w - 20) * 65536;
    if (datos->raqueta_x >= limite)
        datos->raqueta_x = limite;
}
