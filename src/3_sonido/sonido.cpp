// sonido.cpp -- the sound device and the player's choice: the sounds are made once at
// start-up and played on the game's events, mixed over each other.
#include "sonido.h"

#include "diagnostico.h"
#include "plataforma.h"

// _remove_exit_func: the library's list of what allegro_exit takes down.
#include <allegro/internal/aintern.h>

#include <atomic>
#include <chrono>
#include <cstring>

namespace {

constexpr const char *CLAVE_SONIDO = "sonido"; // 1 on, 0 off
// Voices mixed at once: a fast ball in single cells starts a sound every few ticks, and a
// jingle must still sound over them. Each voice plays at half the full scale, so two
// sounds at their peaks together still stay under it.
constexpr int VOCES = 16;
constexpr int VOLUMEN_POR_VOZ = 1;
// The library mixes one fragment every 10 ms of its background thread: 512 frames keep
// ahead of 44.1 kHz, and three of them buffered (35 ms) start a sound soon enough after
// its event while riding out a late pass of that thread.
constexpr const char *AJUSTES_DISPOSITIVO =
    "[sound]\n"
    "sound_freq = 44100\n"
    "alsa_fragsize = 512\n"
    "alsa_numfrags = 3\n"
    "oss_fragsize = 512\n"
    "oss_numfrags = 3\n";

// A device may never answer (a hung sound server, a FIFO for ALSA's configuration): it is
// opened and closed on a thread given up on after these, so that it costs the sound alone.
// A device opens in tens of milliseconds, and closes in less.
constexpr auto PLAZO_APERTURA = std::chrono::seconds(2);
constexpr auto PLAZO_CIERRE = std::chrono::seconds(1);

SAMPLE *sonidos[NUM_SONIDOS];
SAMPLE *regiones[CLASES_REGION];
bool instalado = false;
bool activo = true;
bool activo_leido = true; // as the configuration had it
int volumen = VOLUMEN_MAXIMO;
int volumen_leido = VOLUMEN_MAXIMO;

int a_paso_de_volumen(int por_ciento)
{
    if (por_ciento < 0)
        por_ciento = 0;
    if (por_ciento > VOLUMEN_MAXIMO)
        por_ciento = VOLUMEN_MAXIMO;
    return (por_ciento + PASO_VOLUMEN / 2) / PASO_VOLUMEN * PASO_VOLUMEN;
}

void libera_sonidos()
{
    for (SAMPLE *&s : sonidos) {
        if (s)
            destroy_sample(s);
        s = nullptr;
    }
    for (SAMPLE *&s : regiones) {
        if (s)
            destroy_sample(s);
        s = nullptr;
    }
}

bool genera_sonidos()
{
    for (int i = 0; i < NUM_SONIDOS; i++)
        if (!(sonidos[i] = genera_sonido(i)))
            return false;
    for (int k = 0; k < CLASES_REGION; k++)
        if (!(regiones[k] = genera_sonido_region(1 << k)))
            return false;
    return true;
}

// Written by the thread that opens the device, which may end long after it was given up on.
std::atomic<int> resultado_apertura{-1};

void abre_dispositivo()
{
    resultado_apertura.store(install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr));
}

// The library reads its device settings from the current configuration: for the install
// alone these are the current one, and the program's comes back untouched. 0, -1 when the
// library found no device, -2 when the device did not answer in time.
int instala_dispositivo()
{
    detiene_entrada_x();
    push_config_state();
    set_config_data(AJUSTES_DISPOSITIVO, static_cast<int>(strlen(AJUSTES_DISPOSITIVO)));
    reanuda_entrada_x();
    reserve_voices(VOCES, -1);
    set_volume_per_voice(VOLUMEN_POR_VOZ);
    // Not under the input thread's lock: the driver starts threads of its own, and its
    // mixing goes to a thread where a device that stops taking data stops nothing else.
    desvia_mezcla_de_sonido(true);
    const bool a_tiempo = ejecuta_con_plazo(abre_dispositivo, PLAZO_APERTURA);
    // One given up on may still register its mixing later: that goes aside too.
    if (a_tiempo)
        desvia_mezcla_de_sonido(false);
    detiene_entrada_x();
    pop_config_state();
    reanuda_entrada_x();
    return a_tiempo ? resultado_apertura.load() : -2;
}

void toca(SAMPLE *s)
{
    if (instalado && activo && s && volumen > 0)
        play_sample(s, volumen_de_reproduccion(), 128, 1000, 0);
}

void calla_todo()
{
    for (SAMPLE *s : sonidos)
        if (s)
            stop_sample(s);
    for (SAMPLE *s : regiones)
        if (s)
            stop_sample(s);
}

} // namespace

void inicializa_sonido()
{
    activo = get_config_int(SECCION_CONFIG, CLAVE_SONIDO, 1) != 0;
    activo_leido = activo;
    volumen = volumen_leido =
        a_paso_de_volumen(get_config_int(SECCION_CONFIG, CLAVE_VOLUMEN, VOLUMEN_MAXIMO));
    if (instalado)
        return;
    const int r = instala_dispositivo();
    if (r == -2) {
        lprintf("inicializa_sonido: sin dispositivo de sonido, se juega en silencio: el "
                "dispositivo no responde");
        return;
    }
    if (r != 0) {
        lprintf("inicializa_sonido: sin dispositivo de sonido, se juega en silencio: %s",
                allegro_error);
        return;
    }
    if (!genera_sonidos()) {
        remove_sound();
        libera_sonidos();
        lprintf("inicializa_sonido: no hay memoria para los sonidos, se juega en silencio");
        return;
    }
    instalado = true;
    lprintf("inicializa_sonido: %s, %d voces; sonido %s", digi_driver->desc, VOCES,
            activo ? "activado" : "desactivado");
}

void guarda_eleccion_sonido()
{
    if (activo != activo_leido)
        set_config_int(SECCION_CONFIG, CLAVE_SONIDO, activo ? 1 : 0);
    activo_leido = activo;
    if (volumen != volumen_leido)
        set_config_int(SECCION_CONFIG, CLAVE_VOLUMEN, volumen);
    volumen_leido = volumen;
}

void finaliza_sonido()
{
    guarda_eleccion_sonido();
    if (!instalado)
        return;
    instalado = false;
    // allegro_exit would take it down again, and wait on the device without a bound.
    _remove_exit_func(remove_sound);
    if (ejecuta_con_plazo(remove_sound, PLAZO_CIERRE))
        libera_sonidos();
    else // the mixer may still read the sounds: they stay
        lprintf("finaliza_sonido: el dispositivo de sonido no responde; se deja abierto");
}

void suena(int sonido)
{
    if (sonido >= 0 && sonido < NUM_SONIDOS)
        toca(sonidos[sonido]);
}

void suena_region(int celdas)
{
    toca(regiones[clase_region(celdas)]);
}

bool sonido_activo()
{
    return activo;
}

void cambia_sonido()
{
    activo = !activo;
    // A jingle must not go on ringing once the player asked for silence.
    if (!activo && instalado)
        calla_todo();
}

int volumen_sonido()
{
    return volumen;
}

void fija_volumen(int por_ciento)
{
    volumen = a_paso_de_volumen(por_ciento);
}

int volumen_de_reproduccion()
{
    return 255 * volumen / VOLUMEN_MAXIMO;
}
