// e2e.cpp -- shared tools of the end-to-end sessions: prepared files, the game's
// window and the screen read at fixed points.
#include "e2e.h"

#include <allegro.h>

#include <sstream>

namespace e2e {

// Both ends of a run are painted, as hline includes x0 and x1, and where runs overlap the later
// one in the list wins.
void guarda_nivel(const std::string &ruta, const std::vector<tramo> &tramos)
{
    guarda_imagen(ruta, 50, 40, [&](BITMAP *mapa) {
        for (const tramo &t : tramos)
            hline(mapa, t.x0, t.y, t.x1, t.valor);
    });
}

// A string of blanks only ends empty: the first find gives npos, which erases everything, and npos
// + 1 is 0 in the second. The trailing set also holds \r, so lines of a CRLF file come out without
// it.
static std::string recorta(std::string s)
{
    s.erase(0, s.find_first_not_of(" \t"));
    s.erase(s.find_last_not_of(" \t\r") + 1);
    return s;
}

// Section headings are not looked at: the first line in the file with that key wins, whatever
// section it is in. Only the first '=' splits the line, so a value may hold others. From "score1 =
// 900" the key is "score1" and the value "900".
std::string valor_config(const std::string &ruta, const std::string &clave)
{
    std::istringstream f(lee_fichero(ruta));
    std::string linea;
    while (std::getline(f, linea)) {
        auto igual = linea.find('=');
        if (igual != std::string::npos && recorta(linea.substr(0, igual)) == clave)
            return recorta(linea.substr(igual + 1));
    }
    return "";
}

// The result has eight rows whatever the file holds, with slot n of the file at index n - 1. A
// missing slot reads as {0, ""}, so a score of 0 alone doesn't prove that a record was stored; the
// name tells them apart.
std::vector<std::pair<int, std::string>> lee_records(const std::string &ruta)
{
    std::vector<std::pair<int, std::string>> tabla;
    for (int n = 1; n <= 8; n++)
        tabla.emplace_back(std::atoi(valor_config(ruta, "score" + std::to_string(n)).c_str()),
                           valor_config(ruta, "name" + std::to_string(n)));
    return tabla;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int cuenta(const std::string &texto, const std::string &trozo)
{
    int n = 0;
    for (auto p = texto.find(trozo); p != std::string::npos; p = texto.find(trozo, p + 1))
        n++;
    return n;
}

std::string ventana_de_tamano(const std::string &display, int ancho, int alto, double segundos)
{
    std::string hallada;
    std::string busca =
        "DISPLAY=" + display + " xdotool search --onlyvisible --class Quimbelo 2>/dev/null";
    std::string medida = "Geometry: " + std::to_string(ancho) + "x" + std::to_string(alto);
    espera_hasta(
        [&] {
            // The window list is asked for again on each try, so a window that appears or takes
            // its size later is still found.
            std::istringstream ventanas(salida_de(busca));
            std::string w;
            while (ventanas >> w)
                if (salida_de("DISPLAY=" + display + " xdotool getwindowgeometry " + w +
                              " 2>/dev/null")
                        .find(medida) != std::string::npos) {
                    hallada = w;
                    return true;
                }
            return false;
        },
        segundos);
    return hallada;
}

pantalla pantalla::de_tamano(int ancho, int alto)
{
    // The scoreboard needs a sixth of the width beside the playfield.
    int k = 1;
    // The largest whole scale that fits both ways. At 640 x 480, scale 2 needs 400 rows and 500 +
    // 106 = 606 columns and fits; scale 3 needs 600 rows and does not.
    while (200 * (k + 1) <= alto && 250 * (k + 1) + ancho / 6 <= ancho)
        k++;
    // The playfield is centred in the four fifths left of the scoreboard: at 640 x 480, (640 - 128
    // - 500) / 2 = 6, which leaves 134 columns for the scoreboard.
    int ox = (ancho - ancho / 5 - 250 * k) / 2;
    // The loop above keeps free only a sixth of the width, less than the fifth taken here, so the
    // margin can go negative: 600 x 400 has scale 2 and gives -10.
    if (ox < 0)
        ox = 0;
    return {ancho, alto, k, ox, (alto - 200 * k) / 2, ancho - ox - 250 * k};
}

uint32_t pantalla::celda(const imagen &img, int i, int j) const
{
    // A cell is 5 x 5 playfield units and the +2 picks its middle one. At 640 x 480, cell (1, 0)
    // is read at x = 6 + 2 * 7 = 20, y = 40 + 2 * 2 = 44.
    return img.pixel(origen_x + escala * (5 * i + 2), origen_y + escala * (5 * j + 2));
}

int pantalla::seleccion_menu(const imagen &img) const
{
    if (img.ancho != ancho || img.alto != alto)
        return -1;
    const uint32_t azul = color_en_pantalla(0, 128, 255);
    const uint32_t verde = color_en_pantalla(0, 255, 0);
    // The height is cut into sevenths and the entries are looked for in strips 1, 3 and 5, with
    // gaps between. For 200 rows h is 28, and the strips start at rows 28, 84 and 140.
    int h = alto / 7, elegida = -1;
    for (int k = 0; k < 3; k++) {
        bool es_azul = false, es_verde = false;
        for (int y = (2 * k + 1) * h; y < (2 * k + 2) * h; y++)
            for (int x = 0; x < ancho; x++) {
                es_azul |= img.pixel(x, y) == azul;
                es_verde |= img.pixel(x, y) == verde;
            }
        // A strip with both colours or neither, or a second blue one, means this is no settled
        // menu. Three green strips also give -1, as elegida is never set.
        if (es_azul == es_verde || (es_azul && elegida >= 0))
            return -1;
        if (es_azul)
            elegida = k;
    }
    return elegida;
}

bool pantalla::muestra_records(const imagen &img) const
{
    // Row H/16 - 1 is among the last that the uncovering copies.
    const uint32_t fondo = color_en_pantalla(0, 128, 0);
    return img.ancho == ancho && img.pixel(2, alto / 2) == fondo &&
           img.pixel(2, alto / 16 - 1) == fondo;
}

int pantalla::aumento_records() const
{
    return escala;
}

int pantalla::fila_record(int slot) const
{
    // Eight rows of 16 units are centred on the window's middle, so row 0 starts 64 units above
    // it. At 320 x 200 row 0 is at y = 36 and row 7 at y = 148.
    return alto / 2 + escala * (16 * slot - 64);
}

int pantalla::columna_nombre() const
{
    return ancho / 2 - 48 * escala;
}

namespace {

// Yellow pixels of a box of the playfield (in its own units) on a message's dark panel;
// 0 when the screenshot has no panel there.
int amarillos_sobre_panel(const pantalla &p, const imagen &img, int x0, int y0, int w, int h)
{
    const uint32_t amarillo = color_en_pantalla(255, 255, 0), panel = color_en_pantalla(0, 0, 85);
    // One point of the panel is tested first, so that yellow in the game's own picture is not
    // taken for a message.
    if (img.ancho != p.ancho ||
        img.pixel(p.origen_x + p.escala * 7, p.origen_y + p.escala * 82) != panel)
        return 0;
    int n = 0;
    for (int y = p.origen_y + p.escala * y0; y < p.origen_y + p.escala * (y0 + h); y++)
        for (int x = p.origen_x + p.escala * x0; x < p.origen_x + p.escala * (x0 + w); x++)
            n += img.pixel(x, y) == amarillo;
    // This counts screen pixels, not playfield units: one yellow unit adds escala * escala. The
    // callers' thresholds are the same at every scale.
    return n;
}

} // namespace

bool pantalla::muestra_pregunta_terminar(const imagen &img) const
{
    // Yellow left of where "PAUSA" begins (playfield x 70).
    return amarillos_sobre_panel(*this, img, 15, 88, 45, 20) > 20;
}

bool termina_partida(const std::string &display, const std::string &ventana, const pantalla &p)
{
    pulsa_tecla(display, ventana, "Escape");
    bool pregunta =
        espera_hasta([&] { return p.muestra_pregunta_terminar(captura(display, ventana)); }, 15);
    EXPECT_TRUE(pregunta) << "ESC in play asked nothing";
    // The second ESC is sent only once the question is seen. The function doesn't wait for the
    // game to end, so callers wait for the screen that follows.
    if (pregunta)
        pulsa_tecla(display, ventana, "Escape");
    return pregunta;
}

bool pantalla::muestra_pausa(const imagen &img) const
{
    return amarillos_sobre_panel(*this, img, 70, 85, 110, 30) > 200;
}

bool pantalla::muestra_texto(const imagen &img, int x, int y, const std::string &texto) const
{
    return busca_texto(img, texto, color_en_pantalla(255, 255, 255), x, y, 1, 1, escala);
}

bool pantalla::nombre_en_fila(const imagen &img, int slot, const std::string &nombre) const
{
    return muestra_texto(img, columna_nombre(), fila_record(slot), nombre);
}

int pantalla::cursor_de_nombre(const imagen &img, int slot) const
{
    // The box's corner, and the row under the letters where the cursor is drawn.
    const int k = escala;
    // The box starts 8 units left of the names and 4 above the row: at 320 x 200, row 0 has its
    // corner at (104, 32).
    const int bx = ancho / 2 - 56 * k, by = fila_record(slot) - 4 * k;
    const uint32_t caja = color_en_pantalla(0, 96, 0), negro = color_en_pantalla(0, 0, 0);
    // Half uncovered, the table shows parts of the box: the cursor's row may lag behind.
    if (!muestra_records(img) || img.pixel(bx + 2 * k, by + k) != caja)
        return -1;
    // The cursor moves with the text, so all 25 cells of 8 units are scanned, from the column
    // where names begin. One black pixel on that row means it is lit.
    for (int x = bx + 8 * k; x < bx + 8 * k + 8 * 25 * k; x++)
        if (img.pixel(x, by + 13 * k) == negro)
            return 1;
    return 0;
}

void pantalla::rect_puntos(int &x, int &y, int &w, int &h) const
{
    h = alto / 20;
    // Both halves round down alike, so the rectangle ends exactly at the window's right edge: at
    // 320 x 200 the scoreboard is 67 wide, x is 287 and w is 33.
    x = ancho - marcador / 2;
    y = 2 * h;
    w = marcador / 2;
}

bool iguales(const imagen &a, const imagen &b, int x, int y, int w, int h)
{
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            if (a.pixel(i, j) != b.pixel(i, j))
                return false;
    return true;
}

bool elige(const std::string &display, const std::string &ventana, const pantalla &p, int k)
{
    for (int intento = 0; intento < 12; intento++) {
        // Looking comes before pressing, so an entry already selected gets no key, and each press
        // has up to 0.6 s to show its effect before the next.
        if (espera_hasta([&] { return p.seleccion_menu(captura(display, ventana)) == k; }, 0.6))
            return true;
        pulsa_tecla(display, ventana, "Down", 20 + 15 * (intento % 3));
    }
    return false;
}

bool espera_records_descubiertos(const std::string &display, const std::string &ventana,
                                 const pantalla &p, double segundos)
{
    imagen anterior;
    return espera_hasta(
        [&] {
            imagen img = captura(display, ventana);
            bool quieta = p.muestra_records(img) && anterior.ancho == img.ancho &&
                          anterior.alto == img.alto && anterior.rgb == img.rgb;
            // Replaced on every try, after the comparison, so only consecutive screenshots are
            // compared. The first one has nothing to match, so success takes at least two.
            anterior = std::move(img);
            return quieta;
        },
        segundos);
}

bool cierra_records(const std::string &display, const std::string &ventana, const pantalla &p)
{
    for (int intento = 0; intento < 6; intento++) {
        pulsa_tecla(display, ventana, "space");
        if (espera_hasta([&] { return p.seleccion_menu(captura(display, ventana)) >= 0; }, 1.5))
            return true;
    }
    return false;
}

bool espera_entrada_de_nombre(const std::string &display, const std::string &ventana,
                              const pantalla &p, int slot, double segundos)
{
    // Two changes of the cursor: the uncovering can show one, as the table's box covers
    // what was on the screen.
    int ultimo = -1, cambios = 0;
    bool abierta = espera_hasta(
        [&] {
            int c = p.cursor_de_nombre(captura(display, ventana), slot);
            // Readings of -1 are skipped and leave the last valid state as it was. The series -1,
            // 0, 0, 1, 0 counts two changes, at 0 to 1 and at 1 to 0, and ends the wait.
            if (c >= 0 && ultimo >= 0 && c != ultimo)
                cambios++;
            if (c >= 0)
                ultimo = c;
            return cambios >= 2;
        },
        segundos);
    EXPECT_TRUE(abierta) << "no name entry reading keys on row " << slot;
    return abierta;
}

// ENTER is left to the caller, so the name is typed but not yet accepted on return. The text typed
// and the text expected are separate because the box may show something other than the keys sent.
bool escribe_nombre(const std::string &display, const std::string &ventana, const pantalla &p,
                    int slot, const std::string &texto, const std::string &mostrado)
{
    if (!espera_entrada_de_nombre(display, ventana, p, slot))
        return false;
    escribe_teclas(display, ventana, texto);
    bool visto = espera_hasta(
        [&] { return p.nombre_en_fila(captura(display, ventana), slot, mostrado); }, 10);
    EXPECT_TRUE(visto) << "the box on row " << slot << " does not show \"" << mostrado << "\"";
    return visto;
}

bool juega_un_nivel_y_sale(const std::string &display, int ancho, int alto,
                           const std::string &fichero_log)
{
    const std::string ventana = ventana_de_tamano(display, ancho, alto);
    EXPECT_FALSE(ventana.empty()) << "no " << ancho << "x" << alto << " window";
    if (ventana.empty())
        return false;
    const pantalla p = pantalla::de_tamano(ancho, alto);
    auto foto = [&] { return captura(display, ventana); };
    bool menu = espera_hasta([&] { return p.seleccion_menu(foto()) == 0; }, 15);
    EXPECT_TRUE(menu) << "no menu with JUGAR selected";
    if (!menu)
        return false;
    // Only what this session adds to the log counts.
    const size_t desde = lee_fichero(fichero_log).size();
    pulsa_tecla(display, ventana, "Return");
    bool nivel = espera_hasta(
        [&] { return lee_fichero(fichero_log).find(NIVEL_CARGADO, desde) != std::string::npos; },
        15);
    EXPECT_TRUE(nivel) << "no level loaded:\n" << lee_fichero(fichero_log);
    termina_partida(display, ventana, p);
    bool records = espera_hasta([&] { return p.muestra_records(foto()); }, 15);
    EXPECT_TRUE(records) << "no records table after the game";
    bool vuelta = records && cierra_records(display, ventana, p);
    EXPECT_TRUE(vuelta) << "no menu after the records table";
    if (vuelta)
        pulsa_tecla(display, ventana, "Escape");
    // The last ESC is sent but the exit is not awaited: the caller waits for the process and
    // checks its status.
    return nivel && vuelta;
}

std::string asound_de_captura(const std::string &wav, bool a_ritmo)
{
    // A file name that begins with '|' makes ALSA's file plugin pipe the sound into that command
    // instead of writing a file itself.
    const std::string fichero = a_ritmo ? "|'" QUIMBELO_ESCUCHA_A_RITMO "' '" + wav + "'" : wav;
    return "</usr/share/alsa/alsa.conf>\n"
           "pcm.!default { type plug slave { pcm { type file slave.pcm \"null\" file \"" +
           fichero + "\" format \"wav\" } format S16_LE } }\n";
}

// ---- Copies side by side ------------------------------------------------------------

namespace {
const pantalla P320_COPIA = pantalla::de_tamano(320, 200);
}

// A failed ASSERT returns from this function only, so the calling test carries on unless it checks
// for the failure itself. The same holds for the other void steps of a copy.
void copia::arranca(const directorio_juego &d)
{
    juego = std::make_unique<proceso>(std::vector<std::string>{d.exe()}, x.display, d.ruta);
    ventana = ventana_de_tamano(x.display, 320, 200);
    ASSERT_FALSE(ventana.empty());
    ASSERT_TRUE(espera_menu());
}

bool copia::espera_menu()
{
    // Waits for the first entry in particular, so that the next ENTER starts a game.
    return espera_hasta([&] { return P320_COPIA.seleccion_menu(captura(x.display, ventana)) == 0; },
                        15);
}

void copia::juega_hasta_el_nombre(int fila)
{
    pulsa_tecla(x.display, ventana, "Return");
    // The menu must be gone before ESC is sent, because ESC on the menu leaves the program.
    ASSERT_TRUE(espera_hasta(
        [&] { return P320_COPIA.seleccion_menu(captura(x.display, ventana)) < 0; }, 10));
    // Play reads ESC from the key buffer, also pressed while its level loads; it asks.
    ASSERT_TRUE(termina_partida(x.display, ventana, P320_COPIA));
    ASSERT_TRUE(espera_entrada_de_nombre(x.display, ventana, P320_COPIA, fila));
}

void copia::escribe_nombre(const std::string &nombre, int fila)
{
    // The e2e:: is needed: inside the struct, the plain name would find this method instead of the
    // shared function.
    ASSERT_TRUE(e2e::escribe_nombre(x.display, ventana, P320_COPIA, fila, nombre, nombre));
}

void copia::juega_y_firma(const std::string &nombre)
{
    juega_hasta_el_nombre();
    escribe_nombre(nombre);
    pulsa_tecla(x.display, ventana, "Return", 0);
    ASSERT_TRUE(espera_menu());
}

resultado_proceso copia::sal()
{
    // Works only from the menu, where ESC ends the program. The caller must check a_tiempo before
    // trusting the status.
    pulsa_tecla(x.display, ventana, "Escape");
    return juego->espera(20);
}

} // namespace e2e
