// soporte.h -- what every test of the game shares: the library without a display,
// one fixture that starts each test with an empty error queue and log, and the
// tools that run the real executable in a private X server.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct BITMAP;
struct zona_borrado; // an erase list is its sentinel zone (lista_borrado)

// ---- Unit tests on the real library, no display --------------------------------------
// A zone of an erase list, and the zones of a list, newest first.
using zona = std::array<int, 4>; // x, y, ancho, alto
std::vector<zona> zonas_de(const zona_borrado *lista);

// install_allegro(SYSTEM_NONE) once per process; 8-bit colour depth, 3-3-2 palette
// with entry 0 black, as the game sets it.
void asegura_allegro();

// Every unit test starts with an empty queue, no log, no log file chosen and a
// configuration file of its own in a fresh temporary directory.
class PruebaQuimbelo : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string dir; // temporary directory, removed after the test
};

std::vector<std::string> mensajes_cola();  // queued error texts, in order
std::vector<std::string> lineas_log();     // in-memory log lines, oldest first
std::string lee_fichero(const std::string &ruta);
void escribe_fichero(const std::string &ruta, const std::string &contenido);
bool existe_fichero(const std::string &ruta);
std::vector<std::string> lineas_de(const std::string &texto); // split at '\n'

// The log lines of a game: what opens and what ends one, and the lines of the first game
// in a log's text, from its opening line to its end line.
extern const std::string INICIO_PARTIDA; // "bucle_juego: inicializando datos partida"
extern const std::string FIN_PARTIDA;    // "bucle_juego: se salio del bucle de juego. Puntos: "
// A level's map loaded, and ESC read in play: the lines the tests count levels and
// leavings by.
extern const std::string NIVEL_CARGADO; // "carga_mapa_ladrillos: mapa obtenido correctamente."
extern const std::string
    ESCAPE_EN_LOG; // "recoge_entrada_usuario: el usuario pulso la tecla de escape"
std::vector<std::string> lineas_partida(const std::string &log);

// Polls the condition every 50 ms until it holds or the time is up (checked once more then).
bool espera_hasta(const std::function<bool()> &condicion, double plazo);

// Standard output of a shell command; its exit status (-1 when it did not exit) into
// *estado when given.
std::string salida_de(const std::string &orden, int *estado = nullptr);

// An image of that size and depth, cleared to 0, drawn by `dibuja` and saved (PCX by the
// file name) with the 3-3-2 palette: a level map when 8-bit 50 x 40.
void guarda_imagen(const std::string &ruta, int ancho, int alto,
                   const std::function<void(BITMAP *)> &dibuja, int bits = 8);

// A records file with these scores and names "Jugador 1" ... "Jugador 8".
void guarda_records(const std::string &ruta, const std::array<int, 8> &puntos);

// The 16 brick colours as the player is meant to see them (by value mod 16), in 0-255
// components, with each one's name in the level makers' guide (levels/README.md).
struct color_real {
    int r, g, b;
    const char *nombre;
};
extern const std::array<color_real, 16> COLORES_REALES;

// A quimbelo.cfg text that asks for a W x H window.
std::string config_tamano(int ancho, int alto);

// The keyboard the game reads its presses from, simulated in-process while one of these
// lives: key-buffer entries and the clock are the test's; held keys are the library's
// own `key` array, set here (no keyboard driver runs without a display). Starts with an
// empty buffer, no key held and the presses forgotten.
class teclado_simulado {
public:
    teclado_simulado();
    ~teclado_simulado();
    teclado_simulado(const teclado_simulado &) = delete;
    teclado_simulado &operator=(const teclado_simulado &) = delete;
    void entra(int scancode);                  // an entry at the end of the key buffer
    void sostiene(int scancode, bool abajo);   // the key held, or let go
    void avanza_ms(int ms);                    // the clock moves on
    void avanza_al_leer(int ms);               // ... and by this much at each reading
    int ms_pasados() const;                    // the clock's time since it was made
    // A press as the library records it: the key held and its entry buffered.
    void pulsa(int scancode)
    {
        sostiene(scancode, true);
        entra(scancode);
    }
};

// ---- Process tests --------------------------------------------------------------------------
// A temporary directory holding a copy of the built executable (and, when asked,
// the built levels/), so that quimbelo.cfg, the records file and logs land there.
class directorio_juego {
public:
    explicit directorio_juego(bool con_niveles = false);
    ~directorio_juego();
    directorio_juego(const directorio_juego &) = delete;
    directorio_juego &operator=(const directorio_juego &) = delete;
    std::string ruta;                           // ends without a separator
    std::string exe() const { return ruta + "/quimbelo"; }
    std::string fichero(const std::string &nombre) const { return ruta + "/" + nombre; }
};

// A private Xvfb (its own display number, found with -displayfd); stopped on destruction.
class servidor_x {
public:
    explicit servidor_x(int ancho = 1024, int alto = 768, int profundidad = 24);
    ~servidor_x();
    // Kills the server at once (SIGKILL), as when the session's X server dies.
    void mata();
    servidor_x(const servidor_x &) = delete;
    servidor_x &operator=(const servidor_x &) = delete;
    std::string display; // ":N"
private:
    int pid_ = -1;
};

struct resultado_proceso {
    int estado = -1;        // exit status; -1 when killed or timed out
    int senal = 0;          // signal that ended it, 0 if none
    bool a_tiempo = true;   // false when it had to be killed
    std::string salida;     // standard output (allegro_message texts land here)
    std::string errores;    // standard error
};

// A running copy of the game. PATH holds no xmessage, so allegro_message
// texts reach standard output.
class proceso {
public:
    proceso(const std::vector<std::string> &args, const std::string &display,
            const std::string &cwd);
    ~proceso();
    proceso(const proceso &) = delete;
    proceso &operator=(const proceso &) = delete;
    bool vivo();
    // Waits up to `plazo` seconds for the end, killing the process after that.
    resultado_proceso espera(double plazo);
    int pid() const { return pid_; }
private:
    int pid_ = -1;
    std::string fich_salida_, fich_errores_;
    bool terminado_ = false;
    resultado_proceso res_;
};

// Runs to the end (or the limit) and returns what it printed.
resultado_proceso ejecuta(const std::vector<std::string> &args, const std::string &display,
                          const std::string &cwd, double plazo = 30);

// A private X server (1024 x 768, or the window's size when larger) and game directory
// for each test, its quimbelo.cfg asking for a W x H window; the test starts the game
// into `juego` and finds `ventana`.
class JuegoEnVentana : public ::testing::Test {
protected:
    JuegoEnVentana(int ancho, int alto)
        : x(ancho > 1024 ? ancho : 1024, alto > 768 ? alto : 768), ancho_(ancho), alto_(alto)
    {
    }
    void SetUp() override;
    servidor_x x;
    directorio_juego d;
    std::unique_ptr<proceso> juego;
    std::string ventana;
private:
    int ancho_, alto_;
};

// ---- The game's window ----------------------------------------------------------------------
// Waits up to `plazo` seconds for the game's window on that display (or another
// program's, by its window class); "" if none.
std::string busca_ventana(const std::string &display, double plazo = 10,
                          const std::string &clase = "Quimbelo");
// Focuses the window and holds a key (xdotool key name) for `ms` milliseconds.
void pulsa_tecla(const std::string &display, const std::string &ventana,
                 const std::string &tecla, int ms = 150);
void baja_tecla(const std::string &display, const std::string &ventana, const std::string &tecla);
void suelta_tecla(const std::string &display, const std::string &ventana, const std::string &tecla);
// Types the text; letters the keyboard map lacks (ñ, á…) each get a spare keycode for
// their press and release within the one xdotool command.
void escribe_teclas(const std::string &display, const std::string &ventana,
                    const std::string &texto);
// A key or chord ("shift+ntilde") pressed and released in one xdotool command: a keysym
// the keyboard map lacks keeps one spare keycode from its press to its release.
void teclea(const std::string &display, const std::string &ventana, const std::string &teclas);
// Taps a key `veces` times as briefly as the X server allows: each press and its release
// in the same instant, the taps one right after the other.
void toca_tecla(const std::string &display, const std::string &ventana, const std::string &tecla,
                int veces = 1);
// Moves the pointer to (x, y) of the window, as a hand on the mouse does.
void mueve_raton(const std::string &display, const std::string &ventana, int x, int y);
// A click of the left button where the pointer is, held 60 ms as a finger holds it: the
// library sees no press whose release reaches it at the same time.
void haz_clic(const std::string &display);
// Whether the pointer shows where it is now; false also when the server cannot tell.
bool puntero_visible(const std::string &display);
// A key tapped with no time held at all (its press and its release sent together), and
// the pause before the next tap.
struct toque {
    std::string tecla;
    int pausa_ms;
};
// Sends the taps to the focused window in one go, with their pauses between them.
void toca_en_serie(const std::string &display, const std::string &ventana,
                   const std::vector<toque> &toques);
// Taps the keys together in one instant: all pressed, then all released.
void toca_a_la_vez(const std::string &display, const std::string &ventana,
                   const std::vector<std::string> &teclas);
// Publishes a work area on the display's root window as a window manager with panels
// does (_NET_WORKAREA).
bool pon_area_de_trabajo(const std::string &display, int x, int y, int ancho, int alto);
// Asks the window to close as a window manager's close button does (WM_DELETE_WINDOW).
bool pide_cierre_ventana(const std::string &display, const std::string &ventana);

struct imagen {
    int ancho = 0, alto = 0;
    std::vector<uint8_t> rgb;
    // 0xRRGGBB at (x, y)
    uint32_t pixel(int x, int y) const;
    bool guarda_png(const std::string &ruta) const;
};
// A screenshot of the whole screen (xwd), or of one window when given.
imagen captura(const std::string &display, const std::string &ventana = "");
// Screenshots of the window every 50 ms, up to 100, until one is `ancho` wide; the last.
imagen captura_de_ancho(const std::string &display, const std::string &ventana, int ancho);

// Whether the default font's text, each of its pixels `aumento` x `aumento`, shows in that
// colour (0xRRGGBB) at some place of the image whose top-left corner lies in the
// rectangle (x, y, w, h).
bool busca_texto(const imagen &img, const std::string &texto, uint32_t color, int x, int y,
                 int w, int h, int aumento = 1);
// Waits for the mode dialog, in Spanish, in the game's window (which a refused mode
// may have replaced): the window once the dialog reads keys (its focus seen answering
// TAB, and shift+TAB back to where it started), "" when it did not come.
std::string espera_dialogo_de_modos(const std::string &display, double plazo = 15);

// Colour that a 3-3-2 palette entry shows on a true-colour screen, as 0xRRGGBB,
// for makecol(r, g, b) in the game's palette.
uint32_t color_en_pantalla(int r, int g, int b);

void espera_ms(int ms);
