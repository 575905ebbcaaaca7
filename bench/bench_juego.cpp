// bench_juego.cpp -- what a tick and a frame of the game cost: steady play, a fast ball in
// a dense map, the removal of a whole-map brick, and a steady frame against a full repaint.
#include "diagnostico.h"
#include "log_interno.h"
#include "pantalla.h"
#include "programa.h"
#include "juego_interno.h"
#include "nivel_bench.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

constexpr fixed px(int pixeles) { return pixeles << 16; }

// The library without a display: vsync() and SCREEN_W need a driver, so a blank one
// of the 640 x 480 screen stands in, with no vsync routine of its own.
GFX_DRIVER driver_falso;
BITMAP *pantalla = nullptr;
datos_juego *datos = nullptr;
BITMAP *mapa_guardado = nullptr;

void prepara_libreria()
{
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        fprintf(stderr, "prepara_libreria: %s\n", allegro_error);
        exit(1);
    }
    set_color_depth(8);
    PALETTE paleta;
    generate_332_palette(paleta);
    paleta[0].r = paleta[0].g = paleta[0].b = 0;
    set_palette(paleta);

    driver_falso.w = 640;
    driver_falso.h = 480;
    gfx_driver = &driver_falso;
    pantalla = create_bitmap(640, 480);
    screen = pantalla;
    // The 640 x 480 layout.
    escala = 2;
    origen_x = 6;
    origen_y = 40;
    ancho_marcador = 134;
    inicializa_colores();
    if (inicializa_lista_borrado() != 0 || !(datos = inicializa_datos_juego()) ||
        !(mapa_guardado = create_bitmap(MAPA_ANCHO, MAPA_ALTO))) {
        fprintf(stderr, "prepara_libreria: no hay memoria\n");
        exit(1);
    }
}

void vacia_listas()
{
    limpia_lista_borrado(lista_repintado);
    limpia_lista_borrado(lista_volcado);
}

// Every cell a brick of its own: neighbours alternate between two values.
void usa_mapa_denso()
{
    for (int y = 0; y < MAPA_ALTO; y++)
        for (int x = 0; x < MAPA_ANCHO; x++)
            putpixel(datos->ladrillos, x, y, 1 + (x + y) % 2);
}

void coloca(int x, int y, int angulo, fixed velocidad)
{
    datos->pelota_x = px(x);
    datos->pelota_y = px(y);
    datos->angulo = px(angulo);
    datos->velocidad = velocidad;
    datos->raqueta_x = px(125);
    datos->mov_x = 0;
    datos->estado = 0;
}

void restaura_mapa()
{
    blit(mapa_guardado, datos->ladrillos, 0, 0, 0, 0, MAPA_ANCHO, MAPA_ALTO);
    vacia_listas();
}

// ---- Ticks ------------------------------------------------------------------------------------

// The ball in open field under the sample level's bricks, one pixel per tick.
void BM_tick_juego_estable(benchmark::State &estado)
{
    usa_nivel(datos, NIVEL_DE_MUESTRA);
    vacia_listas();
    for (auto _ : estado) {
        coloca(125, 150, 75, px(1));
        actualiza_juego(datos);
        benchmark::DoNotOptimize(datos->pelota_y);
    }
}
BENCHMARK(BM_tick_juego_estable);

// The game traces every bounce and every removed cell. Arg 0: no log; 1: the in-memory
// log of a run without a log file; 2: a log file too, appended line by line.
void abre_log(int modo)
{
    if (modo == 0)
        return;
    if (modo == 2) {
        char ruta[64];
        snprintf(ruta, sizeof ruta, "/tmp/bench-quimbelo-%d.log", static_cast<int>(getpid()));
        usa_fichero_log(ruta);
    }
    inicializa_logging(100);
}

void cierra_log(int modo)
{
    if (modo == 0)
        return;
    finaliza_logging();
    if (modo == 2) {
        remove(nombre_fichero_log);
        usa_fichero_log("");
    }
}

// Eight pixels a tick through a map whose every cell is a brick: a removal at most steps.
// The map is put back after each tick; BM_restaura_mapa_denso is that cost alone.
void tick_mapa_denso(benchmark::State &estado, fixed velocidad)
{
    const int modo_log = static_cast<int>(estado.range(0));
    abre_log(modo_log);
    usa_mapa_denso();
    blit(datos->ladrillos, mapa_guardado, 0, 0, 0, 0, MAPA_ANCHO, MAPA_ALTO);
    vacia_listas();
    int quitados = 0;
    for (auto _ : estado) {
        coloca(125, 100, 75, velocidad);
        int antes = datos->puntos;
        actualiza_juego(datos);
        quitados += datos->puntos - antes;
        restaura_mapa();
    }
    cierra_log(modo_log);
    estado.counters["ladrillos_por_tick"] =
        benchmark::Counter(quitados, benchmark::Counter::kAvgIterations);
}
void BM_tick_8px_mapa_denso(benchmark::State &estado) { tick_mapa_denso(estado, px(8)); }
BENCHMARK(BM_tick_8px_mapa_denso)->Arg(0)->Arg(1)->Arg(2);

// The same at the bound on the speed: the dearest tick a game can reach.
void BM_tick_cota_mapa_denso(benchmark::State &estado)
{
    tick_mapa_denso(estado, VELOCIDAD_MAXIMA);
}
BENCHMARK(BM_tick_cota_mapa_denso)->Arg(0)->Arg(1)->Arg(2);

void BM_restaura_mapa_denso(benchmark::State &estado)
{
    usa_mapa_denso();
    blit(datos->ladrillos, mapa_guardado, 0, 0, 0, 0, MAPA_ANCHO, MAPA_ALTO);
    for (auto _ : estado) {
        coloca(125, 100, 75, px(8));
        restaura_mapa();
    }
}
BENCHMARK(BM_restaura_mapa_denso);

// ---- Brick removal --------------------------------------------------------------------------

// One touch on a map that is a single 2000-cell brick. The time includes freeing the
// 4000 erase-list zones it marks, which the next frame would do.
void BM_elimina_region_2000(benchmark::State &estado)
{
    vacia_listas();
    for (auto _ : estado) {
        estado.PauseTiming();
        clear_to_color(datos->ladrillos, 7);
        datos->puntos = 0;
        datos->estado = 0;
        estado.ResumeTiming();
        elimina_ladrillo(datos, 25, 20, -1);
        vacia_listas();
    }
    if (datos->puntos != MAPA_ANCHO * MAPA_ALTO || !(datos->estado & JUEGO_FIN_NIVEL))
        estado.SkipWithError("the region was not removed whole");
}
BENCHMARK(BM_elimina_region_2000);

// ---- Frames ---------------------------------------------------------------------------------

// Arg 0: a steady frame, only the ball's and the paddle's areas repainted and copied.
// Arg 1: the same frame with the whole playfield marked, as at a serve.
void BM_fotograma(benchmark::State &estado)
{
    usa_nivel(datos, NIVEL_DE_MUESTRA);
    vacia_listas();
    coloca(125, 150, 75, px(1));
    datos->vidas = 3;
    datos->puntos = 120;
    marca_zona_borrado(lista_repintado, 0, 0, ANCHO_CAMPO, ALTO_CAMPO);
    dibuja_pantalla(datos);
    const bool completo = estado.range(0) != 0;
    for (auto _ : estado) {
        if (completo)
            marca_zona_borrado(lista_repintado, 0, 0, ANCHO_CAMPO, ALTO_CAMPO);
        dibuja_pantalla(datos);
    }
}
BENCHMARK(BM_fotograma)->Arg(0)->Arg(1);

// The erase-list part of those frames alone: repaint, sprites, copy; no scoreboard.
void BM_zonas(benchmark::State &estado)
{
    usa_nivel(datos, NIVEL_DE_MUESTRA);
    vacia_listas();
    coloca(125, 150, 75, px(1));
    marca_zona_borrado(lista_repintado, 0, 0, ANCHO_CAMPO, ALTO_CAMPO);
    dibuja_pantalla(datos);
    const bool completo = estado.range(0) != 0;
    for (auto _ : estado) {
        if (completo)
            marca_zona_borrado(lista_repintado, 0, 0, ANCHO_CAMPO, ALTO_CAMPO);
        repinta_zonas(datos);
        dibujar_pelota(datos);
        dibujar_raqueta(datos);
        vuelca_zonas(screen, datos);
    }
}
BENCHMARK(BM_zonas)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char **argv)
{
    prepara_libreria();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vacia_listas();
    destroy_bitmap(mapa_guardado);
    destruye_datos_juego(datos);
    screen = nullptr;
    destroy_bitmap(pantalla);
    gfx_driver = nullptr;
    return 0;
}
