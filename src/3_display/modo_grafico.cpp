// modo_grafico.cpp -- entering the game's graphics mode with its palette, and leaving it.
#include "display.h"

#include "diagnostics.h"
#include "platform.h"

#include <cstring>

namespace {

constexpr int ANCHO_POR_DEFECTO = 320;
constexpr int ALTO_POR_DEFECTO = 200;
// Sizes beyond this are accepted by set_gfx_mode and then abort the process
// inside the X11 driver; only a damaged or hand-edited file holds them.
constexpr int LADO_MAXIMO = 32767;

constexpr const char *CLAVE_ANCHO = "ancho_pantalla";
constexpr const char *CLAVE_ALTO = "alto_pantalla";

// Only a mode the game went on to play in is stored: a cancelled dialog or a
// refused size must not come back at the next start.
bool modo_aceptado = false;

// ---- The mode dialog in Spanish ------------------------------------------------------------
// The library asks its [language] texts by name (spaces as underscores). The names
// of the real drivers it shows as they are, untranslated, in every language.
constexpr const char *TEXTOS_DIALOGO[][2] = {
    {"Graphics_Mode", "Modo gráfico"},
    {"OK", "Aceptar"},
    {"Cancel", "Cancelar"},
    {"Autodetect", "Autodetectar"},
    {"Auto_fullscreen", "Pantalla completa"},
    {"Auto_windowed", "En ventana"},
    {"colors", "colores"},
};

// Any other text is left to the library (NULL), in its own language.
const char *texto_del_dialogo(const char *nombre, const char *)
{
    for (const auto &t : TEXTOS_DIALOGO)
        if (strcmp(nombre, t[0]) == 0)
            return t[1];
    return nullptr;
}

// ---- Which sizes the game can use ------------------------------------------------------------

// The desktop bounds a window; 0 x 0 where the system has no desktop.
void tamanio_escritorio(int *ancho, int *alto)
{
    if (get_desktop_resolution(ancho, alto) != 0)
        *ancho = *alto = 0;
}

bool cabe_en_escritorio(int ancho, int alto)
{
    int w, h;
    tamanio_escritorio(&w, &h);
    return w <= 0 || h <= 0 || (ancho <= w && alto <= h);
}

bool es_tarjeta_en_ventana(int tarjeta)
{
    // Autodetection falls back to a window where no full screen of that size exists.
    if (tarjeta == GFX_AUTODETECT || tarjeta == GFX_AUTODETECT_WINDOWED)
        return true;
    _DRIVER_INFO *lista = system_driver->gfx_drivers ? system_driver->gfx_drivers()
                                                     : _gfx_driver_list;
    for (; lista && lista->driver; lista++)
        if (lista->id == tarjeta)
            return static_cast<GFX_DRIVER *>(lista->driver)->windowed != 0;
    return false;
}

// Whether a size can be played in; when not, says why in the error queue.
bool tamanio_utilizable(int ancho, int alto)
{
    if (ancho < ANCHO_MINIMO || alto < ALTO_MINIMO) {
        eprintf("La resolucion seleccionada (%dx%d) es demasiado pequenia.", ancho, alto);
        eprintf("El minimo para jugar es %dx%d. Ejecuta el programa con -r.", ANCHO_MINIMO,
                ALTO_MINIMO);
        return false;
    }
    // Beyond the maximum the X11 driver aborts; any desktop is smaller anyway.
    int w, h;
    tamanio_escritorio(&w, &h);
    if (ancho > LADO_MAXIMO || alto > LADO_MAXIMO || !cabe_en_escritorio(ancho, alto)) {
        eprintf("La resolucion seleccionada (%dx%d) no cabe en el escritorio (%dx%d).", ancho,
                alto, w, h);
        return false;
    }
    return true;
}

// The mode in force, not the size asked for: a full screen is free of the desktop.
bool modo_utilizable()
{
    if (SCREEN_W < ANCHO_MINIMO || SCREEN_H < ALTO_MINIMO || is_windowed_mode())
        return tamanio_utilizable(SCREEN_W, SCREEN_H);
    return true;
}

// ---- Opening modes ------------------------------------------------------------------------------

// 0 with the size stored, 1 when either key is missing (nothing stored yet).
int lee_tamanio_configurado(int *ancho, int *alto)
{
    *ancho = get_config_int(SECCION_CONFIG, CLAVE_ANCHO, ANCHO_POR_DEFECTO);
    *alto = get_config_int(SECCION_CONFIG, CLAVE_ALTO, ALTO_POR_DEFECTO);
    bool guardado = get_config_string(SECCION_CONFIG, CLAVE_ANCHO, nullptr) &&
                    get_config_string(SECCION_CONFIG, CLAVE_ALTO, nullptr);
    return guardado ? 0 : 1;
}

void pon_paleta(const PALETTE paleta)
{
    set_palette(paleta);
    clear_to_color(screen, makecol(0, 0, 0));
}

bool abre_modo(int tarjeta, int ancho, int alto, const PALETTE paleta)
{
    if (set_gfx_mode(tarjeta, ancho, alto, 0, 0) != 0)
        return false;
    pon_paleta(paleta);
    return true;
}

bool abre_modo_seguro(int ancho, int alto, const PALETTE paleta)
{
    if (abre_modo(GFX_SAFE, ancho, alto, paleta))
        return true;
    eprintf("entra_en_modo_grafico: No se pudo establecer un modo grafico para el programa: %s",
            allegro_error);
    return false;
}

// The stored size when it can be used; otherwise the default size, in which the
// dialog fits, and *elegir set. 0, or 1 when not even the default opens.
int abre_modo_inicial(int ancho, int alto, const PALETTE paleta, bool *elegir)
{
    const bool por_defecto = ancho == ANCHO_POR_DEFECTO && alto == ALTO_POR_DEFECTO;
    if (tamanio_utilizable(ancho, alto)) {
        if (abre_modo_seguro(ancho, alto, paleta)) {
            if (modo_utilizable())
                return 0;
        } else if (por_defecto) {
            return 1;
        }
    }
    *elegir = true;
    return abre_modo_seguro(ANCHO_POR_DEFECTO, ALTO_POR_DEFECTO, paleta) ? 0 : 1;
}

// The dialog, until the player picks a mode that opens and can be used. It runs
// in the mode already open, and again in the safe mode of that size after every
// refusal. 0, 2 cancelled, 3 the safe mode could not be opened again.
int elige_modo(const PALETTE paleta)
{
    const int ancho_dialogo = SCREEN_W, alto_dialogo = SCREEN_H;
    hook_config_section("language", nullptr, texto_del_dialogo, nullptr);
    for (;;) {
        int tarjeta = GFX_AUTODETECT, ancho = 0, alto = 0, profundidad = get_color_depth();
        if (!gfx_mode_select_filter(&tarjeta, &ancho, &alto, &profundidad, filtra_modo)) {
            eprintf("entra_en_modo_grafico: El usuario salio del programa.");
            return 2;
        }
        if (tarjeta == GFX_NONE) {
            eprintf("entra_en_modo_grafico: ningun modo grafico sirve para el programa.");
            return 2;
        }
        if (!abre_modo(tarjeta, ancho, alto, paleta))
            eprintf("entra_en_modo_grafico: no se pudo activar modo %dx%d", ancho, alto);
        else if (modo_utilizable())
            return 0;
        if (!abre_modo_seguro(ancho_dialogo, alto_dialogo, paleta))
            return 3;
    }
}

// text_mode is the compatibility call that makes plain textout() transparent.
void fondo_de_texto_transparente()
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    text_mode(-1);
#pragma GCC diagnostic pop
}

} // namespace

int filtra_modo(int tarjeta, int ancho, int alto, int profundidad)
{
    if (profundidad != get_color_depth()) // everything is drawn in the default depth
        return 1;
    if (ancho < ANCHO_MINIMO || alto < ALTO_MINIMO)
        return 1;
    if (es_tarjeta_en_ventana(tarjeta) && !cabe_en_escritorio(ancho, alto))
        return 1;
    return 0;
}

int entra_en_modo_grafico()
{
    int ancho, alto;
    // Nothing stored yet (a first start, or one whose dialog was cancelled): ask.
    bool elegir = lee_tamanio_configurado(&ancho, &alto) != 0 || bit_programa(EST_CAMBIO_MODO);
    PALETTE paleta;
    generate_332_palette(paleta);
    paleta[0].r = paleta[0].g = paleta[0].b = 0;
    modo_aceptado = false;
    if (abre_modo_inicial(ancho, alto, paleta, &elegir) != 0)
        return 1;
    // From here on the shutdown leaves the mode, whatever happens next.
    activa_bit_programa(EST_MODO_GRAFICO);

    if (elegir) {
        int r = elige_modo(paleta);
        if (r != 0)
            return r;
    }
    modo_aceptado = true;
    if (inicializa_motor_grafico() != 0)
        return 5;
    fondo_de_texto_transparente();
    lprintf("Modo grafico: %dx%d", SCREEN_W, SCREEN_H);
    return 0;
}

void anota_modo_grafico()
{
    if (!bit_programa(EST_MODO_GRAFICO) || !modo_aceptado)
        return;
    set_config_int(SECCION_CONFIG, CLAVE_ANCHO, SCREEN_W);
    set_config_int(SECCION_CONFIG, CLAVE_ALTO, SCREEN_H);
}

void sal_del_modo_grafico()
{
    if (!bit_programa(EST_MODO_GRAFICO))
        return;
    anota_modo_grafico();
    modo_aceptado = false;
    desactiva_bit_programa(EST_MODO_GRAFICO);
    if (set_gfx_mode(GFX_TEXT, 0, 0, 0, 0) != 0) {
        eprintf("sal_del_modo_grafico: no se pudo volver al modo anterior (?]");
        eprintf("%s", allegro_error);
    }
    finaliza_motor_grafico();
}
