// menu.cpp -- the main menu: the home screen that starts games, shows the records and quits.
#include "game.h"

#include "diagnostics.h"
#include "display.h"
#include "platform.h"
#include "records.h"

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

constexpr const char *AVISO_AYUDA = "F1: ayuda";

// One entry per press, taken from the record of presses: a held arrow moves once,
// and Up pressed while Down is held still moves up. Both in one pass cancel out.
void mueve_seleccion(uint32_t pulsadas)
{
    if (pulsadas & PULSA_ARRIBA)
        opcion_menu--;
    if (pulsadas & PULSA_ABAJO)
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
        muestra_records(0); // drops the presses made until it closes
        dibuja_menu();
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

    // ESC, F10 and a close request also raise flags here, and any flag ends the menu.
    while (datos->estado == 0) {
        recoge_entrada_usuario(datos);

        int anterior = opcion_menu;
        mueve_seleccion(datos->pulsadas);
        // The key buffer is kept: it holds the presses still to come.
        if (opcion_menu != anterior) {
            vsync();
            dibuja_menu();
        }

        if (datos->pulsadas & PULSA_F1) {
            muestra_pantalla_ayuda();
            dibuja_menu();
        }
        if (datos->pulsadas & PULSA_ENTER) {
            int r = actua_sobre_opcion(datos);
            if (r != 0) {
                destruye_datos_juego(datos);
                return r;
            }
        }
        rest(PAUSA_ESPERA_MS);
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

    // The empty bottom band tells where the keys are explained, in letters half the
    // band high and centred.
    const int alto = h / 2;
    const int ancho = (text_length(font, AVISO_AYUDA) + 2) * alto / (text_height(font) + 2);
    escribe_texto(menu, font, (SCREEN_W - ancho) / 2, 6 * h + (h - alto) / 2, ancho, alto,
                  makecol(192, 192, 192), 0, "%s", AVISO_AYUDA);

    blit(menu, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    destroy_bitmap(menu);
}
