// vista_records.cpp -- the records screen: a new best score enters the table and gets a name.
#include "records.h"

#include "diagnostico.h"
#include "plataforma.h"

#include <allegro.h>

#include <chrono>
#include <cstring>

char nombre_nuevo[TAM_NOMBRE];
bool nombre_seleccionado = false;

namespace {

// Sizes at the font's own size; the screen draws them aumento_records times as large.
constexpr int ANCHO_CAJA = 208; // 8 + 24 letters of 8 + 8: room for the cursor after a full name
constexpr int ALTO_CAJA = 16;
constexpr int ALTO_LETRA = 8;
constexpr int ALTO_FILA = 16;
constexpr auto DURACION_PUESTO = std::chrono::milliseconds(2000);
constexpr const char *TITULO = "TABLA DE RECORDS";
constexpr const char *AYUDA_NOMBRE = "Escribe tu nombre y pulsa ENTER";
constexpr const char *AYUDA_VER = "ARRIBA, ABAJO y ENTER: ver la partida";
constexpr int PASOS_REJILLA = 16;
// The name of a record whose entry a close request ended before any name was there.
constexpr const char *NOMBRE_SIN_ESCRIBIR = "Sin nombre";
constexpr const char *MARCA_EFECTO = "\xC2\xBB"; // a right guillemet, UTF-8
constexpr const char *LEYENDA_EFECTO = "\xC2\xBB con efecto";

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

int aumento_de(BITMAP *bmp)
{
    return aumento_records(bmp->w, bmp->h);
}

// Top of row j on a screen of height h at scale k.
int y_fila(int h, int k, int j)
{
    return h / 2 + k * (ALTO_FILA * j - 64);
}

// A text in the font's letters k times their size, its top-left corner at (x, y): each
// pixel of a letter a k x k square, as crisp as the playfield. Never a format.
void escribe_ampliado(BITMAP *destino, int x, int y, int k, int color, const char *texto)
{
    if (k <= 1) {
        textout_ex(destino, font, texto, x, y, color, -1);
        return;
    }
    const int ancho = text_length(font, texto);
    BITMAP *letras = ancho > 0 ? create_bitmap_ex(8, ancho, ALTO_LETRA) : nullptr;
    if (!letras)
        return;
    clear_to_color(letras, 0);
    textout_ex(letras, font, texto, 0, 0, 255, -1);
    for (int j = 0; j < ALTO_LETRA; j++)
        for (int i = 0; i < ancho; i++)
            if (getpixel(letras, i, j) != 0)
                rectfill(destino, x + k * i, y + k * j, x + k * i + k - 1, y + k * j + k - 1,
                         color);
    destroy_bitmap(letras);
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

// The band behind a row just named, as tall as the name box and as wide as the longest
// row: where the player's new record stands.
void dibuja_banda(BITMAP *tabla, int j)
{
    const int k = aumento_de(tabla), x = tabla->w / 2, y = y_fila(tabla->h, k, j);
    rectfill(tabla, x - k * 150, y - k * 4, x + k * 150 - 1, y + k * (ALTO_CAJA - 4) - 1,
             color_de(tabla, 255, 255, 0));
}

// The mark of a game under the aiming rules at (x, y), k times the font's size: a cyan "»"
// over its shadow.
void dibuja_marca_efecto(BITMAP *tabla, int x, int y, int k)
{
    escribe_ampliado(tabla, x + k, y + k, k, color_de(tabla, 0, 0, 0), MARCA_EFECTO);
    escribe_ampliado(tabla, x, y, k, color_de(tabla, 0, 255, 255), MARCA_EFECTO);
}

void dibuja_fila(BITMAP *tabla, int j, int color)
{
    const int k = aumento_de(tabla);
    int x = tabla->w / 2;
    int y = y_fila(tabla->h, k, j);
    int negro = color_de(tabla, 0, 0, 0);
    char puntos[32];
    snprintf(puntos, sizeof puntos, "#%d - %d", j + 1, static_cast<int>(records_puntos[j]));
    escribe_ampliado(tabla, x - k * 142, y + k * 2, k, negro, puntos);
    escribe_ampliado(tabla, x - k * 47, y + k, k, negro, records_nombres[j]);
    escribe_ampliado(tabla, x - k * 144, y, k, color, puntos);
    escribe_ampliado(tabla, x - k * 48, y, k, color, records_nombres[j]);
    // Left of the name, in the gap a score of up to five digits leaves.
    if (records_con_efecto[j])
        dibuja_marca_efecto(tabla, x - k * 60, y, k);
}

// The rows are 16 pixels apart (at the table's scale k) and the box covers its own: the
// help lines go in the free band between the last row and the lower title, centred and
// evenly spaced. The y of line `linea` of `lineas`, or -1 when they do not fit.
int y_de_ayuda(int h, int k, int linea, int lineas)
{
    int arriba = y_fila(h, k, NUM_RECORDS - 1) + k * (ALTO_LETRA + 2);
    int hueco = (55 * h) / 64 - arriba - lineas * k * ALTO_LETRA;
    if (hueco < 0)
        return -1;
    return arriba + hueco * (linea + 1) / (lineas + 1) + linea * k * ALTO_LETRA;
}

// A help line at height y, centred; its x.
int dibuja_ayuda(BITMAP *tabla, const char *ayuda, int y)
{
    const int k = aumento_de(tabla);
    int x = (tabla->w - k * text_length(font, ayuda)) / 2;
    escribe_ampliado(tabla, x + k, y + k, k, color_de(tabla, 0, 0, 0), ayuda);
    escribe_ampliado(tabla, x, y, k, color_de(tabla, 255, 255, 255), ayuda);
    return x;
}

// The help line of the screen, and under it what the mark means, when some entry has it
// and the band has room for both: the help comes first.
void dibuja_ayudas(BITMAP *tabla, const char *ayuda)
{
    const int k = aumento_de(tabla);
    bool leyenda = false;
    for (bool marca : records_con_efecto)
        leyenda = leyenda || marca;
    const char *lineas[2];
    int n = 0;
    if (ayuda)
        lineas[n++] = ayuda;
    if (leyenda && y_de_ayuda(tabla->h, k, n, n + 1) >= 0)
        lineas[n++] = LEYENDA_EFECTO;
    for (int i = 0; i < n; i++) {
        const int y = y_de_ayuda(tabla->h, k, i, n);
        if (y < 0)
            continue;
        const int x = dibuja_ayuda(tabla, lineas[i], y);
        if (lineas[i] == LEYENDA_EFECTO)
            dibuja_marca_efecto(tabla, x, y, k);
    }
}

// The row under a point of the screen, -1 for none.
int fila_en(int y)
{
    const int k = aumento_records(SCREEN_W, SCREEN_H);
    int fila = y - y_fila(SCREEN_H, k, 0);
    return fila >= 0 && fila < k * ALTO_FILA * NUM_RECORDS ? fila / (k * ALTO_FILA) : -1;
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

// What the table shows now, for drawing it again after a change of mode.
struct {
    int posicion = -1; // the row whose name is being typed
    int elegida = -1;  // the row picked to watch
} tabla_mostrada;

void redibuja_tabla_mostrada(void *)
{
    BITMAP *tabla = create_bitmap(SCREEN_W, SCREEN_H);
    if (!tabla)
        return;
    dibuja_tabla_records(tabla, tabla_mostrada.posicion, tabla_mostrada.elegida);
    blit(tabla, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    destroy_bitmap(tabla);
}

// The table again, at once, as a watched game left the screen or the pick moved.
void redibuja_tabla(int elegida)
{
    tabla_mostrada.elegida = elegida;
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

void anade_caracter(int caracter)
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

// The name entry's result: FIN_NOMBRE_ACEPTADO, FIN_NOMBRE_DESHECHO, or
// FIN_NOMBRE_NO for a close request.
int pide_nombre(int posicion)
{
    clear_keybuf(); // what was typed during the uncovering is not a name
    // The box is drawn again only when what it shows changes: the name, its selection
    // or the cursor.
    char mostrado[sizeof nombre_nuevo] = "";
    int cursor_mostrado = -1;
    bool seleccion_mostrada = !nombre_seleccionado;
    for (;;) {
        poll_joystick();
        if (boton_joystick() && nombre_nuevo[0] != '\0') {
            copia_nombre_al_record(posicion);
            return FIN_NOMBRE_ACEPTADO;
        }
        if (cierre_pedido()) {
            cierra_nombre(posicion);
            return FIN_NOMBRE_NO;
        }
        while (keypressed())
            if (int fin = atiende_tecla_nombre(posicion))
                return fin;
        int cursor = retrace_count & 8;
        if (cursor != cursor_mostrado || seleccion_mostrada != nombre_seleccionado ||
            strcmp(mostrado, nombre_nuevo) != 0) {
            dibuja_caja_nombre(screen, posicion);
            cursor_mostrado = cursor;
            seleccion_mostrada = nombre_seleccionado;
            memcpy(mostrado, nombre_nuevo, sizeof mostrado);
        }
        rest(PAUSA_ESPERA_MS);
    }
}

// The table with the row just named on its band, for two seconds or until a key or a
// click, so that the player sees the place won before the menu.
void muestra_puesto(int posicion)
{
    BITMAP *tabla = create_bitmap(SCREEN_W, SCREEN_H);
    if (!tabla) {
        eprintf("muestra_records: no hay memoria para la tabla");
        return;
    }
    dibuja_tabla_records(tabla, -1, -1, posicion);
    blit(tabla, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    destroy_bitmap(tabla);
    // The ENTER that took the name is not the key that ends the wait.
    olvida_pulsaciones();
    olvida_raton();
    const auto fin = std::chrono::steady_clock::now() + DURACION_PUESTO;
    bool pulsadas[KEY_MAX];
    while (std::chrono::steady_clock::now() < fin && !cierre_pedido()) {
        toma_pulsaciones(pulsadas);
        bool alguna = toma_raton().clic;
        for (int i = 0; i < KEY_MAX && !alguna; i++)
            alguna = pulsadas[i];
        poll_joystick();
        if (alguna || boton_joystick())
            return;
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

int inserta_record(int32_t puntos, bool con_efecto)
{
    int i = 0;
    while (i < NUM_RECORDS && records_puntos[i] >= puntos)
        i++;
    if (i == NUM_RECORDS)
        return -1;
    for (int k = NUM_RECORDS - 1; k > i; k--) {
        records_puntos[k] = records_puntos[k - 1];
        memcpy(records_nombres[k], records_nombres[k - 1], sizeof records_nombres[k]);
        records_con_efecto[k] = records_con_efecto[k - 1];
    }
    records_puntos[i] = puntos;
    records_con_efecto[i] = con_efecto;
    copia_nombre_al_record(i);
    nombre_seleccionado = nombre_nuevo[0] != '\0';
    return i;
}

int aumento_records(int ancho, int alto)
{
    // The playfield's rule: the largest scale at which 250 x 200 and, beside it, a sixth of
    // the width fit.
    int k = 1;
    while (200 * (k + 1) <= alto && 250 * (k + 1) + ancho / 6 <= ancho)
        k++;
    return k;
}

int alto_fila_records(int ancho, int alto)
{
    return ALTO_FILA * aumento_records(ancho, alto);
}

void dibuja_tabla_records(BITMAP *tabla, int posicion, int elegida, int destacada)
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
    if (destacada >= 0 && destacada < NUM_RECORDS)
        dibuja_banda(tabla, destacada);
    for (int j = 0; j < NUM_RECORDS; j++)
        dibuja_fila(tabla, j, j == posicion || j == destacada ? rojo
                              : j == elegida                ? amarillo
                                                            : blanco);
    if (posicion >= 0)
        dibuja_ayudas(tabla, AYUDA_NOMBRE);
    else
        dibuja_ayudas(tabla, siguiente_record_visible(-1, 1) >= 0 ? AYUDA_VER : nullptr);
    if (posicion >= 0)
        _dibuja_caja_nombre(tabla, posicion, tabla->w, tabla->h);
}

int procesa_tecla_nombre(int caracter, int codigo, int posicion)
{
    if (posicion < 0 || posicion >= NUM_RECORDS)
        return FIN_NOMBRE_DESHECHO;
    if (codigo == KEY_ENTER && tiene_algo_mas_que_espacios(nombre_nuevo)) {
        copia_nombre_al_record(posicion);
        return FIN_NOMBRE_ACEPTADO;
    }
    // ESC drops the edits: the record keeps the name it was inserted with.
    if (codigo == KEY_ESC && records_nombres[posicion][0] != '\0') {
        abandona_nombre(posicion);
        return FIN_NOMBRE_DESHECHO;
    }
    const bool borra = codigo == KEY_BACKSPACE, escribe = caracter_de_nombre(caracter);
    // A letter, or BACKSPACE, replaces the name shown selected.
    if (nombre_seleccionado && (borra || escribe)) {
        nombre_seleccionado = false;
        nombre_nuevo[0] = '\0';
        if (borra)
            return FIN_NOMBRE_NO;
    }
    const int largo = ustrlen(nombre_nuevo);
    if (borra && largo > 0)
        nombre_nuevo[uoffset(nombre_nuevo, largo - 1)] = '\0';
    else if (escribe)
        anade_caracter(caracter);
    return FIN_NOMBRE_NO;
}

int atiende_tecla_nombre(int posicion)
{
    int codigo = 0;
    int caracter = ureadkey(&codigo);
    if (atiende_cambio_de_pantalla(codigo))
        return 0;
    return procesa_tecla_nombre(caracter, codigo, posicion);
}

void _dibuja_caja_nombre(BITMAP *destino, int posicion, int ancho, int alto)
{
    if (!destino) {
        eprintf("dibuja_caja_nombre: puntero nulo");
        return;
    }
    // Silent on failure: this runs on every pass of the name entry.
    const int k = aumento_records(ancho, alto);
    const int w = k * ANCHO_CAJA, h = k * ALTO_CAJA;
    BITMAP *caja = create_bitmap_ex(bitmap_color_depth(destino), w, h);
    if (!caja)
        return;
    clear_to_color(caja, color_de(caja, 0, 96, 0));
    int borde = color_de(caja, 0, 32, 0);
    rectfill(caja, 0, h - k, w - 1, h - 1, borde);
    rectfill(caja, w - k, 0, w - 1, h - 1, borde);
    int negro = color_de(caja, 0, 0, 0);
    const int n = ustrlen(nombre_nuevo);
    // The name offered, selected: a blue band under its letters, as a text field shows it.
    if (nombre_seleccionado && n > 0)
        rectfill(caja, k * 7, k * 3, k * (9 + 8 * n) - 1, k * 13 - 1, color_de(caja, 0, 64, 192));
    escribe_ampliado(caja, k * 9, k * 5, k, negro, nombre_nuevo);
    escribe_ampliado(caja, k * 8, k * 4, k, color_de(caja, 255, 255, 255), nombre_nuevo);
    if (retrace_count & 8)
        rectfill(caja, k * (8 + 8 * n), k * 12, k * (16 + 8 * n) - 1, k * 15 - 1, negro);
    blit(caja, destino, 0, 0, ancho / 2 - k * 56, alto / 2 + k * (ALTO_FILA * posicion - 68), w,
         h);
    destroy_bitmap(caja);
    // The box's left margin would cut the row's mark in half: drawn again over it.
    if (posicion >= 0 && posicion < NUM_RECORDS && records_con_efecto[posicion])
        dibuja_marca_efecto(destino, ancho / 2 - k * 60, y_fila(alto, k, posicion), k);
}

void dibuja_caja_nombre(BITMAP *destino, int posicion)
{
    _dibuja_caja_nombre(destino, posicion, SCREEN_W, SCREEN_H);
}

namespace {

// The table with the won slot's name entry, or none for -1.
int presenta_records(int posicion)
{
    tabla_mostrada.posicion = posicion;
    tabla_mostrada.elegida = -1;
    redibujo_en_vigor redibujo(redibuja_tabla_mostrada);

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
    int fin = FIN_NOMBRE_NO;
    if (posicion < 0)
        espera_tecla_de_cierre();
    else
        fin = pide_nombre(posicion);
    nombre_seleccionado = false;
    // A named record is kept at once, not only if the run reaches its end.
    if (posicion >= 0)
        guarda_record_nuevo(posicion);
    if (fin == FIN_NOMBRE_ACEPTADO)
        muestra_puesto(posicion);
    espera_suelta_teclas();
    return posicion;
}

} // namespace

int muestra_records(int32_t puntos, bool con_efecto)
{
    return presenta_records(inserta_record(puntos, con_efecto));
}

void consulta_records()
{
    presenta_records(-1);
}
