// datos_juego.cpp -- the game record with its four bitmaps, and the reader of the player's
// input: held keys or the mouse for the paddle, presses and clicks for everything else.
#include "juego_interno.h"
#include "sonido.h"

#include "diagnostico.h"
#include "pantalla.h"
#include "plataforma.h"

#include <cstdlib>
#include <initializer_list>

namespace {

constexpr int MAXIMO_TOQUES = 100; // steps of presses waiting for ticks, each way

// The keys whose presses the menu and play act on.
constexpr struct {
    int tecla;
    uint32_t bit;
} TECLAS_PULSADAS[] = {
    {KEY_UP, PULSA_ARRIBA}, {KEY_DOWN, PULSA_ABAJO}, {KEY_ENTER, PULSA_ENTER},
    {KEY_F10, PULSA_F10},   {KEY_ESC, PULSA_ESC},   {KEY_P, PULSA_P},
    {KEY_F1, PULSA_F1},     {KEY_LEFT, PULSA_IZQUIERDA}, {KEY_RIGHT, PULSA_DERECHA},
    {KEY_S, PULSA_S},       {KEY_F2, PULSA_F2},     {KEY_SPACE, PULSA_ESPACIO},
};

void dibuja_sprites(datos_juego *datos)
{
    clear_to_color(datos->buffer, makecol(0, 0, 0));
    // 0 is the mask colour of 8-bit sprites: the rounded corners stay transparent.
    clear(datos->spr_pelota);
    clear(datos->spr_raqueta);
    circlefill(datos->spr_pelota, 2, 2, 2, makecol(0, 250, 0));
    const int rojo = makecol(250, 0, 0);
    for (int x = 2; x <= ANCHO_RAQUETA - 3; x++)
        circlefill(datos->spr_raqueta, x, 2, 2, rojo);
}

} // namespace

datos_juego *inicializa_datos_juego()
{
    auto *datos = static_cast<datos_juego *>(calloc(1, sizeof(datos_juego)));
    if (!datos) {
        eprintf("inicializa_datos_juego: no hay memoria libre");
        return nullptr;
    }
    // Each bitmap only once the previous one exists, so that nothing is drawn
    // into a bitmap that could not be made.
    if ((datos->ladrillos = create_bitmap(MAPA_ANCHO, MAPA_ALTO)) &&
        (datos->buffer = create_bitmap(ANCHO_CAMPO, ALTO_CAMPO)) &&
        (datos->spr_pelota = create_bitmap(LADO_PELOTA, LADO_PELOTA)) &&
        (datos->spr_raqueta = create_bitmap(ANCHO_RAQUETA, ALTO_RAQUETA))) {
        clear(datos->ladrillos);
        dibuja_sprites(datos);
        datos->saque = SAQUE_NORMAL;
        return datos;
    }
    destruye_datos_juego(datos);
    eprintf("inicializa_datos_juego: no hay memoria libre");
    return nullptr;
}

void destruye_datos_juego(datos_juego *datos)
{
    if (!datos)
        return;
    for (BITMAP *b : {datos->ladrillos, datos->buffer, datos->spr_pelota, datos->spr_raqueta})
        if (b)
            destroy_bitmap(b);
    free(datos);
}

void recoge_pulsaciones(datos_juego *datos)
{
    if (!datos) {
        eprintf("recoge_pulsaciones: puntero nulo");
        return;
    }
    bool pulsadas[KEY_MAX];
    toma_pulsaciones(pulsadas);
    datos->pulsadas = 0;
    for (const auto &t : TECLAS_PULSADAS)
        if (pulsadas[t.tecla])
            datos->pulsadas |= t.bit;
}

void recoge_entrada_en_partida(datos_juego *datos)
{
    if (!datos) {
        eprintf("recoge_entrada_en_partida: puntero nulo");
        return;
    }
    datos->botones = 0;
    datos->mov_y = 0;
    datos->mov_x = 0;
    poll_keyboard();
    // Right is tested last, so with both arrows held the paddle goes right.
    if (key[KEY_LEFT])
        datos->mov_x = -MOVIMIENTO_FLECHA;
    if (key[KEY_RIGHT])
        datos->mov_x = MOVIMIENTO_FLECHA;
    if (key[KEY_UP])
        datos->mov_y -= MOVIMIENTO_FLECHA;
    if (key[KEY_DOWN])
        datos->mov_y += MOVIMIENTO_FLECHA;
    if (key[KEY_ENTER])
        datos->botones |= 1;

    // Skipping a level and leaving act once per press, however long the key is held.
    // The key buffer is not emptied on F10: that would drop the presses that follow.
    recoge_pulsaciones(datos);
    // A tap too short to be seen held still moves the paddle: a step of its own, kept
    // through the readings made while play waits for the next tick.
    if ((datos->pulsadas & PULSA_IZQUIERDA) && datos->toques_x[0] < MAXIMO_TOQUES)
        datos->toques_x[0]++;
    if ((datos->pulsadas & PULSA_DERECHA) && datos->toques_x[1] < MAXIMO_TOQUES)
        datos->toques_x[1]++;
    if (datos->pulsadas & PULSA_F10)
        datos->estado |= JUEGO_FIN_NIVEL;
    if (datos->pulsadas & PULSA_S)
        cambia_sonido();
    if (cierre_pedido())
        datos->estado |= JUEGO_ABANDONO;
    aplica_raton(datos, toma_raton());
}

void deja_con_escape(datos_juego *datos)
{
    if (!datos) {
        eprintf("deja_con_escape: puntero nulo");
        return;
    }
    datos->estado |= JUEGO_ABANDONO;
    lprintf("recoge_entrada_usuario: el usuario pulso la tecla de escape");
}

void recoge_entrada_usuario(datos_juego *datos)
{
    if (!datos) {
        eprintf("recoge_entrada_usuario: puntero nulo");
        return;
    }
    recoge_entrada_en_partida(datos);
    if (datos->pulsadas & PULSA_ESC)
        deja_con_escape(datos);
}

void aplica_raton(datos_juego *datos, const lectura_raton &raton)
{
    if (!datos) {
        eprintf("aplica_raton: puntero nulo");
        return;
    }
    datos->raton_x = raton.x;
    datos->raton_y = raton.y;
    datos->raton = (raton.movido ? RATON_MOVIDO : 0) | (raton.clic ? RATON_CLIC : 0);
    // An arrow held is moving the paddle now; while one is, the mouse waits its turn.
    if (datos->mov_x != 0)
        datos->raqueta_raton = RATON_SUELTO;
    else if (raton.movido_x)
        datos->raqueta_raton = centro_bajo_puntero(datos, raton.x);
}
