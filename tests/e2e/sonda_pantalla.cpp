// sonda_pantalla.cpp -- probe the X server tests run: real modes and a frame of play.
//   sonda_pantalla modos <cfg> <ancho>x<alto>...   one line per size
//   sonda_pantalla cuadro <cfg>                    640 x 480 frame, then "listo"
//   sonda_pantalla dialogo <cfg> <ancho>x<alto>    as after "-r": the mode dialog
//   sonda_pantalla filtro <cfg> <tarjeta>:<ancho>x<alto>:<bits>...   the dialog's filter
//   sonda_pantalla secuencia <cfg> <pcx>           640 x 480 frames of play, then in <pcx>
//                                                 the picture a full repaint would show
#include "diagnostico.h"
#include "pantalla.h"
#include "programa.h"
#include "juego.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The size as text, so that garbage reaches get_config_int as a file would hold it.
void escribe_tamano(const char *cfg, const char *ancho, const char *alto)
{
    set_config_file(cfg);
    set_config_string(SECCION_CONFIG, "ancho_pantalla", ancho);
    set_config_string(SECCION_CONFIG, "alto_pantalla", alto);
}

void imprime_cola()
{
    // One line each: the queue stores a text behind a newline.
    for (int i = 0; i < num_mensajes && i < MAX_MENSAJES; i++) {
        const char *m = cola_errores[i];
        printf("  mensaje %s\n", m[0] == '\n' ? m + 1 : m);
    }
}

// Each size: "tam <asked> r <code> pantalla <W>x<H> escala <e> origen <x>,<y> marcador <m>",
// its queued messages, then "guardado <W>x<H>" after leaving the mode.
int modos(const char *cfg, int n, char **tamanos, bool elegir_modo = false)
{
    for (int i = 0; i < n; i++) {
        char ancho[32] = "", alto[32] = "";
        if (sscanf(tamanos[i], "%31[^x]x%31s", ancho, alto) != 2)
            return 21;
        escribe_tamano(cfg, ancho, alto);
        inicializa_cola_errores();
        escala = origen_x = origen_y = ancho_marcador = 0;
        int r = entra_en_modo_grafico(elegir_modo);
        printf("tam %s r %d pantalla %dx%d escala %d origen %d,%d marcador %d\n", tamanos[i], r,
               SCREEN_W, SCREEN_H, escala, origen_x, origen_y, ancho_marcador);
        imprime_cola();
        sal_del_modo_grafico();
        printf("guardado %dx%d\n", get_config_int(SECCION_CONFIG, "ancho_pantalla", -1),
               get_config_int(SECCION_CONFIG, "alto_pantalla", -1));
        fflush(stdout);
    }
    return 0;
}

// The brick map of the screenshot test (cells given as column, row, value).
void prepara_mapa(BITMAP *mapa)
{
    clear(mapa);
    putpixel(mapa, 10, 10, 5);           // a single-cell brick
    putpixel(mapa, 20, 10, 2);           // two different bricks side by side
    putpixel(mapa, 21, 10, 4);
    putpixel(mapa, 30, 10, 6);           // two cells of one brick
    putpixel(mapa, 31, 10, 6);
    putpixel(mapa, 0, 0, 1);             // the map's corner
}

// The 640 x 480 mode and a game record; null, with the exit code in *r, when either fails.
datos_juego *abre_640x480(const char *cfg, int *r)
{
    escribe_tamano(cfg, "640", "480");
    inicializa_cola_errores();
    if (int modo = entra_en_modo_grafico(false); modo != 0) {
        printf("modo %d\n", modo);
        imprime_cola();
        *r = 30 + modo;
        return nullptr;
    }
    datos_juego *datos = inicializa_datos_juego();
    if (!datos)
        *r = 40;
    return datos;
}

// Leaves the window up for the test to photograph, then closes it.
int muestra_y_cierra(datos_juego *datos)
{
    imprime_cola();
    fflush(stdout);
    rest(20000);
    destruye_datos_juego(datos);
    sal_del_modo_grafico();
    return 0;
}

int cuadro(const char *cfg)
{
    int r = 0;
    datos_juego *datos = abre_640x480(cfg, &r);
    if (!datos)
        return r;
    prepara_mapa(datos->ladrillos);
    datos->pelota_x = ftofix(100.7);
    datos->pelota_y = ftofix(150.2);
    datos->raqueta_x = ftofix(125.5);
    datos->puntos = 7;
    datos->vidas = 3;
    datos->nivel = 12;
    // What a serve does before its first frame.
    dibuja_marco_pantalla(screen);
    marca_zona_borrado(lista_repintado, 0, 0, ANCHO_CAMPO, ALTO_CAMPO);
    dibuja_pantalla(datos);
    printf("listo\n");
    return muestra_y_cierra(datos);
}

// A serve, steady frames, a 1997-cell removal, a new score and a lost life, each frame drawn
// as play draws it. Then the picture a full repaint of that moment gives: the grey frame,
// the whole back buffer scaled and the scoreboard, drawn into a memory bitmap and saved.
int secuencia(const char *cfg, const char *ruta)
{
    int r = 0;
    datos_juego *datos = abre_640x480(cfg, &r);
    if (!datos)
        return r;
    clear_to_color(datos->ladrillos, 7);
    putpixel(datos->ladrillos, 10, 10, 3);
    putpixel(datos->ladrillos, 11, 10, 5);
    putpixel(datos->ladrillos, 40, 30, 0);
    datos->puntos = 40;
    datos->vidas = 3;
    datos->pelota_x = itofix(125);
    datos->pelota_y = itofix(170);
    datos->raqueta_x = itofix(125);
    dibuja_marco_pantalla(screen);
    marca_zona_borrado(lista_repintado, 0, 0, ANCHO_CAMPO, ALTO_CAMPO);
    dibuja_pantalla(datos);
    for (int i = 0; i < 30; i++) {
        datos->pelota_x += itofix(3);
        datos->pelota_y -= itofix(4);
        datos->raqueta_x += ftofix(1.5);
        if (i == 10)
            elimina_ladrillo(datos, 25, 20, -1);
        if (i == 20)
            datos->vidas--;
        dibuja_pantalla(datos);
    }
    BITMAP *ref = create_bitmap(SCREEN_W, SCREEN_H);
    if (!ref)
        return 41;
    clear_to_color(ref, makecol(192, 192, 192));
    stretch_blit(datos->buffer, ref, 0, 0, ANCHO_CAMPO, ALTO_CAMPO, origen_x, origen_y,
                 escala * ANCHO_CAMPO, escala * ALTO_CAMPO);
    dibuja_marcador(ref, datos);
    PALETTE paleta;
    get_palette(paleta);
    // Renamed into place, so that the file is whole once it exists.
    const std::string temporal = std::string(ruta) + ".tmp";
    if (save_pcx(temporal.c_str(), ref, paleta) != 0 || rename(temporal.c_str(), ruta) != 0)
        return 42;
    destroy_bitmap(ref);
    printf("listo %d %d\n", static_cast<int>(datos->puntos), static_cast<int>(datos->vidas));
    return muestra_y_cierra(datos);
}

// The mode dialog over the safe mode at the configured size, then the same report
// as modos.
int dialogo(const char *cfg, char *tamano)
{
    return modos(cfg, 1, &tamano, true);
}

// A card as the dialog names it: auto, ventana, completa, or a driver's four letters.
int tarjeta_de(const char *nombre)
{
    if (strcmp(nombre, "auto") == 0)
        return GFX_AUTODETECT;
    if (strcmp(nombre, "ventana") == 0)
        return GFX_AUTODETECT_WINDOWED;
    if (strcmp(nombre, "completa") == 0)
        return GFX_AUTODETECT_FULLSCREEN;
    return strlen(nombre) == 4 ? AL_ID(nombre[0], nombre[1], nombre[2], nombre[3]) : -1;
}

// "filtro <asked> <result>" for each quadruplet.
int filtro(int n, char **modos)
{
    for (int i = 0; i < n; i++) {
        char tarjeta[16];
        int ancho, alto, bits;
        if (sscanf(modos[i], "%15[^:]:%dx%d:%d", tarjeta, &ancho, &alto, &bits) != 4)
            return 22;
        printf("filtro %s %d\n", modos[i], filtra_modo(tarjeta_de(tarjeta), ancho, alto, bits));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0)
        return 3;
    identifica_ventana(); // as the game does: the tests find the window by its class
    install_keyboard();
    install_timer();
    install_mouse();
    int r;
    if (strcmp(argv[1], "modos") == 0)
        r = modos(argv[2], argc - 3, argv + 3);
    else if (strcmp(argv[1], "dialogo") == 0 && argc == 4)
        r = dialogo(argv[2], argv[3]);
    else if (strcmp(argv[1], "filtro") == 0)
        r = filtro(argc - 3, argv + 3);
    else if (strcmp(argv[1], "secuencia") == 0 && argc == 4)
        r = secuencia(argv[2], argv[3]);
    else
        r = cuadro(argv[2]);
    allegro_exit();
    return r;
}
END_OF_MAIN()
