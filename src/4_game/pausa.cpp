// pausa.cpp -- the pause of a game and the messages over the playfield when a game ends.
#include "game.h"

#include "diagnostics.h"
#include "display.h"
#include "platform.h"

#include <allegro.h>

#include <atomic>
#include <chrono>

namespace {

// Playfield pixels of the texts; the pause's rectangle is repainted when play resumes.
constexpr int PAUSA_X = 70, PAUSA_Y = 85, PAUSA_ANCHO = 110, PAUSA_ALTO = 30;
constexpr int FIN_X = 20, FIN_Y = 70, FIN_ANCHO = 210, FIN_ALTO = 24;
constexpr int PUNTOS_Y = 104, PUNTOS_ALTO = 20;
constexpr auto DURACION_MENSAJE = std::chrono::seconds(2);

// Raised by the library's own thread when the window loses the keyboard focus.
std::atomic<bool> foco_perdido{false};

void al_perder_el_foco()
{
    foco_perdido.store(true);
}

int color_mensaje()
{
    return makecol(255, 255, 0);
}

// Outlined text over the playfield, in playfield pixels, straight to the screen.
void escribe_en_campo(int x, int y, int ancho, int alto, const char *texto)
{
    escribe_texto(screen, font, origen_x + escala * x, origen_y + escala * y, escala * ancho,
                  escala * alto, color_mensaje(), -1, "%s", texto);
}

// A message stays about two seconds, or until SPACE, ENTER or ESC pressed from now on.
void espera_mensaje()
{
    olvida_pulsaciones();
    auto fin = std::chrono::steady_clock::now() + DURACION_MENSAJE;
    while (std::chrono::steady_clock::now() < fin && !cierre_pedido()) {
        if (tecla_pulsada({KEY_SPACE, KEY_ENTER, KEY_ESC}))
            return;
        rest(PAUSA_ESPERA_MS);
    }
}

} // namespace

void vigila_foco()
{
    foco_perdido.store(false);
    set_display_switch_mode(SWITCH_BACKGROUND); // keep running, paused, behind other windows
    set_display_switch_callback(SWITCH_OUT, al_perder_el_foco);
}

void deja_de_vigilar_foco()
{
    remove_display_switch_callback(al_perder_el_foco);
    foco_perdido.store(false);
}

int pausa_pedida(datos_juego *datos)
{
    if (!datos) {
        eprintf("pausa_pedida: puntero nulo");
        return 0;
    }
    bool pulsada = (datos->pulsadas & PULSA_P) != 0;
    bool pedida = foco_perdido.exchange(false) || pulsada;
    // A game being left is not paused on its way out.
    return pedida && !(datos->estado & JUEGO_ABANDONO) ? 1 : 0;
}

void pausa_partida(datos_juego *datos, int32_t *segundo_saque)
{
    if (!datos || !segundo_saque) {
        eprintf("pausa_partida: punteros nulos");
        return;
    }
    escribe_en_campo(PAUSA_X, PAUSA_Y, PAUSA_ANCHO, PAUSA_ALTO, "PAUSA");
    // The P that paused, still held, does not resume at once.
    olvida_pulsaciones();
    for (;;) {
        int k = tecla_pulsada({KEY_ESC, KEY_P, KEY_ENTER});
        // A close request leaves the game as ESC does.
        if (k == KEY_ESC || cierre_pedido())
            datos->estado |= JUEGO_ABANDONO;
        if (k != 0 || cierre_pedido())
            break;
        rest(PAUSA_ESPERA_MS);
    }
    // A focus lost during the pause changes nothing.
    foco_perdido.store(false);
    marca_zona_borrado(lista_repintado, PAUSA_X, PAUSA_Y, PAUSA_ANCHO, PAUSA_ALTO);
    // The game's clocks stood still: the ticks of the pause are not run, and a serve
    // waits its one to two seconds again from now.
    ticks_juego.store(0);
    *segundo_saque = segundos.load();
}

void muestra_fin_de_partida(datos_juego *datos)
{
    if (!datos) {
        eprintf("muestra_fin_de_partida: puntero nulo");
        return;
    }
    // A finished level returns before its last frame is drawn: the message goes over
    // the game as it ended, score included.
    dibuja_pantalla(datos);
    constexpr const char *FIN = "FIN DE LA PARTIDA";
    escribe_en_campo(FIN_X, FIN_Y, FIN_ANCHO, FIN_ALTO, FIN);
    char puntos[32];
    uszprintf(puntos, sizeof puntos, "Puntos: %d", datos->puntos);
    // The score's letters as wide as the title's.
    int ancho = ((text_length(font, puntos) + 2) * FIN_ANCHO) / (text_length(font, FIN) + 2);
    if (ancho > ANCHO_CAMPO)
        ancho = ANCHO_CAMPO;
    escribe_en_campo((ANCHO_CAMPO - ancho) / 2, PUNTOS_Y, ancho, PUNTOS_ALTO, puntos);
    espera_mensaje();
}

void muestra_sin_niveles()
{
    // No level ever drew the playfield: the menu is still on the screen.
    dibuja_marco_pantalla(screen);
    rectfill(screen, origen_x, origen_y, origen_x + escala * ANCHO_CAMPO - 1,
             origen_y + escala * ALTO_CAMPO - 1, makecol(0, 0, 0));
    escribe_en_campo(FIN_X, FIN_Y, FIN_ANCHO, FIN_ALTO, "NO HAY NINGUN NIVEL");
    espera_mensaje();
}
