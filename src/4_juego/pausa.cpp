// pausa.cpp -- pause and help in play, and the texts over the playfield between levels and at the
// end.
#include "partida.h"
#include "sonido.h"

#include "diagnostico.h"
#include "pantalla.h"
#include "plataforma.h"

#include <allegro.h>

#include <atomic>
#include <chrono>
#include <initializer_list>

namespace {

// A rectangle of playfield pixels.
struct rectangulo {
    int x, y, ancho, alto;
};

// Where the texts over the playfield go. Each stands on a dark panel of its own, so that
// it reads on any bricks; the panel is marked for repainting as soon as it is drawn, and
// the next frame of play paints the bricks back over it.
constexpr rectangulo PANEL_PAUSA{5, 80, 240, 52};
constexpr rectangulo TEXTO_PAUSA{70, 85, 110, 30};
constexpr rectangulo TEXTO_SEGUIR{10, 119, 230, 9};
constexpr rectangulo PANEL_TITULO{10, 62, 230, 40};
constexpr rectangulo PANEL_TITULO_Y_PUNTOS{10, 62, 230, 68};
constexpr int TITULO_Y = 70, TITULO_ALTO = 24;
constexpr int PUNTOS_Y = 104, PUNTOS_ALTO = 20;
// Every message's letters are as wide as those of "FIN DE LA PARTIDA" over 210 pixels.
constexpr const char *FIN = "FIN DE LA PARTIDA";
constexpr int FIN_ANCHO = 210;
constexpr int ANCHO_MAXIMO_MENSAJE = 230;

constexpr const char *SEGUIR = "P o ENTER: seguir \xC2\xB7 ESC: terminar"; // a middle dot, UTF-8
constexpr const char *ENHORABUENA = "\xC2\xA1" "ENHORABUENA!";             // an inverted "!"
// ESC in play asks first, on the pause's panel; an inverted "?", an i with its accent.
constexpr const char *PREGUNTA_TERMINAR = "\xC2\xBFTerminar la partida?";
constexpr const char *TECLAS_PREGUNTA = "ESC: s\xC3\xAD \xC2\xB7 P o ENTER: seguir";
constexpr rectangulo TEXTO_PREGUNTA{15, 88, 220, 20};
constexpr rectangulo TEXTO_TECLAS_PREGUNTA{31, 119, 188, 9};

// What a pause shows on its panel: a title and the line of keys under it.
struct texto_pausa {
    const char *titulo;
    rectangulo donde_titulo;
    const char *teclas;
    rectangulo donde_teclas;
};
constexpr texto_pausa PAUSA{"PAUSA", TEXTO_PAUSA, SEGUIR, TEXTO_SEGUIR};
constexpr texto_pausa PREGUNTA{PREGUNTA_TERMINAR, TEXTO_PREGUNTA, TECLAS_PREGUNTA,
                               TEXTO_TECLAS_PREGUNTA};

constexpr auto DURACION_MENSAJE = std::chrono::milliseconds(2000);
constexpr auto DURACION_NIVEL_SUPERADO = std::chrono::milliseconds(1500);

// What stands over the playfield while play waits, drawn again with the game after a
// change of mode.
struct {
    const texto_pausa *pausa; // the pause's or the question's, or null
    const char *titulo;    // a message's, or null
    bool con_puntos;
} encima;

// Raised by the library's own thread when the window loses the keyboard focus.
std::atomic<bool> foco_perdido{false};

int color_mensaje()
{
    return makecol(255, 255, 0);
}

// Outlined text over the playfield, in playfield pixels, straight to the screen.
void escribe_en_campo(rectangulo r, int color, const char *texto)
{
    escribe_texto(screen, font, origen_x + escala * r.x, origen_y + escala * r.y, escala * r.ancho,
                  escala * r.alto, color, -1, "%s", texto);
}

// The dark panel under a text, straight to the screen.
void dibuja_panel(rectangulo r)
{
    rectfill(screen, origen_x + escala * r.x, origen_y + escala * r.y,
             origen_x + escala * (r.x + r.ancho) - 1, origen_y + escala * (r.y + r.alto) - 1,
             makecol(0, 0, 85));
}

// A line of a message, centred, its letters as wide as the title's.
void escribe_centrado(int y, int alto, const char *texto)
{
    int ancho = ((text_length(font, texto) + 2) * FIN_ANCHO) / (text_length(font, FIN) + 2);
    if (ancho > ANCHO_MAXIMO_MENSAJE)
        ancho = ANCHO_MAXIMO_MENSAJE;
    escribe_en_campo({(ANCHO_CAMPO - ancho) / 2, y, ancho, alto}, color_mensaje(), texto);
}

// A title on its panel over the playfield, and under it the score when given.
void escribe_mensaje(const char *titulo, const int32_t *puntos)
{
    const rectangulo panel = puntos ? PANEL_TITULO_Y_PUNTOS : PANEL_TITULO;
    encima.titulo = titulo;
    encima.con_puntos = puntos != nullptr;
    dibuja_panel(panel);
    escribe_centrado(TITULO_Y, TITULO_ALTO, titulo);
    if (puntos) {
        char linea[32];
        uszprintf(linea, sizeof linea, "Puntos: %d", static_cast<int>(*puntos));
        escribe_centrado(PUNTOS_Y, PUNTOS_ALTO, linea);
    }
    marca_zona_borrado(lista_repintado, panel.x, panel.y, panel.ancho, panel.alto);
}

// A message stays its time, or until one of the keys is pressed from now on: that key,
// or 0 when the time ran out or the program was asked to close.
int espera_mensaje(std::chrono::milliseconds duracion, std::initializer_list<int> teclas)
{
    olvida_pulsaciones();
    auto fin = ahora_teclado() + duracion;
    while (ahora_teclado() < fin && !cierre_pedido()) {
        if (int k = tecla_pulsada(teclas)) {
            encima.titulo = nullptr;
            return k;
        }
        rest(PAUSA_ESPERA_MS);
    }
    encima.titulo = nullptr;
    return 0;
}

void dibuja_pausa(const texto_pausa &t)
{
    dibuja_panel(PANEL_PAUSA);
    escribe_en_campo(t.donde_titulo, color_mensaje(), t.titulo);
    escribe_en_campo(t.donde_teclas, makecol(255, 255, 255), t.teclas);
}

// The game's clocks stood still: the ticks of the wait are not run, and a serve waits its
// one to two seconds again from now. A focus lost meanwhile changes nothing.
void reanuda(int32_t *segundo_saque)
{
    foco_perdido.store(false);
    ticks_juego.store(0);
    *segundo_saque = segundos.load();
}

// The help covered the whole screen: the grey frame and the scoreboard come back, and the
// whole playfield at the next frame.
void vuelve_de_la_ayuda()
{
    dibuja_marco_pantalla(screen);
    marca_zona_borrado(lista_repintado, 0, 0, ANCHO_CAMPO, ALTO_CAMPO);
}

// "NO HAY NINGÚN NIVEL" over an empty playfield.
void dibuja_sin_niveles(void *)
{
    dibuja_marco_pantalla(screen);
    rectfill(screen, origen_x, origen_y, origen_x + escala * ANCHO_CAMPO - 1,
             origen_y + escala * ALTO_CAMPO - 1, makecol(0, 0, 0));
    escribe_en_campo({20, TITULO_Y, FIN_ANCHO, TITULO_ALTO}, color_mensaje(),
                     "NO HAY NINGÚN NIVEL");
}

} // namespace

void redibuja_partida(void *contexto)
{
    auto *datos = static_cast<datos_juego *>(contexto);
    if (!datos)
        return;
    vuelve_de_la_ayuda(); // the frame, the scoreboard and the whole playfield
    dibuja_pantalla(datos);
    if (encima.pausa)
        dibuja_pausa(*encima.pausa);
    if (encima.titulo)
        escribe_mensaje(encima.titulo, encima.con_puntos ? &datos->puntos : nullptr);
}

void al_perder_el_foco()
{
    if (!pantalla_cambiada_hace_poco())
        foco_perdido.store(true);
}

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

int ayuda_pedida(datos_juego *datos)
{
    if (!datos) {
        eprintf("ayuda_pedida: puntero nulo");
        return 0;
    }
    return (datos->pulsadas & PULSA_F1) && !(datos->estado & JUEGO_ABANDONO) ? 1 : 0;
}

namespace {

// The pause's panel until P, ENTER or ESC, or a close request (0); F1 shows the help and
// comes back, S turns the sound over. The game then goes on as after a pause.
int espera_en_pausa(datos_juego *datos, int32_t *segundo_saque, const texto_pausa &t)
{
    // The key that paused, still held, does not resume at once; a key pressed once the
    // panel shows counts. Nothing is logged: a replay, which never pauses, traces the same.
    olvida_pulsaciones();
    dibuja_pausa(t);
    encima.pausa = &t;
    int k = 0;
    for (;;) {
        k = tecla_pulsada({KEY_ESC, KEY_P, KEY_ENTER, KEY_F1, KEY_S});
        // Sound off and on without leaving the pause; the scoreboard shows it.
        if (k == KEY_S) {
            cambia_sonido();
            dibuja_marcador(screen, datos);
            continue;
        }
        if (k == KEY_F1) {
            // Back to the paused game as it stood, the pause over it again.
            muestra_pantalla_ayuda();
            vuelve_de_la_ayuda();
            dibuja_pantalla(datos);
            dibuja_pausa(t);
            olvida_pulsaciones();
            continue;
        }
        if (cierre_pedido())
            k = 0;
        if (k != 0 || cierre_pedido())
            break;
        rest(PAUSA_ESPERA_MS);
    }
    encima.pausa = nullptr;
    marca_zona_borrado(lista_repintado, PANEL_PAUSA.x, PANEL_PAUSA.y, PANEL_PAUSA.ancho,
                       PANEL_PAUSA.alto);
    reanuda(segundo_saque);
    return k;
}

} // namespace

void pausa_partida(datos_juego *datos, int32_t *segundo_saque)
{
    if (!datos || !segundo_saque) {
        eprintf("pausa_partida: punteros nulos");
        return;
    }
    // A close request leaves the game as ESC does.
    if (espera_en_pausa(datos, segundo_saque, PAUSA) == KEY_ESC || cierre_pedido())
        datos->estado |= JUEGO_ABANDONO;
}

bool pregunta_si_terminar(datos_juego *datos, int32_t *segundo_saque)
{
    if (!datos || !segundo_saque) {
        eprintf("pregunta_si_terminar: punteros nulos");
        return false;
    }
    if (espera_en_pausa(datos, segundo_saque, PREGUNTA) == KEY_ESC) {
        deja_con_escape(datos);
        return true;
    }
    if (cierre_pedido())
        datos->estado |= JUEGO_ABANDONO;
    return false;
}

void ayuda_en_partida(datos_juego *datos, int32_t *segundo_saque)
{
    if (!datos || !segundo_saque) {
        eprintf("ayuda_en_partida: punteros nulos");
        return;
    }
    muestra_pantalla_ayuda();
    if (cierre_pedido())
        datos->estado |= JUEGO_ABANDONO;
    vuelve_de_la_ayuda();
    reanuda(segundo_saque);
}

void muestra_fin_de_partida(datos_juego *datos)
{
    if (!datos) {
        eprintf("muestra_fin_de_partida: puntero nulo");
        return;
    }
    redibujo_en_vigor redibujo(redibuja_partida, datos);
    // A finished level returns before its last frame is drawn: the message goes over
    // the game as it ended, score included.
    dibuja_pantalla(datos);
    escribe_mensaje(FIN, &datos->puntos);
    suena(SONIDO_FIN_PARTIDA);
    espera_mensaje(DURACION_MENSAJE, {KEY_SPACE, KEY_ENTER, KEY_ESC});
}

void muestra_victoria(datos_juego *datos)
{
    if (!datos) {
        eprintf("muestra_victoria: puntero nulo");
        return;
    }
    redibujo_en_vigor redibujo(redibuja_partida, datos);
    dibuja_pantalla(datos);
    escribe_mensaje(ENHORABUENA, &datos->puntos);
    espera_mensaje(DURACION_MENSAJE, {KEY_SPACE, KEY_ENTER, KEY_ESC});
}

int muestra_nivel_superado()
{
    escribe_mensaje("NIVEL SUPERADO", nullptr);
    int k = espera_mensaje(DURACION_NIVEL_SUPERADO, {KEY_SPACE, KEY_ENTER, KEY_ESC});
    return k == KEY_ESC || cierre_pedido() ? 1 : 0;
}

void muestra_sin_niveles()
{
    // No level ever drew the playfield: the menu is still on the screen.
    redibujo_en_vigor redibujo(dibuja_sin_niveles);
    dibuja_sin_niveles(nullptr);
    espera_mensaje(DURACION_MENSAJE, {KEY_SPACE, KEY_ENTER, KEY_ESC});
}
