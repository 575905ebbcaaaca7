// plataforma.h -- the ground the game stands on: what crosses into the system. The
// game clock, key presses, the mouse, close requests, the window's
// drawing sent to the X server, the game's paths and file names, and the player's files
// written safely. Calls nothing above it: its reports go up through the channels the
// diagnostics give it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

// ---- Game clock ---------------------------------------------------------------
// Fed by the library's timer thread; the game loop takes them with atomic operations.
extern std::atomic<int32_t> ticks_juego; // +1 a hundred times a second
extern std::atomic<int32_t> segundos;    // +1 once a second

void cuenta_ticks();    // timer callback: ticks_juego + 1, and a wake-up for espera_ticks
// Sleeps until ticks_juego reaches `cuantos` (at most a tick's 10 ms for 1): a frame loop
// that polled instead would wake ten times a tick for nothing.
void espera_ticks(int32_t cuantos);
void cuenta_segundos(); // timer callback: segundos + 1, nothing else

// ---- Key presses ----------------------------------------------------------------
// Presses come from the library's key buffer, which records every key going down
// between two reads, so that a tap shorter than a pass of a loop is seen even while
// that loop sleeps. The buffer also holds the key's auto-repeat: an entry of a key
// held since its last counted press is not a new press. Held keys are read from the
// library's `key` array as before. Main thread only.
// Moves the presses since the last call into `pulsadas` (KEY_MAX entries: true for a
// key pressed at least once) and empties the key buffer.
void toma_pulsaciones(bool pulsadas[]);
// Takes the presses as toma_pulsaciones does: the first of `candidatas` pressed, or 0.
int tecla_pulsada(std::initializer_list<int> candidatas);
// Drops every press made so far; the keys held now count again only once released.
void olvida_pulsaciones();
// What a press of F11, or of ENTER with Alt held, calls as the presses are taken: the
// switch between the full screen and a window, in any screen. That ENTER is no press of
// ENTER. Null for none.
void fija_cambio_de_pantalla(void (*cambia)());
// The same call, for a reader of its own keys (name entry): true when the key with
// that scancode, read now, was such a press and the call was made.
bool atiende_cambio_de_pantalla(int scancode);
// A screen waiting for a key sleeps this long between two looks at the keyboard: the
// presses made meanwhile stay in the key buffer, and none is answered perceptibly late.
constexpr int PAUSA_ESPERA_MS = 10;
// For the tests of the presses: the key buffer's entries (a scancode each, 0 when none is
// left; olvida_pulsaciones leaves them to the test) and the clock come from these instead
// of the library and the system; held keys are still the library's `key` array. Null
// puts back each real one.
void simula_teclado(int (*siguiente_entrada)(), std::chrono::steady_clock::time_point (*reloj)());
// The clock of the presses, which also times the screens that wait for a key: the
// system's steady clock, or the test's while simula_teclado has one.
std::chrono::steady_clock::time_point ahora_teclado();

// ---- The mouse ---------------------------------------------------------------------
// The pointer's place is the library's mouse_x and mouse_y, on the screen; the presses
// of its left button are counted as they come, by the library's own thread, so that a
// click shorter than a pass of a loop is seen even while that loop sleeps. The readers
// compare each reading with the one before: a pointer nobody moves reads as still,
// and a machine without a mouse as a pointer that never moves nor clicks. Main thread.
struct lectura_raton {
    int x, y;      // the pointer, screen pixels
    bool movido_x; // x differs from the previous reading
    bool movido;   // x or y differs from it
    bool clic;     // the left button went down at least once since it
    int clic_y;    // where the pointer was as it last went down, screen row; -1 if not
};
// Installs the mouse and starts counting its clicks: 0, or -1 when there is no mouse,
// which then reads as still. Pairs with finaliza_raton().
int inicializa_raton();
void finaliza_raton();
// With a graphics mode set: the system's own pointer over the window, whose place the
// library then follows exactly (true), or no pointer over it (false).
void muestra_puntero(bool visible);
// The pointer as muestra_puntero last asked for it, again: a new mode opens with the
// library's own choice.
void repon_puntero();
// The pointer now, and what it did since the previous reading (or olvida_raton).
lectura_raton toma_raton();
// Drops the clicks made so far and takes the pointer's place as already seen: the next
// reading sees only what happens from now on.
void olvida_raton();
// ---- The game's window -----------------------------------------------------------------
// Keeps the X events waiting to be read bounded whatever arrives (a flood of keys): from
// then on the library's input thread reads on while more wait than it reads in a pass.
// Once, after install_keyboard, before the sound diverts anything.
void acota_eventos_x();
// Sends what has been drawn on the screen to the X server now, under the library's
// lock; nothing without a display (the library's system without one, say).
void envia_pantalla();
// Gives the library's window the game's instance and class names and its icon (ARGB
// rows of each size, each after its width and height, as _NET_WM_ICON holds them), by
// which window managers match it with the game's desktop entry. Nothing without an X
// window.
void identifica_ventana(const char *instancia, const char *clase, const uint32_t *icono,
                        size_t tam_icono);
// After each graphics mode is set: the window keeps running behind other windows, as
// the library's X11 window always does (its Windows window would stop the game whenever
// it lost the focus, even at the menu); play pauses itself when the focus goes.
void ventana_abierta();
// The current desktop's work area (the desktop less its panels) as the window manager
// publishes it (_NET_WORKAREA): false where there is none.
bool area_de_trabajo(int *ancho, int *alto);
// What the window manager's frame adds around the library's window (_NET_FRAME_EXTENTS:
// the borders' width, the title bar and borders' height): false while it is unknown.
bool marco_de_ventana(int *ancho, int *alto);
// Whether ENTER (either) or SPACE is held now, as the X server knows it: the library
// forgets the keys held when it changes the mode, and their auto-repeat then reaches it
// as new presses. False without an X server.
bool tecla_de_aceptar_sostenida();
// The library's X input thread reads the configuration when the keyboard's mapping
// changes (a layout switched, a key remapped by a tool): a configuration swapped under it
// (push_config_state, pop_config_state, set_config_file, set_config_data) is freed memory,
// and the game dies in that thread. Between these two calls the thread waits; nothing
// between them may wait on the X server or on the library's other threads.
void detiene_entrada_x();
void reanuda_entrada_x();

// ---- The screen on show --------------------------------------------------------------
// What draws the screen on show again whole after a change of mode. Each screen puts its
// own while it shows, and the one before comes back as it leaves.
struct redibujo_pantalla {
    void (*dibuja)(void *contexto);
    void *contexto;
};
// Returns the one before.
redibujo_pantalla pon_redibujo(redibujo_pantalla r);
// Calls the one in force, if any.
void redibuja_pantalla_mostrada();
class redibujo_en_vigor {
public:
    redibujo_en_vigor(void (*dibuja)(void *), void *contexto = nullptr)
        : anterior_(pon_redibujo({dibuja, contexto}))
    {
    }
    ~redibujo_en_vigor() { pon_redibujo(anterior_); }
    redibujo_en_vigor(const redibujo_en_vigor &) = delete;
    redibujo_en_vigor &operator=(const redibujo_en_vigor &) = delete;

private:
    redibujo_pantalla anterior_;
};

// ---- The sound device, kept from holding up the game ------------------------------------
// The library mixes its sound in the background thread that also reads the X input: a
// device that stops taking data (a hung sound server) would stop the keys and the window
// with it. While diverted, what the library's sound driver registers to run there every
// 10 ms runs on a thread of its own instead, which a hung device stops alone; whoever
// removes it waits for its pass to end. Main thread, after allegro_init.
void desvia_mezcla_de_sonido(bool desviar);
// Runs `tarea` on a thread of its own and waits `plazo` at most: true when it ended within
// it; false when it was given up on, left running (for ever, in a device that never
// answers). The thread starts with the caller's signal mask.
bool ejecuta_con_plazo(void (*tarea)(), std::chrono::milliseconds plazo);

// ---- Close requests ---------------------------------------------------------------
// SIGTERM, SIGHUP, SIGINT and the window's close button only raise this flag; the loops
// of the menu, of play and of the records screen read it and leave through their
// usual way out, so that the run ends through finaliza_programa.
bool cierre_pedido();
void pide_cierre(); // raises the flag; safe in a signal handler and in any thread
// ---- The process --------------------------------------------------------------------
// The process's exit status: one value for each way a run ends. The steps that fail
// return their own codes; the start-up and main turn them into these.
enum estado_salida : int {
    ESTADO_NORMAL = 0,                // a normal end, or a help run
    ESTADO_LOG_SIN_NOMBRE = 1,        // -l / --log without a file name
    ESTADO_LOG_EN_USO = 2,            // a second log file while one is in use
    ESTADO_LOG_RECHAZADO = 3,         // the log file cannot be opened, or is one of the game's
    ESTADO_RUTAS_RECHAZADAS = 4,      // the game's paths do not fit, or are not UTF-8
    ESTADO_SIN_DISPOSICION = 5,       // the screen's layout cannot be set up
    ESTADO_REPETICION_MALA = 6,       // --repeticion: the recording cannot be played
    ESTADO_REPETICION_SIN_NOMBRE = 7, // -p / --repeticion without a file name
    ESTADO_DIALOGO_CANCELADO = 8,     // the mode dialog cancelled, or closed by a close request
    ESTADO_SIN_MODO_GRAFICO = 9,      // no graphics mode at all, not even 320 x 200
    ESTADO_DESBORDE = 10,             // the error queue overflowed
    ESTADO_SIN_LIBRERIA = 11,         // the library cannot start (no display): on stderr
    ESTADO_SIN_SERVIDOR_X = 12,       // the X server went away; the files were written
    ESTADO_MODO_PERDIDO = 13,         // after a refused mode, the dialog's own would not open
    ESTADO_SIN_MEMORIA = 14,          // no memory for the log or the game record
};
// The close signals (SIGTERM, SIGHUP, SIGINT) only raise the close flag, once
// instala_senales_de_cierre has put in the game's handlers: after allegro_init, whose
// own handlers would end the process without writing the records and the
// configuration. A thread started while they are held off holds them off too, so
// that the one thread that admits them takes them all.
void instala_senales_de_cierre();
void retiene_senales_de_cierre(); // on the calling thread
void admite_senales_de_cierre();  // on the calling thread
// The shutdown has written the records and the configuration: an end of the session
// that waits for them (on Windows) may go on.
void avisa_ficheros_escritos();
// The display server gone (killed, the session ended): `fin` runs once, in the thread
// that found it, with the close signals held off, and the process ends at once with
// the status it returns; any other thread that finds it waits for that end. After
// allegro_init.
void vigila_servidor_grafico(int (*fin)());
// Whether standard output is a terminal.
bool salida_en_terminal();
// Write the UTF-8 text on standard output, or standard error, at once, unbuffered (safe
// where stdio's buffers may be in use by another thread); a failure drops the rest. A
// Windows console shows it in whatever code page it has.
void escribe_en_salida(const char *texto);
void escribe_en_errores(const char *texto);
// Ends the process now with that status: no shutdown, no handlers of the exit.
[[noreturn]] void termina_en_seco(int estado);
// ---- Reports -------------------------------------------------------------------------
// What the ground must report goes to the channels set here; until they are set, a
// report is dropped. `error` queues a text for the player, `error_una_vez` does so
// unless the same fault (the text after the function's name) is already queued, and
// `traza` traces a line.
struct canales_aviso {
    void (*error)(const char *texto);
    void (*error_una_vez)(const char *funcion, const char *cuerpo);
    void (*traza)(const char *texto);
};
void fija_canales_aviso(const canales_aviso &canales);
// The ground's own files report through these, formatted as printf does.
void avisa_error(const char *formato, ...) __attribute__((format(printf, 1, 2)));
void avisa_error_una_vez(const char *funcion, const char *formato, ...)
    __attribute__((format(printf, 2, 3)));
void avisa_traza(const char *formato, ...) __attribute__((format(printf, 1, 2)));

// ---- Paths --------------------------------------------------------------------------------
constexpr int TAM_RUTA = 1024;
constexpr const char *NOMBRE_JUEGO = "quimbelo"; // the folder of the player's own files
extern char ruta_programa[TAM_RUTA];       // absolute path of the executable, links resolved
extern char directorio_programa[TAM_RUTA]; // its directory, ending in a separator: the levels
// Beside the executable when the player can write its folder; otherwise in the
// player's own folders (carpetas_del_jugador); on Windows always in those.
extern char fichero_configuracion[TAM_RUTA]; // quimbelo.cfg
extern char fichero_records[TAM_RUTA];       // the executable's name with extension "rec"
// The player has no folder of their own and cannot write the executable's: nothing can
// be kept, and the shutdown does not try (it would only report the same failure at every
// exit).
extern bool ficheros_sin_sitio;

constexpr const char *SECCION_CONFIG = "Proyecto_Quimbelo";

// ---- Standard descriptors -----------------------------------------------------------
// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed (a launcher may
// start the game so): the X connection would otherwise take one of them, and whatever
// the libraries print there would go into the connection. Before anything else opens.
void asegura_descriptores_estandar();

// ---- The player's files ------------------------------------------------------------
// The configuration and records files are never handed to the library by name: it
// would block on a FIFO, hang on some malformed UTF-8 and write the file in place.
// They are read here into text the library reads from memory, and written here whole.

// lee_fichero_texto results.
constexpr int FICHERO_LEIDO = 0;      // well-formed UTF-8, as read
constexpr int FICHERO_CONVERTIDO = 1; // not UTF-8: read as Latin-1 and converted to UTF-8
constexpr int FICHERO_AUSENTE = 2;    // missing, or damaged and moved aside: empty text
constexpr int FICHERO_RECHAZADO = 3;  // not a regular file, or unreadable: empty text;
                                      // reported, and the file must not be replaced

// What a file was when it was read: a save that merged with it may replace it only while
// it is still that file (another copy that went on without the lock renames a new one in).
struct huella_fichero {
    bool existe = false;
    uint64_t dispositivo = 0, nodo = 0, tam = 0;
    int64_t cambio_s = 0, cambio_ns = 0;
};

// Reads a configuration-style file (path in the library's encoding) whole into
// texto, in UTF-8 and made readable (vuelve_legible), never blocking. A file holding a
// zero byte is not text, and one vuelve_legible cannot mend is not safe: it is moved to
// the first free "<ruta>.danado", "<ruta>.danado.1", … and taken as missing.
// Every report is `funcion`'s and names the file. *huella, when given, gets what the file
// read was (missing, when it was missing or moved aside).
int lee_fichero_texto(const char *funcion, const char *ruta, std::string *texto,
                      huella_fichero *huella = nullptr);

// Moves the file (path in the library's encoding) to the first free "<ruta>.danado",
// "<ruta>.danado.1", …, never over an earlier copy, and reports it as `funcion`'s:
// 0, or -1 when it could not be moved (reported once).
int aparta_fichero_danado(const char *funcion, const char *ruta);

// The library's configuration reader writes past its line buffer where a character
// of several bytes covers byte 255 (or 511, 1023, …) of a line. Indents each such line
// by the fewest spaces (up to 8) that move it off, which the reader skips; false when
// some line cannot be mended so. Texts the game writes go through it too.
bool vuelve_legible(std::string *texto);

// The two halves' reading of a configuration-style file ends here: the bytes read from
// `ruta` into texto taken as lee_fichero_texto takes them, and its result.
int acepta_texto_leido(const char *funcion, const char *ruta, std::string *texto);

// Reads a file (path in the library's encoding) whole and as it is, never blocking:
// 0; -1 with errno (ENOENT missing, EISDIR a folder, EFBIG over `maximo` bytes);
// FICHERO_NO_REGULAR for a FIFO, device or socket, never opened. Reports nothing.
int lee_fichero_binario(const char *ruta, std::string *bytes, size_t maximo);

// Replaces the file by texto, byte for byte (binary data too): a temporary file in the same folder,
// flushed to the disk, renamed over the old one (missing folders on the way are created). 0; or -1,
// the old file untouched, and `funcion`'s report with the system's reason queued once.
// A link stays a link: the file it leads to is replaced, also when the link dangles,
// and no folder is made on the way there. A file that is not regular, or that has no
// write permission for the player (a read-only one is the player's wish), is left as
// it is. Two copies of the game must hold toma_cerrojo around it. With `leida`, the
// rename is made only while the file is still the one read (checked right before it):
// FICHERO_CAMBIADO otherwise, nothing written and nothing reported.
constexpr int FICHERO_CAMBIADO = 1;
int escribe_fichero_texto(const char *funcion, const char *ruta, const std::string &texto,
                          const huella_fichero *leida = nullptr);

// Replaces the file by the bytes as escribe_fichero_texto does (a link's target, the
// folders on the way made), reporting nothing: 0, or -1 with errno (EACCES for a file
// without write permission, EISDIR or EINVAL for one that is no regular file).
int escribe_fichero_binario(const char *ruta, const std::string &bytes);
// Renames a file (paths in the library's encoding) over another of the same folder, the
// rename made to last: 0, or -1 with errno. Needs no room on the disk.
int mueve_fichero(const char *de, const char *a);

// An advisory lock that two copies of the game take around reading, merging and
// replacing the same file: on the folder holding it (path in the library's
// encoding), which the replacement never changes. Waits half a second at most for
// the other copy (one holding it longer is stopped: a debugger, SIGSTOP), then goes on
// without it (reported once as `funcion`'s); a save that merged keeps what the other
// copy wrote meanwhile through escribe_fichero_texto's `leida`. The descriptor
// to give suelta_cerrojo, or -1 when there was nothing to lock (no folder yet) or no lock.
int toma_cerrojo(const char *funcion, const char *ruta);
// The same lock if it is free at once, with no wait and no report: for a save in play,
// which must not stop for another copy. -1 when it is not had.
int prueba_cerrojo(const char *ruta);
void suelta_cerrojo(int cerrojo); // -1 does nothing

// Removes the temporary files "<ruta>.nuevo-XXXXXX" that a copy of the game killed while
// writing left behind, beside the file and beside a link's target. Only under
// toma_cerrojo: a running copy's temporary exists only while it holds the lock.
void limpia_temporales(const char *ruta);
// The same for every file of the folder with the path's extension ("<any>.qrp.nuevo-XXXXXX"
// for a path ending in ".qrp").
void limpia_temporales_de_extension(const char *ruta);

// Whether two paths (library text) name the same file: the same file on disk, or, for
// a file not there yet, the same name once links and folders are resolved.
bool mismo_fichero(const char *a, const char *b);

// abre_fichero_regular's result for a FIFO, device or socket.
constexpr int FICHERO_NO_REGULAR = -2;
// open(2) of a native path that refuses at once whatever is not a regular file,
// without opening it: FICHERO_NO_REGULAR, or -1 with EISDIR for a folder. The
// descriptor, or -1 with errno.
int abre_fichero_regular(const char *nativa, int banderas, int modo);

// ---- Single files by descriptor --------------------------------------------------------
// Opens a native name for reading without ever blocking (a FIFO named so cannot hang
// the game): the descriptor, or -1 with errno. Closed with cierra_fichero (-1 does nothing).
int abre_para_leer(const char *nativa);
void cierra_fichero(int fd);
// The size of the open file, or -1 when it is not a regular file.
long long tam_fichero_regular(int fd);
// Reads exactly n bytes at that position, or fails.
bool lee_en(int fd, long long posicion, unsigned char *buf, size_t n);
// Whether a native name (null: no) is a regular file.
bool es_fichero_regular(const char *nativa);
// Removes a native name: 0, or -1 with errno.
int borra_fichero(const char *nativa);
// A native name opened for appending, created when missing; null when it cannot be, and
// then *no_regular (when given) tells a FIFO, device or folder, which is never opened.
std::FILE *abre_para_anadir(const char *nativa, bool *no_regular);
// The system's name of the running file: absolute, the real bytes, every link resolved,
// so that a link on PATH leads to the game's real folder; failing that, `argumento` (the
// first argument) resolved the same way when it names a folder. Empty when neither works.
std::string lee_ejecutable(const char *argumento);
// The library's values of the processor and the system (check_cpu, os_type), read
// without starting it: no display needed.
void lee_valores_del_sistema();

// A configuration text in an anonymous memory file, for the library to read with
// set_config_file(ruta) and to write its own format into (flush_config_file).
struct configuracion_en_memoria {
    int fd = -1;
    char ruta[TAM_RUTA] = "";
};
// 0, or -1 (nothing to close) when the memory file cannot be made.
int abre_configuracion_en_memoria(configuracion_en_memoria *c, const std::string &texto);
// What the library last wrote there: 0, or -1.
int texto_de_configuracion(const configuracion_en_memoria &c, std::string *texto);
// No configuration may have it as its file any more when it is closed.
void cierra_configuracion_en_memoria(configuracion_en_memoria *c);
// ---- File names -------------------------------------------------------------------------
// From decodifica_linea_de_comandos on, the library hands its file names to the
// system byte for byte (file-name encoding UTF-8, whatever the locale; its file
// search compares UTF-8 bytes in any case): a name means the same bytes inside the
// game and on disk. Names cross between the two only through these functions.

// Sets the library's file-name encoding for the run: UTF-8 bytes on POSIX, whatever the
// locale; the system's wide names on Windows, which the library converts to from UTF-8.
void fija_nombres_de_ficheros();
// The encoding of the native names the platform's own calls take and give (UTF-8 on
// Windows, whose half turns them wide at each call; the library's on POSIX).
int codificacion_nativa();
// The command line in native names: argv itself on POSIX; on Windows the system's wide
// command line in UTF-8 (the library's split of it is in the ANSI code page, which has
// no room for most names), split as the library splits it.
char **argumentos_del_sistema(int argc, char **argv);

// Whether the n bytes are well-formed UTF-8.
bool es_texto_utf8(const char *texto, size_t n);
// A name from the system (argument, environment, kernel) as library text. False when
// it is not text in the file-name encoding or does not fit tam bytes with its end.
bool ruta_de_sistema(const char *nativa, char *ruta, int tam);
// Library text as the name to give the C library and the system: `nativa` or `ruta`
// itself; null when it does not fit tam bytes.
const char *ruta_para_sistema(const char *ruta, char *nativa, int tam);
// For messages only: a system name as readable library text, whatever its bytes
// (read as Latin-1 when they are not UTF-8), cut to fit.
void texto_de_sistema(const char *nativa, char *texto, int tam);
// Whether the text and its end fit tam bytes. The library cuts what does not fit
// and leaves the buffer full, so a full buffer may hold a cut path naming another file.
bool cabe_en(const char *texto, int tam);
// The absolute, tidied form of a name: relative to the current folder, or to the
// player's home after a leading "~/". False when that folder cannot be read or the
// result does not fit tam: the name is then refused, never taken from "/".
bool ruta_absoluta(char *destino, const char *nombre, int tam);
// Whether the player may create files in the folder.
bool carpeta_escribible(const char *carpeta);
// The game's folder under the player's base folder: $variable when it is absolute,
// otherwise the home (or the password database's) joined with por_defecto.
bool carpeta_del_jugador(const char *variable, const char *por_defecto, char *carpeta, int tam);
// The folders of the player's configuration and of their data (on POSIX
// $XDG_CONFIG_HOME/quimbelo/ and $XDG_DATA_HOME/quimbelo/, on Windows both
// %APPDATA%\Quimbelo\): false when the player has none that fits tam.
bool carpetas_del_jugador(char *configuracion, char *datos, int tam);
// Whether the player's files live in those folders even when the executable's own
// folder is writable (Windows: a game unpacked from the zip keeps them there as well).
bool ficheros_siempre_del_jugador();
// Creates the missing folders on the way to a file (new ones 0700); 0, or -1 with errno
// and, when given, the folder that could not be made in *fallida (system bytes).
int crea_carpeta_para(const char *fichero, std::string *fallida = nullptr);

#if defined(_WIN32)
// ---- The Windows half's crossing -----------------------------------------------------
// UTF-8 to the system's wide names and back; empty for null or malformed text.
std::wstring ancho_de(const char *utf8);
std::string utf8_de(const wchar_t *ancho);
// The errno value of a Windows error, for the reports that print strerror's text.
int errno_de(unsigned long error);
#endif
