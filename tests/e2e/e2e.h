// e2e.h -- what the end-to-end sessions share: prepared level and records files, the
// game's window found by its size, and reading the screen at fixed points.
#pragma once

#include "soporte.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

// An 8-bit 50 x 40 level file: every cell 0 but the runs given as {value, column
// from, column to, row}.
struct tramo {
    int valor, x0, x1, y;
};
void guarda_nivel(const std::string &ruta, const std::vector<tramo> &tramos);

// [hiscore] values by slot: score and name.
std::vector<std::pair<int, std::string>> lee_records(const std::string &ruta);
// The value of a key of a configuration-style file ("" when missing).
std::string valor_config(const std::string &ruta, const std::string &clave);
int cuenta(const std::string &texto, const std::string &trozo);

// Waits for a visible game window of that size; "" when none came.
std::string ventana_de_tamano(const std::string &display, int ancho, int alto,
                              double segundos = 15);

// Screen reading for a W x H game window at the layout's scale and origin.
struct pantalla {
    int ancho, alto, escala, origen_x, origen_y;
    int marcador; // the scoreboard's width: every column right of the playfield
    static pantalla de_tamano(int ancho, int alto);
    // Screen pixel at the centre of brick-map cell (i, j).
    uint32_t celda(const imagen &img, int i, int j) const;
    // The menu entry shown in blue while the other two are green; -1 otherwise.
    int seleccion_menu(const imagen &img) const;
    // The records table, fully uncovered.
    bool muestra_records(const imagen &img) const;
    // The records screen's layout: its letters' scale (the playfield's, at least 1), the
    // top of row `slot` (0-7) and the column where the names begin.
    int aumento_records() const;
    int fila_record(int slot) const;
    int columna_nombre() const;
    // Whether the records screen's letters show the text in white at (x, y) of the window.
    bool muestra_texto(const imagen &img, int x, int y, const std::string &texto) const;
    // Whether row `slot` shows that name, in white.
    bool nombre_en_fila(const imagen &img, int slot, const std::string &nombre) const;
    // The name box on records row `slot` (0-7) of the fully uncovered table: -1 when it
    // is not there, else whether its cursor is lit.
    int cursor_de_nombre(const imagen &img, int slot) const;
    // The question ESC asks in play, "¿Terminar la partida?", on the pause's panel: its
    // title reaches further left than "PAUSA".
    bool muestra_pregunta_terminar(const imagen &img) const;
    // "PAUSA" in yellow on its dark panel over the playfield.
    bool muestra_pausa(const imagen &img) const;
    // The rectangle of the scoreboard's score digits ("%05d"), as in the layout.
    void rect_puntos(int &x, int &y, int &w, int &h) const;
};

// A short session in a started game's W x H window: JUGAR, until the log file gains a
// line of a level loaded; ESC twice ends the game; the records table closed; ESC leaves the menu.
// Each step's failure is a test failure; false when the session could not go on.
bool juega_un_nivel_y_sale(const std::string &display, int ancho, int alto,
                           const std::string &fichero_log);

// ESC in play and, once the question it asks shows, ESC again: the game ends as one ESC
// ended it before the question. False (a test failure) when the question never came.
bool termina_partida(const std::string &display, const std::string &ventana, const pantalla &p);

// Moves the menu's selection with short Down presses until entry k shows blue; false
// when it never did.
bool elige(const std::string &display, const std::string &ventana, const pantalla &p, int k);
// Waits until the records table is wholly uncovered: shown, and the same in two
// screenshots in a row (the uncovering changes it until its end). A table with no name
// entry then drops only the presses made before.
bool espera_records_descubiertos(const std::string &display, const std::string &ventana,
                                 const pantalla &p, double segundos = 15);
// SPACE until the records table gives way to the menu: the table closes only once fully
// uncovered, and the menu ignores SPACE. False when the menu never came.
bool cierra_records(const std::string &display, const std::string &ventana, const pantalla &p);

// Waits until name entry on records row `slot` reads keys: its box's cursor seen blinking,
// which only the entry's own loop draws (the table uncovered before it holds the box
// still, and keys typed until the entry starts are dropped).
bool espera_entrada_de_nombre(const std::string &display, const std::string &ventana,
                              const pantalla &p, int slot, double segundos = 20);
// Once name entry on that row reads keys, types `texto` and waits until the box shows
// `mostrado` from its first cell. Each step's failure is a test failure.
bool escribe_nombre(const std::string &display, const std::string &ventana, const pantalla &p,
                    int slot, const std::string &texto, const std::string &mostrado);

// A game in a private X server's window, with the hands and eyes each session uses: the
// window's screenshot, a key pressed, the log file the game was started with (-l
// juego.log), and the way out through the menu.
class EnVentana : public JuegoEnVentana {
protected:
    using JuegoEnVentana::JuegoEnVentana;
    imagen foto() { return captura(x.display, ventana); }
    void pulsa(const std::string &tecla, int ms = 150)
    {
        pulsa_tecla(x.display, ventana, tecla, ms);
    }
    std::string log(const std::string &nombre = "juego.log") const
    {
        return lee_fichero(d.fichero(nombre));
    }
    bool en_log(const std::string &texto, int veces = 1) const
    {
        return cuenta(log(), texto) >= veces;
    }
    // ESC on the menu, and the exit status of the end it brings (-1 when none came).
    int sal()
    {
        pulsa("Escape");
        auto r = juego->espera(15);
        EXPECT_TRUE(r.a_tiempo);
        return r.estado;
    }
};

// An ALSA configuration (for ALSA_CONFIG_PATH): ALSA's own, then a default device that
// writes what it is given into a WAV file (signed 16-bit: a plug converts whatever format
// the game chose). The device takes everything at once; `a_ritmo` makes it take the sound
// at its pace, as a sound card does, through escucha_a_ritmo, which writes the file whole
// once the device is closed (till then it is `wav`.parcial).
std::string asound_de_captura(const std::string &wav, bool a_ritmo = false);

// Whether two screenshots agree on every pixel of a rectangle.
bool iguales(const imagen &a, const imagen &b, int x, int y, int w, int h);

// One copy of the game in its own 320 x 200 window and X server, started from a folder
// that other copies may share: for the tests of copies saving side by side.
struct copia {
    servidor_x x;
    std::unique_ptr<proceso> juego;
    std::string ventana;

    void arranca(const directorio_juego &d); // until its menu shows
    bool espera_menu();
    // A game ended at once by ESC: 0 points, which beat every stored score of those tests,
    // so the name box opens on the row given (the first when copies start together).
    void juega_hasta_el_nombre(int fila = 0);
    void escribe_nombre(const std::string &nombre, int fila = 0);
    void juega_y_firma(const std::string &nombre); // both of those, then ENTER
    resultado_proceso sal();                        // ESC on the menu
};

} // namespace e2e
