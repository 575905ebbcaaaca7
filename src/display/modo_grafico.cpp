// modo_grafico.cpp -- entering the game's graphics mode with its palette, and leaving it.
#include "display/display.h"

#include "diagnostics/diagnostics.h"
#include "frame/frame.h"

namespace {

constexpr int ANCHO_POR_DEFECTO = 320;
constexpr int ALTO_POR_DEFECTO = 200;
// Sizes beyond this are accepted by set_gfx_mode and then abort the process
// inside the X11 driver; only a damaged or hand-edited file holds them.
constexpr int LADO_MAXIMO = 32767;

constexpr const char *CLAVE_ANCHO = "ancho_pantalla";
constexpr const char *CLAVE_ALTO = "alto_pantalla";

bool lado_valido(int lado) { return lado >= 1 && lado <= LADO_MAXIMO; }

// The stored size, or the default when either side is out of range.
void lee_tamanio_configurado(int *ancho, int *alto)
{
    *ancho = get_config_int(SECCION_CONFIG, CLAVE_ANCHO, ANCHO_POR_DEFECTO);
    *alto = get_config_int(SECCION_CONFIG, CLAVE_ALTO, ALTO_POR_DEFECTO);
    if (!lado_valido(*ancho) || !lado_valido(*alto)) {
        *ancho = ANCHO_POR_DEFECTO;
        *alto = ALTO_POR_DEFECTO;
    }
}

void pon_paleta(const PALETTE paleta)
{
    set_palette(paleta);
    clear_to_color(screen, makecol(0, 0, 0));
}

// The dialog runs in the safe mode already open; 0, or the code 2 or 3.
int elige_modo(const PALETTE paleta)
{
    int tarjeta = GFX_AUTODETECT, ancho = 0, alto = 0;
    if (!gfx_mode_select(&tarjeta, &ancho, &alto)) {
        eprintf("entra_en_modo_grafico: El usuario salio del programa.");
        return 2;
    }
    if (set_gfx_mode(tarjeta, ancho, alto, 0, 0) != 0) {
        eprintf("entra_en_modo_grafico: no se pudo activar modo %dx%d", ancho, alto);
        return 3;
    }
    pon_paleta(paleta);
    return 0;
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

int entra_en_modo_grafico()
{
    int ancho, alto;
    lee_tamanio_configurado(&ancho, &alto);
    if (set_gfx_mode(GFX_SAFE, ancho, alto, 0, 0) != 0) {
        eprintf("entra_en_modo_grafico: No se pudo establecer un modo grafico para el "
                "programa: %s",
                allegro_error);
        return 1;
    }
    PALETTE paleta;
    generate_332_palette(paleta);
    paleta[0].r = paleta[0].g = paleta[0].b = 0;
    pon_paleta(paleta);
    // From here on the shutdown leaves the mode, whatever happens next.
    activa_bit_programa(EST_MODO_GRAFICO);

    if (bit_programa(EST_CAMBIO_MODO)) {
        int r = elige_modo(paleta);
        if (r != 0)
            return r;
    }
    // The mode in force, not the size asked for.
    if (SCREEN_W < ANCHO_MINIMO || SCREEN_H < ALTO_MINIMO) {
        eprintf("La resolucion seleccionada (%dx%d) es demasiado pequenia.", SCREEN_W, SCREEN_H);
        eprintf("El minimo para jugar es %dx%d. Ejecuta el programa con -r.", ANCHO_MINIMO,
                ALTO_MINIMO);
        return 4;
    }
    if (inicializa_motor_grafico() != 0)
        return 5;
    fondo_de_texto_transparente();
    lprintf("Modo grafico: %dx%d", SCREEN_W, SCREEN_H);
    return 0;
}

void sal_del_modo_grafico()
{
    if (!bit_programa(EST_MODO_GRAFICO))
        return;
    // A refused mode change can leave no driver (0 x 0): then the configured
    // size stays, so the next run can still open a mode.
    if (SCREEN_W > 0 && SCREEN_H > 0) {
        set_config_int(SECCION_CONFIG, CLAVE_ANCHO, SCREEN_W);
        set_config_int(SECCION_CONFIG, CLAVE_ALTO, SCREEN_H);
    }
    desactiva_bit_programa(EST_MODO_GRAFICO);
    if (set_gfx_mode(GFX_TEXT, 0, 0, 0, 0) != 0) {
        eprintf("sal_del_modo_grafico: no se pudo volver al modo anterior (?]");
        eprintf("%s", allegro_error);
    }
    finaliza_motor_grafico();
}
