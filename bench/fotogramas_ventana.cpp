// fotogramas_ventana.cpp -- what drawing a frame costs in a real window, in instructions:
// a steady frame, a frame with a new score, a full repaint and the frame after a 1999-cell
// region is removed, and a serve's frame. Under callgrind, with --collect-atstart=no and
// --toggle-collect on 'dibuja_pantalla*' and 'dibuja_marco_pantalla*' (as
// scripts/bench_fotogramas.sh runs it), each kind of frame is dumped on its own as
// "<kind>/<frames>"; run plainly, it prints "<kind> <microseconds per frame>" instead.
//   fotogramas_ventana <cfg> <ancho>x<alto>
#include "pantalla.h"
#include "programa.h"
#include "juego.h"
#include "nivel_bench.h"

#include <allegro.h>
#include <valgrind/callgrind.h>

#include <chrono>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

datos_juego *datos = nullptr;

// The serve's screen: grey frame, whole playfield repainted and copied (not measured).
void saque()
{
    datos->pelota_x = itofix(125);
    datos->pelota_y = itofix(150);
    datos->raqueta_x = itofix(125);
    dibuja_marco_pantalla(screen);
    marca_zona_borrado(lista_repintado, 0, 0, ANCHO_CAMPO, ALTO_CAMPO);
    dibuja_pantalla(datos);
}

// The ball one pixel further, the paddle one pixel to the right, as a tick of play moves them.
void avanza()
{
    datos->pelota_x += itofix(1);
    datos->pelota_y -= itofix(1);
    datos->raqueta_x += itofix(1);
}

void fotograma() { dibuja_pantalla(datos); }

// Draws `n` frames with `dibuja`, each after `prepara`, and dumps their cost under `nombre`.
template <typename F> void mide(const char *nombre, int n, F prepara, void (*dibuja)() = fotograma)
{
    char etiqueta[64];
    snprintf(etiqueta, sizeof etiqueta, "%s/%d", nombre, n);
    CALLGRIND_ZERO_STATS;
    std::chrono::steady_clock::duration total{};
    for (int i = 0; i < n; i++) {
        prepara();
        const auto inicio = std::chrono::steady_clock::now();
        dibuja();
        total += std::chrono::steady_clock::now() - inicio;
    }
    CALLGRIND_DUMP_STATS_AT(etiqueta);
    if (!RUNNING_ON_VALGRIND)
        printf("%s %.0f\n", nombre,
               std::chrono::duration<double, std::micro>(total).count() / n);
}

int mide_fotogramas()
{
    datos = inicializa_datos_juego();
    if (!datos)
        return 40;
    usa_nivel(datos, NIVEL_DE_MUESTRA);
    datos->vidas = 3;
    datos->puntos = 120;
    saque();
    mide("estable", 10, avanza);
    mide("puntos", 5, [] {
        avanza();
        datos->puntos++;
    });
    mide("repintado_completo", 5, [] {
        avanza();
        marca_zona_borrado(lista_repintado, 0, 0, ANCHO_CAMPO, ALTO_CAMPO);
    });
    // A serve: the grey screen, then the frame that repaints the playfield and all four texts.
    mide(
        "saque", 5,
        [] {
            avanza();
            marca_zona_borrado(lista_repintado, 0, 0, ANCHO_CAMPO, ALTO_CAMPO);
        },
        [] {
            dibuja_marco_pantalla(screen);
            dibuja_pantalla(datos);
        });
    // One brick of 1999 cells and a last cell of another value, so that the level goes on.
    clear_to_color(datos->ladrillos, 7);
    putpixel(datos->ladrillos, MAPA_ANCHO - 1, MAPA_ALTO - 1, 3);
    saque();
    mide("eliminacion_1999", 1, [] {
        elimina_ladrillo(datos, MAPA_ANCHO / 2, MAPA_ALTO / 2, -1);
    });
    mide("estable_tras_eliminacion", 10, avanza);
    destruye_datos_juego(datos);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    char ancho[32] = "", alto[32] = "";
    if (sscanf(argv[2], "%31[^x]x%31s", ancho, alto) != 2)
        return 2;
    if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0)
        return 3;
    install_keyboard();
    install_timer();
    set_config_file(argv[1]);
    set_config_string(SECCION_CONFIG, "ancho_pantalla", ancho);
    set_config_string(SECCION_CONFIG, "alto_pantalla", alto);
    if (int r = entra_en_modo_grafico(false); r != 0) {
        fprintf(stderr, "fotogramas_ventana: modo %s refused (%d)\n", argv[2], r);
        return 30 + r;
    }
    int r = mide_fotogramas();
    sal_del_modo_grafico();
    allegro_exit();
    return r;
}
END_OF_MAIN()
