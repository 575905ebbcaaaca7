// pantalla_records.cpp -- the records screen: a new best score enters the table and gets a name.
#include "records.h"

#include "diagnostics.h"
#include "platform.h"

#include <allegro.h>

#include <cstring>

char nombre_nuevo[TAM_NOMBRE];

namespace {

constexpr int ANCHO_CAJA = 208; // 8 + 24 letters of 8 + 8: room for the cursor after a full name
constexpr int ALTO_CAJA = 16;
constexpr int ALTO_LETRA = 8;
constexpr const char *TITULO = "TABLA DE RECORDS";
constexpr const char *AYUDA_NOMBRE = "Escribe tu nombre y pulsa ENTER";
constexpr int PASOS_REJILLA = 16;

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
void dibuja_ayuda_nombre(BITMAP *tabla)
{
    int w = tabla->w, h = tabla->h;
    int fin_filas = h / 2 + 16 * (NUM_RECORDS - 1) - 64 + ALTO_LETRA + 2;
    int y = (fin_filas + (55 * h) / 64 - ALTO_LETRA) / 2;
    int x = (w - text_length(font, AYUDA_NOMBRE)) / 2;
    textout_ex(tabla, font, AYUDA_NOMBRE, x + 1, y + 1, color_de(tabla, 0, 0, 0), -1);
    textout_ex(tabla, font, AYUDA_NOMBRE, x, y, color_de(tabla, 255, 255, 255), -1);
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

// Only presses made from now on count: a key still held from the game or the menu
// does not close the screen, and the key that closed it does not reach the menu. The
// joystick keeps no record of presses: its button has to be let go.
void espera_suelta_teclas()
{
    poll_joystick();
    while (boton_joystick() && !cierre_pedido()) {
        rest(PAUSA_ESPERA_MS);
        poll_joystick();
    }
    olvida_pulsaciones();
}

void espera_tecla_de_cierre()
{
    for (;;) {
        poll_joystick();
        // SPACE, ENTER or ESC; the other presses are dropped with them, so none reaches the menu.
        if (tecla_pulsada({KEY_SPACE, KEY_ENTER, KEY_ESC}) || boton_joystick() || cierre_pedido())
            return;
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

// Back to the name the record was inserted with, the edits dropped: ESC, or a close
// request, which ends the entry even before a first name.
void abandona_nombre(int posicion)
{
    ustrzcpy(nombre_nuevo, sizeof nombre_nuevo, records_nombres[posicion]);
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
            abandona_nombre(posicion);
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

void dibuja_tabla_records(BITMAP *tabla, int posicion)
{
    if (!tabla) {
        eprintf("dibuja_tabla_records: puntero nulo");
        return;
    }
    dibuja_fondo(tabla);
    dibuja_titulos(tabla);
    int blanco = color_de(tabla, 255, 255, 255);
    int rojo = color_de(tabla, 255, 0, 0);
    for (int j = 0; j < NUM_RECORDS; j++)
        dibuja_fila(tabla, j, j == posicion ? rojo : blanco);
    if (posicion >= 0) {
        dibuja_ayuda_nombre(tabla);
        _dibuja_caja_nombre(tabla, posicion, tabla->w, tabla->h);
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

void muestra_records(int32_t puntos)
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
}
