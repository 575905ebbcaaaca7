// opciones.cpp -- the player's options: the rules, the sound and its volume, the screen and
// the ball's speed at the serve, on a screen of their own one key away from the menu.
#include "juego.h"
#include "sonido.h"

#include "diagnostico.h"
#include "pantalla.h"
#include "plataforma.h"

#include <allegro.h>

#include <vector>

reglas_juego reglas_elegidas = REGLAS_CLASICAS;
velocidad_saque saque_elegido = SAQUE_NORMAL;

namespace {

velocidad_saque saque_leido = SAQUE_NORMAL; // as the configuration had it

constexpr const char *NOMBRES_SAQUE[NUM_VELOCIDADES_SAQUE] = {"lenta", "normal", "rapida"};
// A quarter slower or faster than the one pixel a tick of the normal serve: a player who
// wants time to get under the first ball, or less of a wait for it.
constexpr fixed VELOCIDADES_SAQUE[NUM_VELOCIDADES_SAQUE] = {3 << 14, 1 << 16, 5 << 14};

// ---- The rows ---------------------------------------------------------------------------

enum fila_opciones { FILA_REGLAS, FILA_SONIDO, FILA_VOLUMEN, FILA_PANTALLA, FILA_SAQUE, FILA_VOLVER,
                     NUM_FILAS };

// The options screen's state while it shows.
struct estado_opciones {
    int fila = FILA_REGLAS;
    std::vector<pantalla_ofrecida> pantallas;
};

const char *texto_saque(velocidad_saque v)
{
    static const char *const textos[NUM_VELOCIDADES_SAQUE] = {"lenta", "normal", "r\xC3\xA1pida"};
    return textos[v < NUM_VELOCIDADES_SAQUE ? v : SAQUE_NORMAL];
}

// Which offered screen is in force: the full screen, or the window of its size.
int pantalla_elegida(const estado_opciones &e)
{
    const pantalla_ofrecida ahora = pantalla_en_uso();
    for (size_t i = 0; i < e.pantallas.size(); i++) {
        const pantalla_ofrecida &p = e.pantallas[i];
        if (p.completa == ahora.completa &&
            (p.completa || (p.ancho == ahora.ancho && p.alto == ahora.alto)))
            return static_cast<int>(i);
    }
    return -1;
}

void texto_de_fila(int fila, char *texto, int tam)
{
    const pantalla_ofrecida p = pantalla_en_uso();
    switch (fila) {
    case FILA_REGLAS:
        uszprintf(texto, tam, "Reglas: %s",
                  reglas_elegidas == REGLAS_CON_EFECTO ? "con efecto" : "cl\xC3\xA1sicas");
        break;
    case FILA_SONIDO:
        uszprintf(texto, tam, "Sonido: %s", sonido_activo() ? "s\xC3\xAD" : "no");
        break;
    case FILA_VOLUMEN:
        uszprintf(texto, tam, "Volumen: %d %%", volumen_sonido());
        break;
    case FILA_PANTALLA:
        uszprintf(texto, tam, "Pantalla: %s %dx%d", p.completa ? "completa" : "ventana", p.ancho,
                  p.alto);
        break;
    case FILA_SAQUE:
        uszprintf(texto, tam, "Saque: %s", texto_saque(saque_elegido));
        break;
    default:
        ustrzcpy(texto, tam, "VOLVER");
        break;
    }
}

// ---- Drawing ------------------------------------------------------------------------------

constexpr const char *TITULO = "OPCIONES";
constexpr const char *PIE = "FLECHAS: elegir y cambiar \xC2\xB7 ESC: volver"; // a middle dot, UTF-8
// Ten bands down the screen: the title in the first two, a row in each of the next six,
// an empty one, the keys in the last.
constexpr int BANDAS = 10;
constexpr int PRIMERA_BANDA_FILAS = 2;

int alto_banda()
{
    return SCREEN_H / BANDAS;
}

// A line of letters `alto` high and as wide as they are (never wider than the screen),
// centred on the band.
void escribe_linea(BITMAP *destino, int banda, int alto, int color, const char *texto)
{
    int ancho = (text_length(font, texto) + 2) * alto / (text_height(font) + 2);
    if (ancho > SCREEN_W - 4)
        ancho = SCREEN_W - 4;
    const int h = alto_banda();
    escribe_texto(destino, font, (SCREEN_W - ancho) / 2, banda * h + (h - alto) / 2, ancho, alto,
                  color, -1, "%s", texto);
}

void dibuja_opciones(const estado_opciones &e)
{
    BITMAP *b = create_bitmap(SCREEN_W, SCREEN_H);
    if (!b) {
        eprintf("muestra_opciones: no hay suficiente memoria.");
        return;
    }
    clear(b);
    const int h = alto_banda();
    escribe_texto(b, font, SCREEN_W / 4, h / 4, SCREEN_W / 2, 3 * h / 2, makecol(255, 255, 0), -1,
                  "%s", TITULO);
    for (int f = 0; f < NUM_FILAS; f++) {
        char texto[64], marcado[72];
        texto_de_fila(f, texto, sizeof texto);
        const bool elegida = f == e.fila;
        // The row being changed shows which way its arrows go.
        if (elegida && f != FILA_VOLVER)
            uszprintf(marcado, sizeof marcado, "< %s >", texto);
        else
            ustrzcpy(marcado, sizeof marcado, texto);
        escribe_linea(b, PRIMERA_BANDA_FILAS + f, h / 2,
                      elegida ? makecol(0, 128, 255) : makecol(0, 255, 0), marcado);
    }
    escribe_linea(b, BANDAS - 1, 2 * h / 5, makecol(192, 192, 192), PIE);
    blit(b, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    destroy_bitmap(b);
}

void redibuja_opciones(void *contexto)
{
    auto *e = static_cast<estado_opciones *>(contexto);
    // A window's sizes depend on the desktop, the full screen's on the mode: offered anew.
    e->pantallas = pantallas_ofrecidas();
    dibuja_opciones(*e);
    olvida_raton();
}

// ---- Changing an option -------------------------------------------------------------------------

// Moves to the next (paso 1) or previous (-1) value of the row. True when it changed.
bool cambia_fila(estado_opciones &e, int paso)
{
    switch (e.fila) {
    case FILA_REGLAS:
        reglas_elegidas = reglas_elegidas == REGLAS_CLASICAS ? REGLAS_CON_EFECTO : REGLAS_CLASICAS;
        lprintf("muestra_opciones: reglas %s",
                reglas_elegidas == REGLAS_CON_EFECTO ? "con_efecto" : "clasicas");
        return true;
    case FILA_SONIDO:
        cambia_sonido();
        lprintf("muestra_opciones: sonido %s", sonido_activo() ? "activado" : "desactivado");
        return true;
    case FILA_VOLUMEN: {
        const int antes = volumen_sonido();
        fija_volumen(antes + paso * PASO_VOLUMEN);
        if (volumen_sonido() == antes)
            return false;
        lprintf("muestra_opciones: volumen %d", volumen_sonido());
        return true;
    }
    case FILA_PANTALLA: {
        const int i = pantalla_elegida(e) + paso;
        if (i < 0 || i >= static_cast<int>(e.pantallas.size()))
            return false;
        // Drawn again by redibuja_opciones in the new mode.
        return cambia_pantalla(e.pantallas[i]) == CAMBIO_HECHO;
    }
    case FILA_SAQUE: {
        const int v = saque_elegido + paso;
        if (v < 0 || v >= NUM_VELOCIDADES_SAQUE)
            return false;
        saque_elegido = static_cast<velocidad_saque>(v);
        lprintf("muestra_opciones: velocidad del saque %s", nombre_de_saque(saque_elegido));
        return true;
    }
    default:
        return false;
    }
}

// The row under the pointer at screen row y, or -1.
int fila_bajo_puntero(int y)
{
    const int h = alto_banda();
    if (h <= 0 || y < 0)
        return -1;
    const int f = y / h - PRIMERA_BANDA_FILAS;
    return f >= 0 && f < NUM_FILAS ? f : -1;
}

// One pass over the keys and the mouse: true when the screen is to close.
bool atiende_opciones(estado_opciones &e)
{
    bool pulsadas[KEY_MAX];
    toma_pulsaciones(pulsadas); // F11 and Alt+Enter switch the screen in there
    const int antes = e.fila;
    int paso = 0;
    bool cierra = pulsadas[KEY_ESC] || pulsadas[KEY_F2] || cierre_pedido();
    if (pulsadas[KEY_UP])
        e.fila = (e.fila + NUM_FILAS - 1) % NUM_FILAS;
    if (pulsadas[KEY_DOWN])
        e.fila = (e.fila + 1) % NUM_FILAS;
    if (pulsadas[KEY_LEFT])
        paso = -1;
    if (pulsadas[KEY_RIGHT] || (pulsadas[KEY_ENTER] && e.fila != FILA_VOLVER))
        paso = 1;
    cierra = cierra || (pulsadas[KEY_ENTER] && e.fila == FILA_VOLVER);
    if (pulsadas[KEY_S])
        cambia_sonido();
    // Pointing at a row selects it; a click on its left half goes back, on its right
    // half forward, on VOLVER closes.
    const lectura_raton raton = toma_raton();
    const int apuntada = fila_bajo_puntero(raton.clic ? raton.clic_y : raton.y);
    if (apuntada >= 0 && (raton.movido || raton.clic))
        e.fila = apuntada;
    if (raton.clic && apuntada == FILA_VOLVER)
        cierra = true;
    else if (raton.clic && apuntada >= 0)
        paso = raton.x < SCREEN_W / 2 ? -1 : 1;
    bool cambio = e.fila != antes || pulsadas[KEY_S];
    if (paso != 0 && cambia_fila(e, paso))
        cambio = true;
    if (cambio && !cierra) {
        // Heard at the volume just chosen.
        suena(SONIDO_MENU_MUEVE);
        dibuja_opciones(e);
    }
    return cierra;
}

} // namespace

fixed velocidad_de_saque(velocidad_saque v)
{
    return VELOCIDADES_SAQUE[v < NUM_VELOCIDADES_SAQUE ? v : SAQUE_NORMAL];
}

const char *nombre_de_saque(velocidad_saque v)
{
    return NOMBRES_SAQUE[v < NUM_VELOCIDADES_SAQUE ? v : SAQUE_NORMAL];
}

bool saque_de_nombre(const char *nombre, velocidad_saque *v)
{
    if (!nombre || !v)
        return false;
    for (int i = 0; i < NUM_VELOCIDADES_SAQUE; i++)
        if (ustricmp(nombre, NOMBRES_SAQUE[i]) == 0) {
            *v = static_cast<velocidad_saque>(i);
            return true;
        }
    return false;
}

void lee_opciones()
{
    velocidad_saque v = SAQUE_NORMAL;
    saque_de_nombre(get_config_string(SECCION_CONFIG, CLAVE_VELOCIDAD_SAQUE, nullptr), &v);
    saque_elegido = saque_leido = v;
}

void guarda_opciones()
{
    if (saque_elegido != saque_leido)
        set_config_string(SECCION_CONFIG, CLAVE_VELOCIDAD_SAQUE, nombre_de_saque(saque_elegido));
    saque_leido = saque_elegido;
}

void muestra_opciones()
{
    estado_opciones e;
    e.pantallas = pantallas_ofrecidas();
    redibujo_en_vigor redibujo(redibuja_opciones, &e);
    lprintf("muestra_opciones: opciones abiertas");
    dibuja_opciones(e);
    // The F2 that opened it, still held, does not close it.
    olvida_pulsaciones();
    olvida_raton();
    while (!atiende_opciones(e))
        rest(PAUSA_ESPERA_MS);
    lprintf("muestra_opciones: opciones cerradas");
    olvida_pulsaciones();
    olvida_raton();
}
