// sintesis.cpp -- the game's sounds, made from sine partials and a little filtered noise
// under soft envelopes: short and rounded, so that a thousand of them never tire.
#include "sonido.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double RELEASE_MS = 12; // the shortest fade a note ends with

// One note: a tone gliding from f0 to f1 with two overtones, under an envelope that
// rises over `ataque_ms`, decays with time constant `caida_ms` and fades out at its end.
struct nota {
    double inicio_ms, dur_ms;
    double f0, f1;
    double amplitud;
    double ataque_ms, caida_ms;
    double h2, h3; // overtone amplitudes, relative
};

// Low-passed noise under the same kind of envelope: the crumble of a falling region.
struct ruido {
    double dur_ms, amplitud, ataque_ms, caida_ms;
    double corte_hz; // of the low-pass
    uint32_t semilla;
};

int muestras_de(double ms)
{
    return static_cast<int>(std::lround(ms * FRECUENCIA_SONIDO / 1000.0));
}

// Raised cosine from 0 to 1 over n samples.
double sube(int i, int n)
{
    return i >= n ? 1.0 : 0.5 - 0.5 * std::cos(PI * i / n);
}

double envolvente(int i, int total, double ataque_ms, double caida_ms)
{
    int ataque = std::max(1, muestras_de(ataque_ms));
    // A long ringing note fades over its last tenth, a short one over its last 12 ms.
    int suelta = std::min(total / 3, std::max(muestras_de(RELEASE_MS), total / 10));
    double e = sube(i, ataque);
    if (i > ataque)
        e *= std::exp(-(i - ataque) / (caida_ms * FRECUENCIA_SONIDO / 1000.0));
    if (i >= total - suelta)
        e *= sube(total - 1 - i, suelta);
    return e;
}

void suma_nota(std::vector<double> &onda, const nota &n)
{
    int inicio = muestras_de(n.inicio_ms);
    int total = std::min(muestras_de(n.dur_ms), static_cast<int>(onda.size()) - inicio);
    double fase = 0;
    // Exponential glide: the same pitch ratio in every millisecond.
    double razon = std::pow(n.f1 / n.f0, 1.0 / std::max(1, total));
    double f = n.f0;
    for (int i = 0; i < total; i++) {
        double s = std::sin(fase) + n.h2 * std::sin(2 * fase) + n.h3 * std::sin(3 * fase);
        onda[inicio + i] += n.amplitud * envolvente(i, total, n.ataque_ms, n.caida_ms) * s;
        fase += 2 * PI * f / FRECUENCIA_SONIDO;
        f *= razon;
    }
}

void suma_ruido(std::vector<double> &onda, const ruido &r)
{
    int total = std::min(muestras_de(r.dur_ms), static_cast<int>(onda.size()));
    // A generator of its own: the game's rand decides the serve and must not move.
    uint32_t x = r.semilla;
    double a = 1 - std::exp(-2 * PI * r.corte_hz / FRECUENCIA_SONIDO);
    double paso1 = 0, paso2 = 0;
    for (int i = 0; i < total; i++) {
        x = x * 1664525u + 1013904223u;
        double blanco = static_cast<double>(x >> 8) / double(1 << 24) * 2 - 1;
        // Two one-pole low-passes: a dull crunch, no hiss.
        paso1 += a * (blanco - paso1);
        paso2 += a * (paso1 - paso2);
        onda[i] += r.amplitud * envolvente(i, total, r.ataque_ms, r.caida_ms) * paso2;
    }
}

// Removes the mean under a window that is zero at both ends (so the ends stay silent),
// scales to the peak `pico_db` dBFS, or to the RMS level `eficaz_db` dBFS when that comes
// first, and packs as the library's unsigned 16-bit samples.
SAMPLE *empaqueta(std::vector<double> onda, double pico_db, double eficaz_db = 0)
{
    size_t n = onda.size();
    if (n < 3)
        return nullptr;
    double suma = 0, pesos = 0;
    for (size_t i = 0; i < n; i++) {
        double w = std::sin(PI * i / (n - 1));
        suma += onda[i];
        pesos += w;
    }
    double media = suma / pesos;
    double pico = 0, cuadrados = 0;
    for (size_t i = 0; i < n; i++) {
        onda[i] -= media * std::sin(PI * i / (n - 1));
        pico = std::max(pico, std::fabs(onda[i]));
        cuadrados += onda[i] * onda[i];
    }
    double eficaz = std::sqrt(cuadrados / n);
    SAMPLE *spl = create_sample(16, 0, FRECUENCIA_SONIDO, static_cast<int>(n));
    if (!spl)
        return nullptr;
    double escala = pico > 0 ? 32767.0 * std::pow(10.0, pico_db / 20.0) / pico : 0;
    if (eficaz > 0 && eficaz_db < 0)
        escala = std::min(escala, 32767.0 * std::pow(10.0, eficaz_db / 20.0) / eficaz);
    auto *datos = static_cast<uint16_t *>(spl->data);
    for (size_t i = 0; i < n; i++)
        datos[i] = static_cast<uint16_t>(0x8000 + std::lround(onda[i] * escala));
    // The envelopes end at zero; the last sample is silence exactly.
    datos[n - 1] = 0x8000;
    datos[0] = 0x8000;
    return spl;
}

std::vector<double> silencio(double ms)
{
    return std::vector<double>(static_cast<size_t>(muestras_de(ms)), 0.0);
}

// A single note as the whole sound.
SAMPLE *tono(double ms, double f0, double f1, double ataque, double caida, double h2, double h3,
             double pico_db)
{
    auto onda = silencio(ms);
    suma_nota(onda, {0, ms, f0, f1, 1, ataque, caida, h2, h3});
    return empaqueta(onda, pico_db);
}

// Notes one after another, each ringing on under the next until `ms`.
SAMPLE *melodia(double ms, const std::vector<double> &frecuencias, double separacion,
                double caida, double caida_ultima, double pico_db)
{
    auto onda = silencio(ms);
    for (size_t k = 0; k < frecuencias.size(); k++) {
        double inicio = k * separacion;
        bool ultima = k + 1 == frecuencias.size();
        suma_nota(onda, {inicio, ms - inicio, frecuencias[k], frecuencias[k], ultima ? 1.0 : 0.8,
                         4, ultima ? caida_ultima : caida, 0.25, 0.06});
    }
    return empaqueta(onda, pico_db);
}

} // namespace

int clase_region(int celdas)
{
    int k = 0;
    while (k < CLASES_REGION - 1 && celdas >= (2 << k))
        k++;
    return k;
}

SAMPLE *genera_sonido_region(int celdas)
{
    // A bigger region falls lower, longer, louder and with more crumble: one cell is a
    // bright tick, a whole sky a deep thud with a rattle of bricks.
    int k = clase_region(celdas);
    double ms = 70 + 23 * k;                        // 70 ms … 300 ms
    double f = 1760 * std::pow(2.0, -0.3 * k);      // A6 down to about A3
    auto onda = silencio(ms);
    suma_nota(onda, {0, ms, f, f * 0.85, 1, 2 + 0.5 * k, 25.0 + 12.0 * k, 0.3, 0.02 * k});
    if (k >= 5)
        suma_nota(onda, {0, ms, f / 2, f / 2 * 0.8, 0.12 * (k - 4), 4, 40.0 + 15.0 * k, 0.1, 0});
    suma_ruido(onda, {ms, 1.2 + 0.25 * k, 1, 8.0 + 6.0 * k, 3000 * std::pow(2.0, -0.2 * k),
                      0x9e3779b9u + static_cast<uint32_t>(k)});
    return empaqueta(onda, -3, -22 + 0.65 * k);
}

SAMPLE *genera_sonido(int sonido)
{
    switch (sonido) {
    case SONIDO_PARED: // a soft wooden tock
        return tono(60, 1046.5, 1040, 1.5, 15, 0.2, 0, -10);
    case SONIDO_RAQUETA: // a round boop, dropping a little
        return tono(130, 523.25, 510, 3, 40, 0.35, 0.1, -6);
    case SONIDO_RAQUETA_DIRIGIDA: // a fifth higher and rising: the player turned the ball
        return tono(130, 783.99, 880, 3, 40, 0.35, 0.1, -6);
    case SONIDO_PELOTA_PERDIDA: { // a fall of two octaves
        auto onda = silencio(300);
        suma_nota(onda, {0, 300, 587.33, 146.83, 1, 8, 200, 0, 0.11});
        return empaqueta(onda, -4);
    }
    case SONIDO_NIVEL_SUPERADO: // C E G C rising
        return melodia(1000, {523.25, 659.26, 783.99, 1046.5}, 110, 160, 300, -3);
    case SONIDO_FIN_PARTIDA: { // G E C falling, then a low C with its fifth below
        auto onda = silencio(1400);
        const double notas[] = {392.0, 329.63, 261.63};
        for (int k = 0; k < 3; k++)
            suma_nota(onda,
                      {220.0 * k, 1400 - 220.0 * k, notas[k], notas[k], 0.8, 5, 200, 0.25, 0.06});
        suma_nota(onda, {660, 740, 261.63, 261.63, 0.9, 6, 450, 0.25, 0.06});
        suma_nota(onda, {660, 740, 196.0, 196.0, 0.6, 6, 450, 0.2, 0});
        return empaqueta(onda, -3);
    }
    case SONIDO_VICTORIA: { // C E G C rising twice as fast, then a high C major chord ringing,
                            // with two sparkles over it: longer and brighter than a level's
        auto onda = silencio(1450);
        const double subida[] = {523.25, 659.26, 783.99, 1046.5};
        for (int k = 0; k < 4; k++)
            suma_nota(onda,
                      {70.0 * k, 1450 - 70.0 * k, subida[k], subida[k], 0.7, 4, 140, 0.35, 0.12});
        for (double f : {1046.5, 1318.51, 1567.98})
            suma_nota(onda, {330, 1120, f, f, 0.55, 6, 520, 0.3, 0.1});
        suma_nota(onda, {330, 320, 2093.0, 2093.0, 0.22, 2, 70, 0.1, 0});
        suma_nota(onda, {500, 320, 2637.02, 2637.02, 0.18, 2, 70, 0.1, 0});
        return empaqueta(onda, -3);
    }
    case SONIDO_MENU_MUEVE: // a tiny tick
        return tono(45, 1318.5, 1318.5, 1, 10, 0.1, 0, -12);
    case SONIDO_MENU_ELIGE: { // two notes up
        auto onda = silencio(200);
        suma_nota(onda, {0, 200, 659.26, 659.26, 0.8, 2, 40, 0.2, 0});
        suma_nota(onda, {70, 130, 987.77, 987.77, 1, 2, 50, 0.2, 0});
        return empaqueta(onda, -7);
    }
    default:
        return nullptr;
    }
}
