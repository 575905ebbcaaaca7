// modo_grafico.cpp -- entering the game's graphics mode with its palette (the stored one,
// or the player's choice in the mode dialog), and leaving it with the choice stored.
#include "pantalla.h"

#include "diagnostico.h"
#include "plataforma.h"

#include <atomic>
#include <chrono>
#include <cstring>

namespace {

constexpr int ANCHO_POR_DEFECTO = 320;
constexpr int ALTO_POR_DEFECTO = 200;
// Sizes beyond this are accepted by set_gfx_mode and then abort the process
// inside the X11 driver; only a damaged or hand-edited file holds them.
constexpr int LADO_MAXIMO = 32767;

constexpr const char *CLAVE_ANCHO = "ancho_pantalla";
constexpr const char *CLAVE_ALTO = "alto_pantalla";
constexpr const char *CLAVE_TARJETA = "tarjeta_grafica"; // the driver, beside the size

// A graphics mode is open: from then on the shutdown leaves it.
bool en_modo_grafico = false;
// Only a mode the game went on to play in is stored: a cancelled dialog or a
// refused size must not come back at the next start.
bool modo_aceptado = false;
// The driver the game plays in, stored at the end; GFX_SAFE stores none.
int tarjeta_en_uso = GFX_SAFE;
// The last window played in, for F11 back from the full screen; 0 x 0 before any.
int ventana_ancho = 0, ventana_alto = 0;

// What quimbelo.cfg holds; a missing driver is GFX_SAFE.
struct modo_guardado {
    modo_elegido modo;
    bool hay_tamano;
};

// ---- Which sizes the game can use ------------------------------------------------------------

// The desktop bounds a window; 0 x 0 where the system has no desktop.
void tamano_escritorio(int *ancho, int *alto)
{
    if (get_desktop_resolution(ancho, alto) != 0)
        *ancho = *alto = 0;
}

bool cabe_en_escritorio(int ancho, int alto)
{
    int w, h;
    tamano_escritorio(&w, &h);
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

// Whether a size can be played in, in a window or else a full screen; when not, says
// why in the error queue.
bool tamano_utilizable(int ancho, int alto, bool en_ventana = true)
{
    if (ancho < ANCHO_MINIMO || alto < ALTO_MINIMO) {
        eprintf("La resolucion seleccionada (%dx%d) es demasiado pequenia.", ancho, alto);
        eprintf("El minimo para jugar es %dx%d. Ejecuta el programa con -r.", ANCHO_MINIMO,
                ALTO_MINIMO);
        return false;
    }
    // Beyond the maximum the X11 driver aborts; any desktop is smaller anyway.
    int w, h;
    tamano_escritorio(&w, &h);
    if (ancho > LADO_MAXIMO || alto > LADO_MAXIMO ||
        (en_ventana && !cabe_en_escritorio(ancho, alto))) {
        eprintf("La resolucion seleccionada (%dx%d) no cabe en el escritorio (%dx%d).", ancho,
                alto, w, h);
        return false;
    }
    return true;
}

// The same without a word: a full screen is free of the desktop.
bool tamano_valido(const modo_elegido &m)
{
    const bool en_ventana = m.tarjeta == GFX_SAFE || es_tarjeta_en_ventana(m.tarjeta);
    return m.ancho >= ANCHO_MINIMO && m.alto >= ALTO_MINIMO && m.ancho <= LADO_MAXIMO &&
           m.alto <= LADO_MAXIMO && (!en_ventana || cabe_en_escritorio(m.ancho, m.alto));
}

// The mode in force, not the size asked for: a full screen is free of the desktop.
bool modo_utilizable()
{
    if (SCREEN_W < ANCHO_MINIMO || SCREEN_H < ALTO_MINIMO || is_windowed_mode())
        return tamano_utilizable(SCREEN_W, SCREEN_H);
    return true;
}

// ---- Opening modes ------------------------------------------------------------------------------

modo_guardado lee_modo_configurado()
{
    modo_guardado g{};
    g.modo.ancho = get_config_int(SECCION_CONFIG, CLAVE_ANCHO, ANCHO_POR_DEFECTO);
    g.modo.alto = get_config_int(SECCION_CONFIG, CLAVE_ALTO, ALTO_POR_DEFECTO);
    g.hay_tamano = get_config_string(SECCION_CONFIG, CLAVE_ANCHO, nullptr) &&
                    get_config_string(SECCION_CONFIG, CLAVE_ALTO, nullptr);
    if (!tarjeta_de_nombre_guardado(get_config_string(SECCION_CONFIG, CLAVE_TARJETA, nullptr),
                                    &g.modo.tarjeta))
        g.modo.tarjeta = GFX_SAFE;
    return g;
}

void paleta_del_juego(PALETTE paleta)
{
    generate_332_palette(paleta);
    paleta[0].r = paleta[0].g = paleta[0].b = 0;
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
    ventana_abierta();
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

// The stored driver at the stored size. One that no longer works gives way to a window
// of that size, with its reason queued.
bool abre_modo_guardado(const modo_elegido &m, const PALETTE paleta)
{
    if (m.tarjeta == GFX_SAFE)
        return abre_modo_seguro(m.ancho, m.alto, paleta);
    if (abre_modo(m.tarjeta, m.ancho, m.alto, paleta)) {
        tarjeta_en_uso = m.tarjeta;
        return true;
    }
    char nombre[5];
    eprintf("entra_en_modo_grafico: el controlador grafico guardado (%s) no funciona: %s; "
            "se abre en ventana",
            nombre_de_tarjeta_guardado(m.tarjeta, nombre), allegro_error);
    if (!tamano_utilizable(m.ancho, m.alto))
        return false;
    if (abre_modo(GFX_AUTODETECT_WINDOWED, m.ancho, m.alto, paleta)) {
        tarjeta_en_uso = GFX_AUTODETECT_WINDOWED;
        return true;
    }
    return abre_modo_seguro(m.ancho, m.alto, paleta);
}

// Without the dialog, the stored mode when it can be used. With it (or when the stored
// one cannot be used: *elegir is then set), the safe mode at the stored size, or at the
// default size, in which the dialog fits. 0, or 1 when not even the default opens.
resultado_modo abre_modo_inicial(const modo_guardado &g, const PALETTE paleta, bool *elegir)
{
    const modo_elegido &m = g.modo;
    const bool por_defecto = m.ancho == ANCHO_POR_DEFECTO && m.alto == ALTO_POR_DEFECTO;
    const bool en_ventana = m.tarjeta == GFX_SAFE || es_tarjeta_en_ventana(m.tarjeta);
    // A full screen larger than the desktop is a good choice, though the dialog cannot
    // run in a window of its size.
    const bool sin_ventana = *elegir && !en_ventana && tamano_valido(m) &&
                             !cabe_en_escritorio(m.ancho, m.alto);
    if (!sin_ventana && tamano_utilizable(m.ancho, m.alto, en_ventana || *elegir)) {
        if (*elegir ? abre_modo_seguro(m.ancho, m.alto, paleta) : abre_modo_guardado(m, paleta)) {
            if (modo_utilizable())
                return MODO_ABIERTO;
        } else if (por_defecto) {
            return MODO_NINGUNO;
        }
    }
    *elegir = true;
    tarjeta_en_uso = GFX_SAFE;
    return abre_modo_seguro(ANCHO_POR_DEFECTO, ALTO_POR_DEFECTO, paleta) ? MODO_ABIERTO
                                                                         : MODO_NINGUNO;
}

// The dialog, until the player picks a mode that opens and can be used. It runs
// in the mode already open, and again in the safe mode of that size after every
// refusal, with the refused choice selected. 0, 2 cancelled or closed, 3 the safe mode
// could not be opened again.
resultado_modo elige_modo(const PALETTE paleta, modo_elegido preseleccion, bool exacta)
{
    const int ancho_dialogo = SCREEN_W, alto_dialogo = SCREEN_H;
    for (;;) {
        modo_elegido m{};
        const int r = dialogo_de_modos(preseleccion, exacta, &m);
        if (r == DIALOGO_CANCELADO) {
            eprintf("entra_en_modo_grafico: El usuario salio del programa.");
            return MODO_CANCELADO;
        }
        if (r == DIALOGO_CERRADO) {
            eprintf("entra_en_modo_grafico: se pidio cerrar el programa antes de elegir un modo.");
            return MODO_CANCELADO;
        }
        if (!abre_modo(m.tarjeta, m.ancho, m.alto, paleta)) {
            eprintf("entra_en_modo_grafico: no se pudo activar modo %dx%d", m.ancho, m.alto);
        } else if (modo_utilizable()) {
            tarjeta_en_uso = m.tarjeta;
            return MODO_ABIERTO;
        }
        if (!abre_modo_seguro(ancho_dialogo, alto_dialogo, paleta))
            return MODO_PERDIDO;
        preseleccion = m;
        exacta = true;
    }
}

// The ENTER that accepted the dialog is not the menu's. The change of mode made the library
// forget it held, and its auto-repeat would come as new presses: the game waits for it to
// be let go (a few seconds at most), then drops what it typed.
void suelta_tecla_del_dialogo()
{
    for (int i = 0; i < 500 && tecla_de_aceptar_sostenida() && !cierre_pedido(); i++)
        rest(PAUSA_ESPERA_MS);
    olvida_pulsaciones();
    olvida_raton();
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

resultado_modo entra_en_modo_grafico(bool elegir_modo)
{
    const modo_guardado guardado = lee_modo_configurado();
    // Nothing stored yet (a first start, or one whose dialog was cancelled): ask.
    bool elegir = !guardado.hay_tamano || elegir_modo;
    PALETTE paleta;
    paleta_del_juego(paleta);
    modo_aceptado = false;
    tarjeta_en_uso = GFX_SAFE;
    if (abre_modo_inicial(guardado, paleta, &elegir) != MODO_ABIERTO)
        return MODO_NINGUNO;
    // From here on the shutdown leaves the mode, whatever happens next.
    en_modo_grafico = true;

    if (elegir) {
        // The stored choice when it could be used (after -r): ENTER keeps it.
        const bool exacta = guardado.hay_tamano && tamano_valido(guardado.modo);
        modo_elegido preseleccion = guardado.modo;
        if (preseleccion.tarjeta == GFX_SAFE)
            preseleccion.tarjeta = GFX_AUTODETECT_WINDOWED;
        resultado_modo r = elige_modo(paleta, preseleccion, exacta);
        if (r != MODO_ABIERTO)
            return r;
        suelta_tecla_del_dialogo();
    }
    modo_aceptado = true;
    if (inicializa_motor_grafico() != 0)
        return MODO_SIN_DISPOSICION;
    fondo_de_texto_transparente();
    if (is_windowed_mode()) {
        ventana_ancho = SCREEN_W;
        ventana_alto = SCREEN_H;
    }
    lprintf("Modo grafico: %dx%d", SCREEN_W, SCREEN_H);
    return MODO_ABIERTO;
}

void anota_modo_grafico()
{
    if (!en_modo_grafico || !modo_aceptado)
        return;
    set_config_int(SECCION_CONFIG, CLAVE_ANCHO, SCREEN_W);
    set_config_int(SECCION_CONFIG, CLAVE_ALTO, SCREEN_H);
    char nombre[5];
    if (tarjeta_en_uso != GFX_SAFE)
        set_config_string(SECCION_CONFIG, CLAVE_TARJETA,
                          nombre_de_tarjeta_guardado(tarjeta_en_uso, nombre));
}

void sal_del_modo_grafico()
{
    if (!en_modo_grafico)
        return;
    anota_modo_grafico();
    modo_aceptado = false;
    en_modo_grafico = false;
    if (set_gfx_mode(GFX_TEXT, 0, 0, 0, 0) != 0) {
        eprintf("sal_del_modo_grafico: no se pudo volver al modo anterior (?]");
        eprintf("%s", allegro_error);
    }
    finaliza_motor_grafico();
}

// ---- Changing the mode while the game runs -------------------------------------------------

namespace {

// A window must leave the desktop room for its title bar and a panel, as the dialog's
// first choice does.
constexpr int MARGEN_VENTANA = 64;


bool es_completa()
{
    // A refused set_gfx_mode leaves the library without a driver to ask.
    return en_modo_grafico && gfx_driver && !is_windowed_mode();
}

// The window F11 goes back to: the last one, or the largest usual size leaving the margin.
pantalla_ofrecida ventana_de_vuelta()
{
    if (ventana_ancho > 0)
        return {false, ventana_ancho, ventana_alto};
    int w, h;
    tamano_escritorio(&w, &h);
    pantalla_ofrecida mejor{false, ANCHO_POR_DEFECTO * 2, ALTO_POR_DEFECTO * 3};
    for (const auto &t : TAMANIOS_HABITUALES)
        if ((w <= 0 || (t[0] <= w && t[1] + MARGEN_VENTANA <= h)) &&
            t[0] * t[1] > mejor.ancho * mejor.alto)
            mejor = {false, t[0], t[1]};
    return mejor;
}

using reloj = std::chrono::steady_clock;
std::atomic<reloj::rep> ultimo_cambio{0}; // reloj's count at the last change of mode
constexpr auto TRAS_EL_CAMBIO = std::chrono::seconds(1);

void anota_cambio()
{
    ultimo_cambio.store(reloj::now().time_since_epoch().count());
}

// Everything tied to the screen, made again for the mode now open.
void rehace_lo_de_la_pantalla()
{
    finaliza_motor_grafico();
    if (inicializa_motor_grafico() != 0)
        pide_cierre(); // reported; nothing can be drawn in it
    fondo_de_texto_transparente();
    identifica_ventana();
    repon_puntero();
    olvida_raton(); // the pointer stands elsewhere on the new screen: no move of the player's
    if (!es_completa()) {
        ventana_ancho = SCREEN_W;
        ventana_alto = SCREEN_H;
    }
    redibuja_pantalla_mostrada();
}

bool abre_pantalla(const pantalla_ofrecida &p, const PALETTE paleta)
{
    const int tarjeta = p.completa ? GFX_AUTODETECT_FULLSCREEN : GFX_AUTODETECT_WINDOWED;
    if (!p.completa && !tamano_valido({tarjeta, p.ancho, p.alto}))
        return false;
    if (!abre_modo(tarjeta, p.ancho, p.alto, paleta))
        return false;
    tarjeta_en_uso = tarjeta;
    return true;
}

} // namespace

std::vector<pantalla_ofrecida> pantallas_ofrecidas()
{
    int w, h;
    tamano_escritorio(&w, &h);
    std::vector<pantalla_ofrecida> r;
    if (w >= ANCHO_MINIMO && h >= ALTO_MINIMO)
        r.push_back({true, w, h});
    const pantalla_ofrecida actual = pantalla_en_uso();
    bool actual_dada = actual.completa;
    for (const auto &t : TAMANIOS_HABITUALES) {
        if (filtra_modo(GFX_AUTODETECT_WINDOWED, t[0], t[1], get_color_depth()) != 0)
            continue;
        // The window in force, in its place by size.
        if (!actual_dada && actual.ancho * 100000 + actual.alto < t[0] * 100000 + t[1]) {
            r.push_back(actual);
            actual_dada = true;
        }
        actual_dada = actual_dada || (actual.ancho == t[0] && actual.alto == t[1]);
        r.push_back({false, t[0], t[1]});
    }
    if (!actual_dada)
        r.push_back(actual);
    return r;
}

pantalla_ofrecida pantalla_en_uso()
{
    return {es_completa(), SCREEN_W, SCREEN_H};
}

resultado_cambio cambia_pantalla(const pantalla_ofrecida &p)
{
    if (!en_modo_grafico)
        return CAMBIO_RECHAZADO;
    const pantalla_ofrecida antes = pantalla_en_uso();
    const int tarjeta_antes = tarjeta_en_uso;
    PALETTE paleta;
    paleta_del_juego(paleta);
    anota_cambio();
    const bool abierta = abre_pantalla(p, paleta);
    anota_cambio();
    if (abierta) {
        lprintf("cambia_pantalla: %dx%d %s", SCREEN_W, SCREEN_H,
                es_completa() ? "a pantalla completa" : "en ventana");
        rehace_lo_de_la_pantalla();
        return CAMBIO_HECHO;
    }
    lprintf("cambia_pantalla: no se pudo abrir %dx%d %s: %s", p.ancho, p.alto,
            p.completa ? "a pantalla completa" : "en ventana", allegro_error);
    if (!gfx_driver || SCREEN_W != antes.ancho || SCREEN_H != antes.alto ||
        es_completa() != antes.completa) {
        tarjeta_en_uso = tarjeta_antes;
        if (!abre_modo(tarjeta_antes, antes.ancho, antes.alto, paleta) &&
            !abre_modo(GFX_SAFE, antes.ancho, antes.alto, paleta)) {
            eprintf("cambia_pantalla: no se pudo volver a %dx%d: %s", antes.ancho, antes.alto,
                    allegro_error);
            // No size is stored for the next start: it would be this one's nothing.
            modo_aceptado = false;
            pide_cierre();
            return CAMBIO_RECHAZADO;
        }
    }
    rehace_lo_de_la_pantalla();
    return CAMBIO_RECHAZADO;
}

void alterna_pantalla_completa()
{
    if (!en_modo_grafico)
        return;
    if (es_completa()) {
        cambia_pantalla(ventana_de_vuelta());
        return;
    }
    int w, h;
    tamano_escritorio(&w, &h);
    if (w > 0 && h > 0)
        cambia_pantalla({true, w, h});
}

bool pantalla_cambiada_hace_poco()
{
    const reloj::time_point cambio{reloj::duration{ultimo_cambio.load()}};
    return ultimo_cambio.load() != 0 && reloj::now() - cambio < TRAS_EL_CAMBIO;
}
