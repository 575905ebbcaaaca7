// niveles.h -- levels: the level files, their brick maps and their checks, and the removal
// of bricks from the map in play.
#pragma once

#include "partida.h"

#include <allegro.h>

// ---- Brick removal ------------------------------------------------------------------------------
// Removes the edge-connected region of `color` at cell (x, y); -1 takes the
// cell's own value and then tests whether the level is finished.
void elimina_ladrillo(datos_juego *datos, int x, int y, int color);
// Clears the edge-connected region of `color` (not 0) at cell (x, y) of an 8-bit map,
// depth first in the order the ball removes it (below, right, left, above), calling
// al_borrar after each cell is cleared. The number of cells cleared.
int borra_region_del_mapa(BITMAP *mapa, int x, int y, int color,
                          void (*al_borrar)(int x, int y, void *contexto), void *contexto);

// ---- Level maps
// ------------------------------------------------------------------------------------
constexpr int ULTIMO_NIVEL = 51; // level numbers run 1 (mapa00.pcx) to 51 (mapa50.pcx)
// Whether level `numero` (1 to ULTIMO_NIVEL) has its file in levels/.
bool existe_nivel(int numero);
// Loads level file *nivel into the record and advances the counter.
// 1 loaded, 0 not (the record keeps its map).
int carga_nivel(datos_juego *datos, int *nivel);
// A new 50 x 40 8-bit brick map from a PCX file, owned by the caller (free it with
// destroy_bitmap), or null. Runs comprueba_fichero_pcx first and loads with colour
// conversion off; a larger image is cropped to its top-left 50 x 40. Missing,
// unsafe, not 8-bit or too small files are only logged; a null path, a loader
// failure and no memory for the crop are also queued with eprintf.
BITMAP *carga_mapa_ladrillos(const char *ruta);
// Checks a PCX file's header and trailer before the library's loader sees it.
// 0 when it is safe to load; otherwise *motivo (when not null) points to a static
// text that completes "el fichero '<ruta>' ...", and the result says where it failed:
// 1 null path (also queued), 2 cannot be opened (or named), 3 not a regular file, 4 shorter
// than the 128-byte header plus the 769-byte palette trailer, 5 header unreadable,
// 6 not 8 bits per pixel in one plane, 7 a minimum coordinate above its maximum,
// 8 a side over 1024 pixels, 9 bytes_per_line not the width or the width plus 1,
// 10 no palette marker 0x0C where the trailer begins.
int comprueba_fichero_pcx(const char *ruta, const char **motivo);
// The fields of a PCX header that the checks above judge; ancho and alto as the
// minimum and maximum coordinates declare them.
struct cabecera_pcx {
    int bits, planos, ancho, alto, bytes_linea;
};
// Reads the 128-byte header of a regular file, never blocking: 0, or 1 when the file
// cannot be opened, is not regular or is shorter than a header.
int lee_cabecera_pcx(const char *ruta, cabecera_pcx *cabecera);
