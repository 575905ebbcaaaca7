// menu.cpp -- the main menu: the home screen that starts games, shows the records and quits.
#include "game/game.h"

#include "diagnostics/diagnostics.h"
#include "display/display.h"
#include "records/records.h"

#include <allegro.h>

int opcion_menu = 0;

namespace {

constexpr int OPCION_JUGAR = 0;
constexpr int OPCION_RECORDS = 1;
constexpr int OPCION_SALIR = 2;
constexpr int NUM_OPCIONES = 3;

// Padded to the same length so that all three are stretched alike.
constexpr const char *TEXTOS_MENU[NUM_OPCIONES] = {
    "   JUGAR   ",
    "  RECORDS  ",
    "   SALIR   ",
};

constexpr uint32_t BOTON_ENTER = 0x01;

// One entry per press: the loop runs far faster than a key is held, so moving on
// every pass (even paced by the retrace) would spin the selection through the
// entries several times during a single tap.
void mueve_seleccion(int8_t mov_y, int8_t mov_y_previo)
{
    if (mov_y == mov_y_previo)
        return;
    if (mov_y < 0)
        opcion_menu--;
    else if (mov_y > 0)
        opcion_menu++;
    if (opcion_menu < 0)
        opcion_menu = NUM_OPCIONES - 1;
    else if (opcion_menu >= NUM_OPCIONES)
        opcion_menu = 0;
}

// Acts on ENTER. Returns the non-zero result of a game that could not run, else 0.
int actua_sobre_opcion(datos_juego *datos)
{
    switch (opcion_menu) {
    case OPCION_JUGAR:
        return bucle_juego(datos); // redraws the menu itself afterwards
    case OPCION_RECORDS:
        muestra_records(0);
        dibuja_menu();
        clear_keybuf();
        return 0;
    case OPCION_SALIR:
        datos->estado += JUEGO_SALIR;
        return 0;
    default:
        eprintf("juego: se llego a opcion default");
        return 0;
    }
}

} // namespace

int juego()
{
    lprintf("Creando estructura de datos jugador");
    datos_juego *datos = inicializa_datos_juego();
    if (!datos)
        return 2;
    dibuja_menu();

    int8_t mov_y_previo = 0;
    // ESC and F10 also raise flags here, and any flag ends the menu.
    while (datos->estado == 0) {
        recoge_entrada_usuario(datos);

        int anterior = opcion_menu;
        mueve_seleccion(datos->mov_y, mov_y_previo);
        mov_y_previo = datos->mov_y;
        if (opcion_menu != anterior) {
            vsync();
            dibuja_menu();
            clear_keybuf();
        }

        if (datos->botones & BOTON_ENTER) {
            int r = actua_sobre_opcion(datos);
            if (r != 0) {
                destruye_datos_juego(datos);
                return r;
            }
        }
    }

    lprintf("Desinicializando juego...");
    destruye_datos_juego(datos);
    return 0;
}

void dibuja_menu()
{
    BITMAP *menu = create_bitmap(SCREEN_W, SCREEN_H);
    if (!menu) {
        eprintf("dibuja_menu: no hay suficiente memoria.");
        return;
    }
    clear(menu);

    // Seven bands: the entries take the second, fourth and sixth.
    int h = SCREEN_H / 7;
    int azul = makecol(0, 128, 255);
    int verde = makecol(0, 255, 0);
    for (int k = 0; k < NUM_OPCIONES; k++)
        escribe_texto(menu, font, 0, (2 * k + 1) * h, SCREEN_W, h,
                      k == opcion_menu ? azul : verde, 0, "%s", TEXTOS_MENU[k]);

    blit(menu, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    destroy_bitmap(menu);
}
