// dialogo_modos.cpp -- the mode dialog, the game's own on the library's GUI objects: the
// drivers in Spanish, only the sizes the game can use, a choice preselected so that ENTER
// plays at once, and a close request heard while it is open.
#include "pantalla.h"

#include "diagnostico.h"
#include "plataforma.h"

#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A window must leave the desktop room for its title bar and a panel; within a work area,
// which leaves out the panels, room for its frame, or for a title bar where the frame is
// not known yet.
constexpr int MARGEN_TITULO = 64;
constexpr int MARGEN_BARRA = 40;

struct tarjeta_del_dialogo {
    int id;
    std::string nombre;
    std::vector<std::string> tamanos; // "WxH", smallest first
};
std::vector<tarjeta_del_dialogo> tarjetas;

struct nombre_de_tarjeta {
    int id;
    const char *nombre;
};
// The library's drivers by their ids; any other keeps the library's own name.
const nombre_de_tarjeta NOMBRES[] = {
    {GFX_AUTODETECT, "Autodetectar"},
    {GFX_AUTODETECT_FULLSCREEN, "Pantalla completa"},
    {GFX_AUTODETECT_WINDOWED, "En ventana"},
    {AL_ID('X', 'W', 'F', 'S'), "X11 pantalla completa"},
    {AL_ID('X', 'W', 'I', 'N'), "X11 en ventana"},
    {AL_ID('D', 'G', 'A', 'S'), "DGA 2.0 por software"},
    {AL_ID('D', 'G', 'A', '2'), "DGA 2.0"},
    {AL_ID('D', 'X', 'A', 'C'), "DirectDraw acelerado"},
    {AL_ID('D', 'X', 'S', 'O'), "DirectDraw por software"},
    {AL_ID('D', 'X', 'S', 'A'), "DirectDraw seguro"},
    {AL_ID('D', 'X', 'W', 'N'), "DirectDraw en ventana"},
    {AL_ID('D', 'X', 'O', 'V'), "DirectDraw superpuesto"},
    {AL_ID('G', 'D', 'I', 'B'), "GDI en ventana"},
};

std::string nombre_en_espanol(int id, const char *de_la_libreria)
{
    for (const auto &n : NOMBRES)
        if (n.id == id)
            return n.nombre;
    return de_la_libreria ? de_la_libreria : "?";
}

std::string texto_tamano(int ancho, int alto)
{
    char texto[32];
    snprintf(texto, sizeof texto, "%dx%d", ancho, alto);
    return texto;
}

// The sizes the driver lists at the game's colour depth, or the usual ones when it
// lists none (a window takes any size); only those filtra_modo keeps, smallest first.
std::vector<std::string> tamanos_de(int tarjeta, bool concreta)
{
    std::vector<std::pair<int, int>> candidatos;
    if (GFX_MODE_LIST *lista = concreta ? get_gfx_mode_list(tarjeta) : nullptr) {
        for (int i = 0; i < lista->num_modes; i++)
            if (lista->mode[i].bpp == get_color_depth())
                candidatos.emplace_back(lista->mode[i].width, lista->mode[i].height);
        destroy_gfx_mode_list(lista);
    }
    if (candidatos.empty())
        for (const auto &t : TAMANIOS_HABITUALES)
            candidatos.emplace_back(t[0], t[1]);
    std::sort(candidatos.begin(), candidatos.end());
    candidatos.erase(std::unique(candidatos.begin(), candidatos.end()), candidatos.end());
    std::vector<std::string> tamanos;
    for (const auto &[w, h] : candidatos)
        if (filtra_modo(tarjeta, w, h, get_color_depth()) == 0)
            tamanos.push_back(texto_tamano(w, h));
    return tamanos;
}

// The three automatic choices, then every driver of the system.
void prepara_tarjetas()
{
    tarjetas.clear();
    for (int id : {GFX_AUTODETECT, GFX_AUTODETECT_FULLSCREEN, GFX_AUTODETECT_WINDOWED})
        tarjetas.push_back({id, nombre_en_espanol(id, nullptr), tamanos_de(id, false)});
    _DRIVER_INFO *lista = system_driver->gfx_drivers ? system_driver->gfx_drivers()
                                                     : _gfx_driver_list;
    for (; lista && lista->driver; lista++) {
        const auto *driver = static_cast<GFX_DRIVER *>(lista->driver);
        tarjetas.push_back({lista->id, nombre_en_espanol(lista->id, driver->ascii_name),
                            tamanos_de(lista->id, true)});
    }
}

// ---- The dialog ------------------------------------------------------------------------------

int tarjeta_mostrada = 0; // the driver whose sizes the size list holds
// The size last chosen (preselected, or picked in the size list): a driver that has it
// shows it selected, also after passing through drivers that have not.
std::string tamano_preferido;

const char *lista_de_tarjetas(int indice, int *tam)
{
    if (indice < 0) {
        *tam = static_cast<int>(tarjetas.size());
        return nullptr;
    }
    return tarjetas[indice].nombre.c_str();
}

const char *lista_de_tamanos(int indice, int *tam)
{
    const auto &tamanos = tarjetas[tarjeta_mostrada].tamanos;
    if (indice < 0) {
        *tam = static_cast<int>(tamanos.size());
        return nullptr;
    }
    return tamanos[indice].c_str();
}

int d_lista_de_tarjetas(int msg, DIALOG *d, int c);
int d_lista_de_tamanos(int msg, DIALOG *d, int c);

enum {
    CAJA,
    TITULO,
    LISTA_TARJETAS,
    LISTA_TAMANIOS,
    BOTON_ACEPTAR,
    BOTON_CANCELAR,
    FIN_DIALOGO
};

// Laid out for the smallest mode the game opens, 300 x 200; centred on larger ones. The
// driver list holds 23 letters ("DirectDraw por software"), the size list "1280x1024"
// beside its scroll bar.
DIALOG dialogo[] = {
    // proc, x, y, w, h, fg, bg, key, flags, d1, d2, dp, dp2, dp3
    {d_shadow_box_proc, 0, 0, 298, 188, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
    {d_ctext_proc, 0, 8, 298, 8, 0, 0, 0, 0, 0, 0, const_cast<char *>("Modo gráfico"), nullptr,
     nullptr},
    {d_lista_de_tarjetas, 6, 24, 190, 132, 0, 0, 0, D_EXIT, 0, 0,
     reinterpret_cast<void *>(lista_de_tarjetas), nullptr, nullptr},
    {d_lista_de_tamanos, 200, 24, 92, 132, 0, 0, 0, D_EXIT, 0, 0,
     reinterpret_cast<void *>(lista_de_tamanos), nullptr, nullptr},
    {d_button_proc, 57, 164, 88, 16, 0, 0, 0, D_EXIT, 0, 0, const_cast<char *>("Aceptar"),
     nullptr, nullptr},
    {d_button_proc, 153, 164, 88, 16, 0, 0, 0, D_EXIT, 0, 0, const_cast<char *>("Cancelar"),
     nullptr, nullptr},
    {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
};

// Scrolls a list so that its selected entry shows.
void muestra_seleccion(DIALOG *lista, int entradas)
{
    const int filas = std::max(1, (lista->h - 4) / text_height(font));
    if (lista->d1 < lista->d2)
        lista->d2 = lista->d1;
    else if (lista->d1 >= lista->d2 + filas)
        lista->d2 = lista->d1 - filas + 1;
    lista->d2 = std::clamp(lista->d2, 0, std::max(0, entradas - filas));
}

// The entry of `texto` in the sizes of the driver shown, else -1.
int indice_de_tamano(const std::string &texto)
{
    const auto &tamanos = tarjetas[tarjeta_mostrada].tamanos;
    auto i = std::find(tamanos.begin(), tamanos.end(), texto);
    return i == tamanos.end() ? -1 : static_cast<int>(i - tamanos.begin());
}

} // namespace

void sitio_para_ventana(int *ancho, int *alto)
{
    int area_w = 0, area_h = 0, marco_w = 0, marco_h = 0;
    if (area_de_trabajo(&area_w, &area_h)) {
        if (!marco_de_ventana(&marco_w, &marco_h)) {
            marco_w = 0;
            marco_h = MARGEN_BARRA;
        }
        *ancho = area_w - marco_w;
        *alto = area_h - marco_h;
    } else if (get_desktop_resolution(ancho, alto) == 0) {
        *alto -= MARGEN_TITULO;
    } else {
        *ancho = *alto = 0;
    }
}

namespace {

// The largest size listed for the driver shown that fits the room a window has; the
// largest listed where the desktop is unknown or nothing fits.
int tamano_que_cabe()
{
    const auto &tamanos = tarjetas[tarjeta_mostrada].tamanos;
    int sitio_w = 0, sitio_h = 0;
    sitio_para_ventana(&sitio_w, &sitio_h);
    int mejor = -1;
    long mejor_area = -1;
    for (size_t i = 0; i < tamanos.size(); i++) {
        int w = 0, h = 0;
        sscanf(tamanos[i].c_str(), "%dx%d", &w, &h);
        const bool cabe = sitio_w <= 0 || (w <= sitio_w && h <= sitio_h);
        if (cabe && long(w) * h > mejor_area) {
            mejor = static_cast<int>(i);
            mejor_area = long(w) * h;
        }
    }
    return mejor >= 0 ? mejor : static_cast<int>(tamanos.size()) - 1;
}

// Shows the sizes of the driver selected, with the size chosen when it has it.
void cambia_tarjeta()
{
    tarjeta_mostrada = dialogo[LISTA_TARJETAS].d1;
    DIALOG *lista = &dialogo[LISTA_TAMANIOS];
    const int entradas = static_cast<int>(tarjetas[tarjeta_mostrada].tamanos.size());
    const int i = indice_de_tamano(tamano_preferido);
    lista->d1 = i >= 0 ? i : std::max(0, std::min(lista->d1, entradas - 1));
    muestra_seleccion(lista, entradas);
}

std::string tamano_seleccionado()
{
    const auto &tamanos = tarjetas[tarjeta_mostrada].tamanos;
    const int i = dialogo[LISTA_TAMANIOS].d1;
    return i >= 0 && i < static_cast<int>(tamanos.size()) ? tamanos[i] : "";
}

// ---- Drawing the lists ---------------------------------------------------------------------
// The library's list marks the selected entry with a dotted frame over its letters' top
// and bottom rows, and narrows it for its scroll bar until "1280x1024" loses its last
// digit. The game draws its lists itself, in the library's geometry (rows of the font's
// height from 2 pixels in, the scroll bar in the last 12 columns) so that clicks land
// where the library expects them: the selected entry white on a blue bar, the frame of
// the list with the focus yellow.
constexpr int ANCHO_BARRA = 12;

void dibuja_barra_de_desplazamiento(BITMAP *b, const DIALOG *d, int entradas, int filas)
{
    const int x0 = d->x + d->w - ANCHO_BARRA, y0 = d->y + 1, y1 = d->y + d->h - 2;
    vline(b, x0, y0, y1, d->fg);
    const int alto = y1 - y0 - 3;
    const int largo = std::max(4, alto * filas / entradas);
    const int desde = y0 + 2 + (alto - largo) * d->d2 / std::max(1, entradas - filas);
    rectfill(b, x0 + 3, desde, x0 + ANCHO_BARRA - 4, desde + largo, gui_mg_color);
}

void dibuja_lista(const DIALOG *d)
{
    BITMAP *b = gui_get_screen();
    const auto lista = reinterpret_cast<const char *(*)(int, int *)>(d->dp);
    int entradas = 0;
    lista(-1, &entradas);
    const int alto_fila = text_height(font);
    const int filas = std::max(1, (d->h - 4) / alto_fila);
    const bool con_barra = entradas > filas;
    const int derecha = d->x + d->w - 2 - (con_barra ? ANCHO_BARRA : 0);
    const int marco = (d->flags & D_GOTFOCUS) ? makecol(255, 255, 0) : d->fg;
    rectfill(b, d->x + 1, d->y + 1, d->x + d->w - 2, d->y + d->h - 2, d->bg);
    rect(b, d->x, d->y, d->x + d->w - 1, d->y + d->h - 1, marco);
    const int azul = makecol(0, 64, 192);
    for (int i = 0; i < filas && d->d2 + i < entradas; i++) {
        const int y = d->y + 2 + i * alto_fila;
        const bool elegida = d->d2 + i == d->d1;
        if (elegida)
            rectfill(b, d->x + 2, y, derecha, y + alto_fila - 1, azul);
        set_clip_rect(b, d->x + 2, y, derecha, y + alto_fila - 1);
        textout_ex(b, font, lista(d->d2 + i, nullptr), d->x + 4, y, d->fg, -1);
        set_clip_rect(b, 0, 0, b->w - 1, b->h - 1);
    }
    if (con_barra)
        dibuja_barra_de_desplazamiento(b, d, entradas, filas);
}

// The library's list, drawn by the game.
int lista_del_dialogo(int msg, DIALOG *d, int c)
{
    if (msg == MSG_DRAW) {
        dibuja_lista(d);
        return D_O_K;
    }
    return d_list_proc(msg, d, c);
}

// The driver list: a move to another driver brings its sizes into the size list.
int d_lista_de_tarjetas(int msg, DIALOG *d, int c)
{
    const int antes = d->d1;
    const int r = lista_del_dialogo(msg, d, c);
    if (d->d1 != antes) {
        cambia_tarjeta();
        object_message(&dialogo[LISTA_TAMANIOS], MSG_DRAW, 0);
    }
    return r;
}

// The size list: what the player picks there is the size chosen.
int d_lista_de_tamanos(int msg, DIALOG *d, int c)
{
    const int antes = d->d1;
    const int r = lista_del_dialogo(msg, d, c);
    if (d->d1 != antes)
        tamano_preferido = tamano_seleccionado();
    return r;
}

// A size the game already played in with that driver, though the driver does not list
// it (a full screen lists only the monitor's own sizes), is offered too: ENTER keeps it.
void anade_tamano(tarjeta_del_dialogo *t, int ancho, int alto)
{
    if (filtra_modo(t->id, ancho, alto, get_color_depth()) != 0)
        return;
    const std::string texto = texto_tamano(ancho, alto);
    auto antes = [](const std::string &a, const std::string &b) {
        int aw = 0, ah = 0, bw = 0, bh = 0;
        sscanf(a.c_str(), "%dx%d", &aw, &ah);
        sscanf(b.c_str(), "%dx%d", &bw, &bh);
        return std::make_pair(aw, ah) < std::make_pair(bw, bh);
    };
    auto i = std::lower_bound(t->tamanos.begin(), t->tamanos.end(), texto, antes);
    if (i == t->tamanos.end() || *i != texto)
        t->tamanos.insert(i, texto);
}

void preselecciona(const modo_elegido &pre, bool exacta)
{
    // A stored driver no longer listed gives way to a window.
    const int buscada = exacta ? pre.tarjeta : GFX_AUTODETECT_WINDOWED;
    int t = -1, ventana = 0;
    for (size_t i = 0; i < tarjetas.size(); i++) {
        if (tarjetas[i].id == buscada)
            t = static_cast<int>(i);
        if (tarjetas[i].id == GFX_AUTODETECT_WINDOWED)
            ventana = static_cast<int>(i);
    }
    if (t < 0)
        t = ventana;
    dialogo[LISTA_TARJETAS].d1 = t;
    muestra_seleccion(&dialogo[LISTA_TARJETAS], static_cast<int>(tarjetas.size()));
    tarjeta_mostrada = t;
    if (exacta)
        anade_tamano(&tarjetas[t], pre.ancho, pre.alto);
    const int i = exacta ? indice_de_tamano(texto_tamano(pre.ancho, pre.alto)) : -1;
    dialogo[LISTA_TAMANIOS].d1 = std::max(0, i >= 0 ? i : tamano_que_cabe());
    muestra_seleccion(&dialogo[LISTA_TAMANIOS],
                      static_cast<int>(tarjetas[t].tamanos.size()));
    tamano_preferido = tamano_seleccionado();
}

// Runs the dialog until it closes or a close request comes, sleeping between two looks
// at the keyboard and the mouse. The object that closed it; -1 for ESC; FIN_DIALOGO for
// a close request.
int ejecuta_dialogo()
{
    DIALOG_PLAYER *jugador = init_dialog(dialogo, LISTA_TARJETAS);
    bool abierto;
    while ((abierto = update_dialog(jugador)) && !cierre_pedido())
        rest(PAUSA_ESPERA_MS);
    const int objeto = shutdown_dialog(jugador);
    return abierto ? FIN_DIALOGO : objeto;
}

} // namespace

int dialogo_de_modos(const modo_elegido &preseleccion, bool exacta, modo_elegido *modo)
{
    if (!modo) {
        eprintf("dialogo_de_modos: puntero nulo");
        return DIALOGO_CANCELADO;
    }
    prepara_tarjetas();
    preselecciona(preseleccion, exacta);
    gui_fg_color = makecol(255, 255, 255);
    gui_bg_color = makecol(0, 0, 0);
    gui_mg_color = makecol(128, 128, 128);
    set_dialog_color(dialogo, gui_fg_color, gui_bg_color);
    centre_dialog(dialogo);
    clear_to_color(screen, gui_bg_color);
    show_mouse(screen);
    for (;;) {
        const int objeto = ejecuta_dialogo();
        if (objeto == FIN_DIALOGO) {
            show_mouse(nullptr);
            return DIALOGO_CERRADO;
        }
        if (objeto == BOTON_CANCELAR || objeto < 0) {
            show_mouse(nullptr);
            return DIALOGO_CANCELADO;
        }
        const std::string tamano = tamano_seleccionado();
        if (sscanf(tamano.c_str(), "%dx%d", &modo->ancho, &modo->alto) == 2) {
            modo->tarjeta = tarjetas[tarjeta_mostrada].id;
            show_mouse(nullptr);
            return DIALOGO_ACEPTADO;
        }
        // A driver with no size the game can use: nothing to accept.
    }
}

const char *nombre_de_tarjeta_guardado(int tarjeta, char nombre[5])
{
    switch (tarjeta) {
    case GFX_AUTODETECT:
        return "auto";
    case GFX_AUTODETECT_FULLSCREEN:
        return "completa";
    case GFX_AUTODETECT_WINDOWED:
        return "ventana";
    default:
        for (int i = 0; i < 4; i++) {
            const char c = static_cast<char>(tarjeta >> (24 - 8 * i));
            nombre[i] = c >= ' ' && c <= '~' ? c : '?';
        }
        nombre[4] = '\0';
        return nombre;
    }
}

bool tarjeta_de_nombre_guardado(const char *nombre, int *tarjeta)
{
    if (!nombre || !tarjeta)
        return false;
    if (ustricmp(nombre, "auto") == 0)
        *tarjeta = GFX_AUTODETECT;
    else if (ustricmp(nombre, "completa") == 0)
        *tarjeta = GFX_AUTODETECT_FULLSCREEN;
    else if (ustricmp(nombre, "ventana") == 0)
        *tarjeta = GFX_AUTODETECT_WINDOWED;
    else if (strlen(nombre) == 4)
        *tarjeta = AL_ID(nombre[0], nombre[1], nombre[2], nombre[3]);
    else
        return false;
    return true;
}
