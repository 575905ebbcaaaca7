// fotograma.cpp -- one frame of play: bricks, ball, paddle, scoreboard, changed areas.
#include "pantalla.h"

#include "diagnostico.h"
#include "juego_interno.h"
#include "plataforma.h"
#include "sonido.h"

#include <algorithm>

namespace {
}

void dibuja_pantalla(datos_juego *datos)
{
    if (!datos) {
        eprintf("dibuja_pantalla: puntero nulo");
        return;
    }
    repinta_zonas(datos);          // erase last frame's sprites from the brick map
    dibujar_pelota(datos);
    dibujar_raqueta(datos);
    // Only a real retrace is waited for. In a window the library knows no refresh rate
    // and its retrace is a counter of its own timer: waiting on it drops ticks' frames.
    // There the tick wait paces the frames, one for every tick.
    if (get_refresh_rate() != 0)
        vsync();                   // nothing reaches the screen before the retrace
    dibuja_marcador(screen, datos);
    dibuja_aviso_lanzar(screen, datos);
    vuelca_zonas(screen, datos);   // copy only what changed
    envia_pantalla();              // to the X server now, not at the library's next look
}

void dibujar_pelota(datos_juego *datos)
{
    if (!datos || !datos->buffer || !datos->spr_pelota) {
        eprintf("dibujar_pelota: puntero nulo");
        return;
    }
    BITMAP *spr = datos->spr_pelota;
    // The ball's position is rounded down.
    const int x = (datos->pelota_x >> 16) - spr->w / 2;
    const int y = (datos->pelota_y >> 16) - spr->h / 2;
    draw_sprite(datos->buffer, spr, x, y);
    marca_zona_borrado(lista_repintado, x, y, spr->w, spr->h);
}

void dibujar_raqueta(datos_juego *datos)
{
    if (!datos || !datos->buffer || !datos->spr_raqueta) {
        eprintf("dibujar_raqueta: puntero nulo");
        return;
    }
    BITMAP *spr = datos->spr_raqueta;
    // The paddle's position is rounded to the nearest pixel, halves upward.
    const int x = (datos->raqueta_x >> 16) + ((datos->raqueta_x >> 15) & 1) - spr->w / 2;
    draw_sprite(datos->buffer, spr, x, FILA_RAQUETA);
    marca_zona_borrado(lista_repintado, x, FILA_RAQUETA, spr->w, spr->h);
}

int es_borde_ladrillo(datos_juego *datos, int col, int fila, int valor)
{
    if (!datos || !datos->ladrillos) {
        eprintf("es_borde_ladrillo: puntero nulo");
        return 0;
    }
    BITMAP *mapa = datos->ladrillos;
    if (col < 0 || fila < 0 || col >= mapa->w || fila >= mapa->h)
        return 1;
    return getpixel(mapa, col, fila) != valor ? 1 : 0;
}

void dibuja_ladrillos(datos_juego *datos, int col0, int fila0, int col1, int fila1)
{
    if (!datos || !datos->ladrillos || !datos->buffer) {
        eprintf("dibuja_ladrillos: puntero nulo");
        return;
    }
    // Never read outside the map, whatever the caller asks for.
    if (col0 < 0)
        col0 = 0;
    if (fila0 < 0)
        fila0 = 0;
    if (col1 > datos->ladrillos->w)
        col1 = datos->ladrillos->w;
    if (fila1 > datos->ladrillos->h)
        fila1 = datos->ladrillos->h;
    BITMAP *b = datos->buffer;
    const int linea = colores_ladrillo[0];
    for (int j = fila0; j < fila1; j++) {
        for (int i = col0; i < col1; i++) {
            const int v = getpixel(datos->ladrillos, i, j);
            const int x = LADO_CELDA * i, y = LADO_CELDA * j, fin = LADO_CELDA - 1;
            if (v == 0) {
                // A run of empty cells is one fill: a removed region is mostly that.
                int k = i + 1;
                while (k < col1 && getpixel(datos->ladrillos, k, j) == 0)
                    k++;
                rectfill(b, x, y, LADO_CELDA * k - 1, y + fin, colores_ladrillo[0]);
                i = k - 1;
                continue;
            }
            rectfill(b, x, y, x + fin, y + fin, colores_ladrillo[v & 15]);
            // Each cell draws its own side of a border, so two different bricks
            // are parted by two pixels and a brick shows no lines inside.
            if (es_borde_ladrillo(datos, i, j - 1, v))
                hline(b, x, y, x + fin, linea);
            if (es_borde_ladrillo(datos, i, j + 1, v))
                hline(b, x, y + fin, x + fin, linea);
            if (es_borde_ladrillo(datos, i - 1, j, v))
                vline(b, x, y, y + fin, linea);
            if (es_borde_ladrillo(datos, i + 1, j, v))
                vline(b, x + fin, y, y + fin, linea);
        }
    }
}

namespace {

// What one scoreboard text last put on the screen. The texts are opaque, so while nothing
// draws over their rectangle, drawing the same text there again changes no pixel.
struct texto_en_pantalla {
    BITMAP *destino; // null: not on the screen
    int x, y, ancho, alto;
    char texto[100]; // a name of 24 characters in UTF-8 and its end
};
constexpr int TEXTOS_MARCADOR = 10;
constexpr int AVISO_LANZAR = 9; // the last: it may stand outside the scoreboard
constexpr const char *LANZAR = "ESPACIO: lanzar";
constexpr const char *SIN_LANZAR = "               "; // as long, to wipe it
texto_en_pantalla marcador[TEXTOS_MARCADOR];
char rotulo[2][100]; // the lines under the level; empty for none

void escribe_si_cambia(texto_en_pantalla &t, BITMAP *destino, int x, int y, int ancho, int alto,
                       const char *texto)
{
    if (t.destino == destino && t.x == x && t.y == y && t.ancho == ancho && t.alto == alto &&
        ustrcmp(t.texto, texto) == 0)
        return;
    _escribe_texto(destino, font, x, y, ancho, alto, makecol(0, 128, 255), makecol(192, 192, 192),
                   texto);
    t = {destino, x, y, ancho, alto, {}};
    ustrzcpy(t.texto, sizeof t.texto, texto);
}

} // namespace

void dibuja_marcador(BITMAP *destino, datos_juego *datos)
{
    if (!destino || !datos) {
        eprintf("dibuja_marcador: punteros nulos");
        return;
    }
    const int a = SCREEN_H / 20;
    const int izquierda = SCREEN_W - ancho_marcador;
    char puntos[32], vidas[32], nivel[32];
    uszprintf(puntos, sizeof puntos, "%05d", static_cast<int>(datos->puntos));
    uszprintf(vidas, sizeof vidas, "%d", static_cast<int>(datos->vidas));
    uszprintf(nivel, sizeof nivel, "%d", static_cast<int>(datos->nivel));
    // The level's digits as wide as the lives' one, each an eighth of the strip.
    const int ancho_nivel = ustrlen(nivel) * (ancho_marcador / 8);
    escribe_si_cambia(marcador[0], destino, izquierda, a, ancho_marcador, a, "Puntos:");
    escribe_si_cambia(marcador[1], destino, SCREEN_W - ancho_marcador / 2, 2 * a,
                      ancho_marcador / 2, a, puntos);
    escribe_si_cambia(marcador[2], destino, izquierda, 4 * a, ancho_marcador, a, " Vidas:");
    escribe_si_cambia(marcador[3], destino, SCREEN_W - ancho_marcador / 8, 5 * a,
                      ancho_marcador / 8, a, vidas);
    escribe_si_cambia(marcador[4], destino, izquierda, 7 * a, ancho_marcador, a, " Nivel:");
    escribe_si_cambia(marcador[5], destino, SCREEN_W - ancho_nivel, 8 * a, ancho_nivel, a, nivel);
    // A line's height apart from the level, as the level is from the lives.
    for (int k = 0; k < 2; k++)
        if (rotulo[k][0])
            escribe_si_cambia(marcador[6 + k], destino, izquierda, (10 + k) * a, ancho_marcador,
                              a, rotulo[k]);
    // While the sound is on nothing is shown; blanks of the same length wipe the notice
    // when it comes back on.
    if (!sonido_activo())
        escribe_si_cambia(marcador[8], destino, izquierda, 13 * a, ancho_marcador, a,
                          TEXTO_SIN_SONIDO);
    else if (marcador[8].destino == destino)
        escribe_si_cambia(marcador[8], destino, izquierda, 13 * a, ancho_marcador, a,
                          "          ");
}

namespace {

// "ESPACIO: lanzar" centred under the playfield, a scoreboard line high, where the frame
// below it has room; else at the foot of the scoreboard.
void rectangulo_lanzar(int *x, int *y, int *ancho, int *alto)
{
    const int a = SCREEN_H / 20;
    const int debajo = SCREEN_H - origen_y - escala * ALTO_CAMPO;
    *alto = debajo >= a + 2 ? a : 0;
    if (*alto > 0) {
        *ancho = (text_length(font, LANZAR) + 2) * *alto / (text_height(font) + 2);
        *x = origen_x + (escala * ANCHO_CAMPO - *ancho) / 2;
        *y = origen_y + escala * ALTO_CAMPO + (debajo - *alto) / 2;
        return;
    }
    *alto = a;
    *ancho = ancho_marcador;
    *x = SCREEN_W - ancho_marcador;
    *y = 16 * a;
}

// Spaces on both sides up to `largo` characters, so that both lines are stretched alike.
void centra(char *linea, int tam, int largo)
{
    int falta = largo - ustrlen(linea);
    if (falta <= 0)
        return;
    char centrada[sizeof rotulo[0]] = "";
    for (int i = 0; i < falta / 2; i++)
        ustrzcat(centrada, sizeof centrada, " ");
    ustrzcat(centrada, sizeof centrada, linea);
    for (int i = 0; i < falta - falta / 2; i++)
        ustrzcat(centrada, sizeof centrada, " ");
    ustrzcpy(linea, tam, centrada);
}

} // namespace

void fija_rotulo_marcador(const char *linea1, const char *linea2)
{
    ustrzcpy(rotulo[0], sizeof rotulo[0], linea1 ? linea1 : "");
    ustrzcpy(rotulo[1], sizeof rotulo[1], linea2 ? linea2 : "");
    if (rotulo[0][0] && rotulo[1][0]) {
        int largo = std::max(ustrlen(rotulo[0]), ustrlen(rotulo[1]));
        centra(rotulo[0], sizeof rotulo[0], largo);
        centra(rotulo[1], sizeof rotulo[1], largo);
    }
    marcador[6].destino = marcador[7].destino = nullptr;
}

void marcador_tapado(int x, int y, int ancho, int alto)
{
    for (texto_en_pantalla &t : marcador)
        if (x < t.x + t.ancho && t.x < x + ancho && y < t.y + t.alto && t.y < y + alto)
            t.destino = nullptr;
}

void dibuja_aviso_lanzar(BITMAP *destino, datos_juego *datos)
{
    if (!destino || !datos) {
        eprintf("dibuja_aviso_lanzar: punteros nulos");
        return;
    }
    texto_en_pantalla &t = marcador[AVISO_LANZAR];
    int x, y, ancho, alto;
    rectangulo_lanzar(&x, &y, &ancho, &alto);
    if (bola_en_raqueta(datos))
        escribe_si_cambia(t, destino, x, y, ancho, alto, LANZAR);
    else if (t.destino == destino && ustrcmp(t.texto, LANZAR) == 0)
        escribe_si_cambia(t, destino, x, y, ancho, alto, SIN_LANZAR);
}

void dibuja_marco_pantalla(BITMAP *destino)
{
    if (!destino) {
        eprintf("dibuja_marco_pantalla: Puntero nulo");
        return;
    }
    clear_to_color(destino, makecol(192, 192, 192));
    for (texto_en_pantalla &t : marcador)
        t.destino = nullptr;
}
