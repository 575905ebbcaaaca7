// pulsaciones.cpp -- key presses read from the library's key buffer, each counted once.
#include "plataforma.h"

#include <allegro.h>

#include <chrono>

namespace {

using reloj = std::chrono::steady_clock;

// The key buffer also holds the auto-repeat of a held key, with no release between:
// an entry of a key not seen released since its last counted press is a repeat.
// The library applies a release and the next press of a quick double tap in one go,
// so the release may never be seen; but a repeat never comes this soon after the press
// (the X server's default delay is 660 ms), so such an entry is a new press.
constexpr auto RETARDO_MINIMO_REPETICION = std::chrono::milliseconds(100);

struct tecla {
    bool sostenida;            // not seen released since its last counted press
    reloj::time_point pulsada; // when that press was counted
};
tecla teclas[KEY_MAX];

// A second press of a key already taken in this call waits for the next call, so
// that two taps between two reads still count twice.
int aplazada = 0;

void (*cambio_de_pantalla)() = nullptr;

bool alt_sostenida()
{
    return key[KEY_ALT] || key[KEY_ALTGR];
}

// A simulated keyboard, when a test gives one.
int (*entrada_simulada)() = nullptr;
reloj::time_point (*reloj_simulado)() = nullptr;


bool lee_entrada(int *k)
{
    if (aplazada) {
        *k = aplazada;
        aplazada = 0;
        return true;
    }
    if (entrada_simulada) {
        *k = entrada_simulada();
        return *k != 0;
    }
    // Without a keyboard driver readkey() would leave the entry in the buffer.
    if (!keyboard_driver || !keypressed())
        return false;
    *k = readkey() >> 8;
    return true;
}

bool es_repeticion(const tecla &t, reloj::time_point ahora)
{
    return t.sostenida && ahora - t.pulsada >= RETARDO_MINIMO_REPETICION;
}

} // namespace

void toma_pulsaciones(bool pulsadas[])
{
    poll_keyboard();
    auto momento = ahora_teclado();
    for (int k = 0; k < KEY_MAX; k++)
        pulsadas[k] = false;
    // The entries are older than the state read after them: a repeat still waiting in
    // the buffer when its key is let go is judged by the hold it came from.
    int leida;
    while (lee_entrada(&leida)) {
        if (leida <= 0 || leida >= KEY_MAX || es_repeticion(teclas[leida], momento))
            continue;
        if (pulsadas[leida]) {
            aplazada = leida;
            break;
        }
        pulsadas[leida] = true;
        teclas[leida] = {true, momento};
    }
    poll_keyboard();
    for (int k = 0; k < KEY_MAX; k++)
        if (!key[k])
            teclas[k].sostenida = false;
    if (pulsadas[KEY_ENTER] && alt_sostenida()) {
        pulsadas[KEY_ENTER] = false;
        pulsadas[KEY_F11] = true;
    }
    if (pulsadas[KEY_F11] && cambio_de_pantalla)
        cambio_de_pantalla();
}

void fija_cambio_de_pantalla(void (*cambia)())
{
    cambio_de_pantalla = cambia;
}

bool atiende_cambio_de_pantalla(int scancode)
{
    if (scancode != KEY_F11 && !(scancode == KEY_ENTER && alt_sostenida()))
        return false;
    if (cambio_de_pantalla)
        cambio_de_pantalla();
    return true;
}

int tecla_pulsada(std::initializer_list<int> candidatas)
{
    bool pulsadas[KEY_MAX];
    toma_pulsaciones(pulsadas);
    for (int t : candidatas)
        if (pulsadas[t])
            return t;
    return 0;
}

void olvida_pulsaciones()
{
    clear_keybuf();
    aplazada = 0;
    poll_keyboard();
    // Whatever is held now was pressed long ago: its entries are repeats until released.
    auto hace_mucho = ahora_teclado() - RETARDO_MINIMO_REPETICION;
    for (int k = 0; k < KEY_MAX; k++)
        teclas[k] = {key[k] != 0, hace_mucho};
}

void simula_teclado(int (*siguiente_entrada)(), std::chrono::steady_clock::time_point (*reloj)())
{
    entrada_simulada = siguiente_entrada;
    reloj_simulado = reloj;
    aplazada = 0;
}

reloj::time_point ahora_teclado()
{
    return reloj_simulado ? reloj_simulado() : reloj::now();
}

// ---- The screen on show -------------------------------------------------------------------

namespace {
redibujo_pantalla redibujo_actual{nullptr, nullptr};
}

redibujo_pantalla pon_redibujo(redibujo_pantalla r)
{
    redibujo_pantalla anterior = redibujo_actual;
    redibujo_actual = r;
    return anterior;
}

void redibuja_pantalla_mostrada()
{
    if (redibujo_actual.dibuja)
        redibujo_actual.dibuja(redibujo_actual.contexto);
}
