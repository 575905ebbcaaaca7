// menu.cpp -- the main menu: the home screen that starts games, shows the records and quits,
// under the arrows and ENTER or the pointer and its click.
#include "juego.h"
#include "sonido.h"

#include "diagnostico.h"
#include "pantalla.h"
#include "plataforma.h"
#include "records.h"

#include <allegro.h>

#include <algorithm>
#include <cstdlib>

int opcion_menu = 0;
int nivel_menu = 1;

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

constexpr const char *AVISO_AYUDA = "F1: ayuda \xC2\xB7 F2: opciones"; // a middle dot, UTF-8

// One entry per press, taken from the record of presses: a held arrow moves once,
// and Up pressed while Down is held still moves up. Both in one pass cancel out.
void redibuja_menu(void *)
{
    dibuja_menu();
}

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

// Left and Right on JUGAR: the previous or next level there is, among those reached.
void mueve_nivel(uint32_t pulsadas)
{
    if (opcion_menu != OPCION_JUGAR)
        return;
    int paso = ((pulsadas & PULSA_DERECHA) ? 1 : 0) - ((pulsadas & PULSA_IZQUIERDA) ? 1 : 0);
    if (paso == 0)
        return;
    const int alcanzado = lee_nivel_alcanzado();
    for (int n = nivel_menu + paso; n >= 1 && n <= alcanzado; n += paso)
        if (n == 1 || existe_nivel(n)) {
            nivel_menu = n;
            return;
        }
}

// The entry under the pointer at screen row y: the three entries fill the second,
// fourth and sixth of seven bands across the whole width. -1 between them.
int opcion_bajo_puntero(int y)
{
    int h = SCREEN_H / 7;
    if (h <= 0 || y < 0)
        return -1;
    int banda = y / h;
    if (banda % 2 == 0 || banda / 2 >= NUM_OPCIONES)
        return -1;
    return banda / 2;
}

// Pointing at an entry selects it, after the arrows' presses. True when a click on an
// entry chose it.
bool apunta_con_raton(const datos_juego *datos)
{
    int apuntada = opcion_bajo_puntero(datos->raton_y);
    if (apuntada < 0 || !(datos->raton & (RATON_MOVIDO | RATON_CLIC)))
        return false;
    opcion_menu = apuntada;
    return (datos->raton & RATON_CLIC) != 0;
}

// Acts on ENTER or a click. Returns the non-zero result of a game that could not run,
// else 0.
int actua_sobre_opcion(datos_juego *datos)
{
    switch (opcion_menu) {
    case OPCION_JUGAR:
        return bucle_juego(datos, nivel_menu); // redraws the menu itself afterwards
    case OPCION_RECORDS:
        consulta_records(); // drops the presses made until it closes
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
    // A level no longer reached (the file edited, the levels changed) is not offered.
    if (nivel_menu > lee_nivel_alcanzado())
        nivel_menu = 1;
    permite_ver_records(datos);
    redibujo_en_vigor redibujo(redibuja_menu);
    dibuja_menu();
    olvida_raton(); // the pointer where it is now selects nothing until it moves

    // ESC, F10 and a close request also raise flags here, and any flag ends the menu.
    while (datos->estado == 0) {
        recoge_entrada_usuario(datos);

        int anterior = opcion_menu, nivel_anterior = nivel_menu;
        mueve_seleccion(datos->pulsadas);
        mueve_nivel(datos->pulsadas);
        bool clic = apunta_con_raton(datos);
        bool cambio = opcion_menu != anterior || nivel_menu != nivel_anterior;
        if (cambio)
            suena(SONIDO_MENU_MUEVE);
        // The key buffer is kept: it holds the presses still to come.
        if (cambio || (datos->pulsadas & PULSA_S)) {
            vsync();
            dibuja_menu();
        }

        if (datos->pulsadas & PULSA_F1) {
            muestra_pantalla_ayuda();
            dibuja_menu();
        }
        if (datos->pulsadas & PULSA_F2) {
            muestra_opciones();
            dibuja_menu();
            continue; // what was pressed there was the options'
        }
        if ((datos->pulsadas & PULSA_ENTER) || clic) {
            suena(SONIDO_MENU_ELIGE);
            int r = actua_sobre_opcion(datos);
            if (r != 0) {
                permite_ver_records(nullptr);
                destruye_datos_juego(datos);
                return r;
            }
        }
        rest(PAUSA_ESPERA_MS);
    }

    lprintf("Desinicializando juego...");
    permite_ver_records(nullptr);
    destruye_datos_juego(datos);
    return 0;
}

int lee_nivel_alcanzado()
{
    // Never trusted: within the level numbers, and no further than the last level there is.
    // The library's get_config_int reads through a long and cuts it to 32 bits, so that
    // 2147483648 would read as a negative: the number is clamped as written.
    const char *texto = get_config_string(SECCION_CONFIG, CLAVE_NIVEL_ALCANZADO, "1");
    const long long leido = strtoll(texto, nullptr, 0); // the library's base; saturates
    int alcanzado = static_cast<int>(std::clamp<long long>(leido, 1, ULTIMO_NIVEL));
    while (alcanzado > 1 && !existe_nivel(alcanzado))
        alcanzado--;
    return alcanzado;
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
    char jugar[32];
    if (nivel_menu > 1)
        uszprintf(jugar, sizeof jugar, "JUGAR: NIVEL %d", nivel_menu);
    else
        ustrzcpy(jugar, sizeof jugar, TEXTOS_MENU[OPCION_JUGAR]);
    for (int k = 0; k < NUM_OPCIONES; k++)
        escribe_texto(menu, font, 0, (2 * k + 1) * h, SCREEN_W, h,
                      k == opcion_menu ? azul : verde, 0, "%s",
                      k == OPCION_JUGAR ? jugar : TEXTOS_MENU[k]);

    // The empty bottom band tells where the keys are explained, in letters a third of the
    // band high and centred.
    const int alto = h / 3;
    const int ancho = (text_length(font, AVISO_AYUDA) + 2) * alto / (text_height(font) + 2);
    escribe_texto(menu, font, (SCREEN_W - ancho) / 2, 6 * h + (h - alto) / 2, ancho, alto,
                  makecol(192, 192, 192), 0, "%s", AVISO_AYUDA);
    // While the player keeps the sound off, the same size at the empty top band's right end.
    if (!sonido_activo()) {
        const int ancho_sonido =
            (text_length(font, TEXTO_SIN_SONIDO) + 2) * alto / (text_height(font) + 2);
        escribe_texto(menu, font, SCREEN_W - ancho_sonido - alto / 4, (h - alto) / 2,
                      ancho_sonido, alto, makecol(192, 192, 192), 0, "%s", TEXTO_SIN_SONIDO);
    }

    blit(menu, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    destroy_bitmap(menu);
}
