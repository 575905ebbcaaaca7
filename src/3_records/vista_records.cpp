// vista_records.cpp -- the records screen: a new best score enters the table and gets a name.
#include "records.h"

#include "diagnostico.h"
#include "plataforma.h"

#include <allegro.h>

#include <cstring>

char nombre_nuevo[TAM_NOMBRE];

namespace {

constexpr int ANCHO_CAJA = 208; // 8 + 24 letters of 8 + 8: room for the cursor after a full name
constexpr int ALTO_CAJA = 16;
constexpr int ALTO_LETRA = 8;
constexpr const char *TITULO = "TABLA DE RECORDS";
constexpr const char *AYUDA_NOMBRE = "Escribe tu nombre y pulsa ENTER";
constexpr const char *AYUDA_VER = "ARRIBA, ABAJO y ENTER: ver la partida";
constexpr int PASOS_REJILLA = 16;
// The name of a record whose entry a close request ended before any name was there.
constexpr const char *NOMBRE_SIN_ESCRIBIR = "Sin nombre";

// Watching a record's game, provided by the game.
bool (*tiene_partida_record)(int) = nullptr;
void (*reproduce_record)(int) = nullptr;

bool se_puede_ver(int posicion)
{
    return tiene_partida_record && reproduce_record && posicion >= 0 &&
           posicion < NUM_RECORDS && tiene_partida_record(posicion);
}

int color_de(BITMAP *bmp, int r, int g, int b)
{
    return makecol_depth(bitmap_color_depth(bmp), r, g, b);
}

// ---- Building the table -------------------------------------------------------------

void dibuja_fondo(BITMAP *tabla)
{
    int w = tabla->w;
    if (bitmap_color_depth(tabla) <= 8) {
        clear_to_color(tabla, color_de(tabla, 0, 128, 0));
        return;
    }
    // An odd width leaves the last column out of the gradient: keep it black.
    clear_to_color(tabla, color_de(tabla, 0, 0, 0));
    for (int i = 0; i < w / 2; i++) {
        int c = color_de(tabla, 0, (255 * i) / (w / 2), 0);
        vline(tabla, w / 2 - 1 - i, 0, tabla->h - 1, c);
        vline(tabla, w / 2 + i, 0, tabla->h - 1, c);
    }
}

void estira_titulo(BITMAP *tabla, BITMAP *titulo, int desplazamiento)
{
    int w = tabla->w, h = tabla->h;
    stretch_sprite(tabla, titulo, w / 64 + desplazamiento, h / 64 + desplazamiento,
                   (31 * w) / 32, h / 8);
    stretch_sprite(tabla, titulo, w / 64 + desplazamiento, (55 * h) / 64 + desplazamiento,
                   (31 * w) / 32, h / 8);
}

// The title at the top and near the bottom, each over its shadow.
void dibuja_titulos(BITMAP *tabla)
{
    BITMAP *titulo = create_bitmap_ex(bitmap_color_depth(tabla), text_length(font, TITULO),
                                      ALTO_LETRA);
    if (!titulo) {
        eprintf("dibuja_tabla_records: no hay memoria para el titulo");
        return;
    }
    clear_to_color(titulo, bitmap_mask_color(tabla));
    textout_ex(titulo, font, TITULO, 0, 0, color_de(tabla, 0, 0, 0), -1);
    estira_titulo(tabla, titulo, 4);
    textout_ex(titulo, font, TITULO, 0, 0, color_de(tabla, 0, 64, 0), -1);
    estira_titulo(tabla, titulo, 0);
    destroy_bitmap(titulo);
}

void dibuja_fila(BITMAP *tabla, int j, int color)
{
    int x = tabla->w / 2;
    int y = tabla->h / 2 + 16 * j - 64;
    int negro = color_de(tabla, 0, 0, 0);
    textprintf_ex(tabla, font, x - 142, y + 2, negro, -1, "#%d - %d", j + 1, records_puntos[j]);
    textprintf_ex(tabla, font, x - 47, y + 1, negro, -1, "%s", records_nombres[j]);
    textprintf_ex(tabla, font, x - 144, y, color, -1, "#%d - %d", j + 1, records_puntos[j]);
    textprintf_ex(tabla, font, x - 48, y, color, -1, "%s", records_nombres[j]);
}

// The rows are 16 pixels apart and the box covers its own: the help line goes in
// the free band between the last row and the lower title, centred.
void dibuja_ayuda(BITMAP *tabla, const char *ayuda)
{
    int w = tabla->w, h = tabla->h;
    int fin_filas = h / 2 + 16 * (NUM_RECORDS - 1) - 64 + ALTO_LETRA + 2;
    int y = (fin_filas + (55 * h) / 64 - ALTO_LETRA) / 2;
    int x = (w - text_length(font, ayuda)) / 2;
    textout_ex(tabla, font, ayuda, x + 1, y + 1, color_de(tabla, 0, 0, 0), -1);
    textout_ex(tabla, font, ayuda, x, y, color_de(tabla, 255, 255, 255), -1);
}

// The row under a point of the screen, -1 for none.
int fila_en(int y)
{
    int fila = y - (SCREEN_H / 2 - 64);
    return fila >= 0 && fila < 16 * NUM_RECORDS ? fila / 16 : -1;
}

// ---- Uncovering -----------------------------------------------------------------------

// A grid of one-pixel lines slides over the screen; each step waits for the
// retrace counter so the speed does not depend on the machine. A close request
// leaves the rest uncovered.
void descubre_pantalla(BITMAP *tabla)
{
    int w = tabla->w, h = tabla->h;
    int t0 = retrace_count;
    for (int s = 0; s <= h / PASOS_REJILLA; s++) {
        acquire_screen();
        for (int k = 0; k <= PASOS_REJILLA; k++) {
            int x = k * (w / PASOS_REJILLA) + s;
            int y = k * (h / PASOS_REJILLA) + s;
            blit(tabla, screen, x, 0, x, 0, 1, h);
            blit(tabla, screen, 0, y, 0, y, w, 1);
        }
        release_screen();
        while (retrace_count < t0 + (512 * s) / w) {
            if (cierre_pedido())
                return;
            rest(1);
        }
    }
}

// ---- Keys -------------------------------------------------------------------------------

bool boton_joystick()
{
    return joy[0].button[0].b != 0;
}

// Only presses and clicks made from now on count: a key still held from the game or the
// menu does not close the screen, and the key or click that closed it, or one made
// during name entry, does not reach the menu. The joystick keeps no record of presses:
// its button has to be let go.
void espera_suelta_teclas()
{
    poll_joystick();
    while (boton_joystick() && !cierre_pedido()) {
        rest(PAUSA_ESPERA_MS);
        poll_joystick();
    }
    olvida_pulsaciones();
    olvida_raton();
}

// The table again, at once, as a watched game left the screen or the pick moved.
void redibuja_tabla(int elegida)
{
    BITMAP *tabla = create_bitmap(SCREEN_W, SCREEN_H);
    if (!tabla) {
        eprintf("muestra_records: no hay memoria para la tabla");
        return;
    }
    dibuja_tabla_records(tabla, -1, elegida);
    blit(tabla, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    destroy_bitmap(tabla);
}

void mira_partida(int posicion)
{
    reproduce_record(posicion);
    redibuja_tabla(posicion);
    // What was pressed while it played was the replay's.
    espera_suelta_teclas();
}

void espera_tecla_de_cierre()
{
    int elegida = -1;
    for (;;) {
        poll_joystick();
        // SPACE, ENTER or ESC; the other presses are dropped with them, so none reaches the menu.
        int k = tecla_pulsada({KEY_SPACE, KEY_ENTER, KEY_ESC, KEY_UP, KEY_DOWN});
        if (k == KEY_UP || k == KEY_DOWN) {
            int nueva = siguiente_record_visible(elegida, k == KEY_DOWN ? 1 : -1);
            if (nueva != elegida)
                redibuja_tabla(elegida = nueva);
        } else if (k == KEY_ENTER && se_puede_ver(elegida)) {
            mira_partida(elegida);
        } else if (k || boton_joystick() || cierre_pedido()) {
            break;
        }
        // A click on a row with a game plays it; anywhere else it closes the table. The
        // row is where the click went down, however quick: the clicks made during the
        // replay were the replay's (mira_partida drops them).
        lectura_raton raton = toma_raton();
        if (raton.clic) {
            int fila = fila_en(raton.clic_y);
            if (!se_puede_ver(fila))
                break;
            elegida = fila;
            mira_partida(fila);
        }
        rest(PAUSA_ESPERA_MS);
    }
}

// The library's configuration reader trims a name's ends: the name kept is the one
// that comes back.
void quita_espacios_finales(char *nombre)
{
    int n = ustrlen(nombre);
    while (n > 0 && ugetat(nombre, n - 1) == ' ')
        nombre[uoffset(nombre, --n)] = '\0';
}

void copia_nombre_al_record(int posicion)
{
    quita_espacios_finales(nombre_nuevo);
    ustrzcpy(records_nombres[posicion], sizeof records_nombres[posicion], nombre_nuevo);
}

bool tiene_algo_mas_que_espacios(const char *nombre)
{
    for (int i = 0; ugetat(nombre, i) != 0; i++)
        if (ugetat(nombre, i) != ' ')
            return true;
    return false;
}

// What the name may hold: printable ASCII, and the Latin-1 letters and signs that
// the library's font draws.
bool caracter_de_nombre(int caracter)
{
    return (caracter >= 32 && caracter <= 126) || (caracter >= 0xA1 && caracter <= 0xFF);
}

void aniade_caracter(int caracter)
{
    int largo = ustrlen(nombre_nuevo);
    // A name never starts with a space.
    if (largo >= LONG_NOMBRE || (largo == 0 && caracter == ' '))
        return;
    int final = uoffset(nombre_nuevo, largo);
    if (final + ucwidth(caracter) + 1 > static_cast<int>(sizeof nombre_nuevo))
        return;
    final += usetc(nombre_nuevo + final, caracter);
    usetc(nombre_nuevo + final, 0);
}

// Back to the name the record was inserted with, the edits dropped: ESC.
void abandona_nombre(int posicion)
{
    ustrzcpy(nombre_nuevo, sizeof nombre_nuevo, records_nombres[posicion]);
}

// A close request (a logout) ends the entry at once: the record keeps what was typed so
// far, else the name it was offered, else a neutral one; never an empty name, which the
// file would give back as another and so part the record from its game.
void cierra_nombre(int posicion)
{
    if (!tiene_algo_mas_que_espacios(nombre_nuevo))
        ustrzcpy(nombre_nuevo, sizeof nombre_nuevo,
                 records_nombres[posicion][0] ? records_nombres[posicion] : NOMBRE_SIN_ESCRIBIR);
    copia_nombre_al_record(posicion);
}

void pide_nombre(int posicion)
{
    clear_keybuf(); // what was typed during the uncovering is not a name
    // The box is drawn again only when what it shows changes: the name or the cursor.
    char mostrado[sizeof nombre_nuevo] = "";
    int cursor_mostrado = -1;
    for (;;) {
        poll_joystick();
        if (boton_joystick() && nombre_nuevo[0] != '\0') {
            copia_nombre_al_record(posicion);
            return;
        }
        if (cierre_pedido()) {
            cierra_nombre(posicion);
            return;
        }
        while (keypressed())
            if (atiende_tecla_nombre(posicion))
                return;
        int cursor = retrace_count & 8;
        if (cursor != cursor_mostrado || strcmp(mostrado, nombre_nuevo) != 0) {
            dibuja_caja_nombre(screen, posicion);
            cursor_mostrado = cursor;
            memcpy(mostrado, nombre_nuevo, sizeof mostrado);
        }
        rest(PAUSA_ESPERA_MS);
    }
}

} // namespace

// ---- Watching a record's game -------------------------------------------------------------

void fija_reproductor_records(bool (*tiene_partida)(int posicion), void (*reproduce)(int posicion))
{
    tiene_partida_record = tiene_partida;
    reproduce_record = reproduce;
}

int siguiente_record_visible(int elegida, int paso)
{
    int i = elegida;
    for (int n = 0; n < NUM_RECORDS; n++) {
        i = i < 0 ? (paso > 0 ? 0 : NUM_RECORDS - 1)
                  : (i + paso + NUM_RECORDS) % NUM_RECORDS;
        if (se_puede_ver(i))
            return i;
    }
    return se_puede_ver(elegida) ? elegida : -1;
}

// ---- Insertion ----------------------------------------------------------------------------

int inserta_record(int32_t puntos)
{
    int i = 0;
    while (i < NUM_RECORDS && records_puntos[i] >= puntos)
        i++;
    if (i == NUM_RECORDS)
        return -1;
    for (int k = NUM_RECORDS - 1; k > i; k--) {
        records_puntos[k] = records_puntos[k - 1];
        memcpy(records_nombres[k], records_nombres[k - 1], sizeof records_nombres[k]);
    }
    records_puntos[i] = puntos;
    copia_nombre_al_record(i);
    return i;
}

void dibuja_tabla_records(BITMAP *tabla, int posicion, int elegida)
{
    if (!tabla) {
        eprintf("dibuja_tabla_records: puntero nulo");
        return;
    }
    dibuja_fondo(tabla);
    dibuja_titulos(tabla);
    int blanco = color_de(tabla, 255, 255, 255);
    int rojo = color_de(tabla, 255, 0, 0);
    int amarillo = color_de(tabla, 255, 255, 0);
    for (int j = 0; j < NUM_RECORDS; j++)
        dibuja_fila(tabla, j, j == posicion ? rojo : j == elegida ? amarillo : blanco);
    if (posicion >= 0) {
        dibuja_ayuda(tabla, AYUDA_NOMBRE);
        _dibuja_caja_nombre(tabla, posicion, tabla->w, tabla->h);
    } else if (siguiente_record_visible(-1, 1) >= 0) {
        dibuja_ayuda(tabla, AYUDA_VER);
    }
}

int procesa_tecla_nombre(int caracter, int codigo, int posicion)
{
    if (posicion < 0 || posicion >= NUM_RECORDS)
        return 1;
    int largo = ustrlen(nombre_nuevo);

    if (codigo == KEY_ENTER && tiene_algo_mas_que_espacios(nombre_nuevo)) {
        copia_nombre_al_record(posicion);
        return 1;
    }
    // ESC drops the edits: the record keeps the name it was inserted with.
    if (codigo == KEY_ESC && records_nombres[posicion][0] != '\0') {
        abandona_nombre(posicion);
        return 1;
    }
    if (codigo == KEY_BACKSPACE && largo > 0) {
        nombre_nuevo[uoffset(nombre_nuevo, largo - 1)] = '\0';
        return 0;
    }
    if (caracter_de_nombre(caracter))
        aniade_caracter(caracter);
    return 0;
}

int atiende_tecla_nombre(int posicion)
{
    int codigo = 0;
    int caracter = ureadkey(&codigo);
    return procesa_tecla_nombre(caracter, codigo, posicion);
}

void _dibuja_caja_nombre(BITMAP *destino, int posicion, int ancho, int alto)
{
    if (!destino) {
        eprintf("dibuja_caja_nombre: puntero nulo");
        return;
    }
    // Silent on failure: this runs on every pass of the name entry.
    BITMAP *caja = create_bitmap_ex(bitmap_color_depth(destino), ANCHO_CAJA, ALTO_CAJA);
    if (!caja)
        return;
    clear_to_color(caja, color_de(caja, 0, 96, 0));
    int borde = color_de(caja, 0, 32, 0);
    hline(caja, 0, ALTO_CAJA - 1, ANCHO_CAJA - 1, borde);
    vline(caja, ANCHO_CAJA - 1, 0, ALTO_CAJA - 1, borde);
    int negro = color_de(caja, 0, 0, 0);
    textprintf_ex(caja, font, 9, 5, negro, -1, "%s", nombre_nuevo);
    textprintf_ex(caja, font, 8, 4, color_de(caja, 255, 255, 255), -1, "%s", nombre_nuevo);
    if (retrace_count & 8) {
        int n = ustrlen(nombre_nuevo);
        rectfill(caja, 8 + 8 * n, 12, 15 + 8 * n, 14, negro);
    }
    blit(caja, destino, 0, 0, ancho / 2 - 56, 16 * posicion + alto / 2 - 68, ANCHO_CAJA,
         ALTO_CAJA);
    destroy_bitmap(caja);
}

void dibuja_caja_nombre(BITMAP *destino, int posicion)
{
    _dibuja_caja_nombre(destino, posicion, SCREEN_W, SCREEN_H);
}

int muestra_records(int32_t puntos)
{
    int posicion = inserta_record(puntos);

    // Without the table bitmap the screen keeps what it showed; the player can
    // still close it or type the name in the box.
    BITMAP *tabla = create_bitmap(SCREEN_W, SCREEN_H);
    if (tabla) {
        dibuja_tabla_records(tabla, posicion);
        descubre_pantalla(tabla);
        destroy_bitmap(tabla);
    } else {
        eprintf("muestra_records: no hay memoria para la tabla");
    }

    espera_suelta_teclas();
    if (posicion < 0)
        espera_tecla_de_cierre();
    else
        pide_nombre(posicion);
    // A named record is kept at once, not only if the run reaches its end.
    if (posicion >= 0)
        guarda_record_nuevo(posicion);
    espera_suelta_teclas();
    return posicion;
}
