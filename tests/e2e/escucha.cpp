// escucha.cpp -- a captured WAV file taken apart into the game's own sounds.
#include "escucha.h"

#include "e2e.h"
#include "sonido.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace e2e {

void prepara_niveles(const std::string &dir, bool con_tercero, std::string records)
{
    fs::create_directories(dir + "/levels");
    for (const auto &f : fs::directory_iterator(dir + "/levels"))
        fs::remove(f.path());
    guarda_nivel(dir + "/levels/mapa00.pcx", {{5, 0, 49, 0}});
    guarda_nivel(dir + "/levels/mapa01.pcx", {{5, 0, 49, 3}, {5, 0, 49, 4}});
    if (con_tercero)
        guarda_nivel(dir + "/levels/mapa02.pcx", {{7, 0, 0, 39}});
    if (records.empty())
        records = dir + "/quimbelo.rec";
    guarda_records(records, {9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000});
}

std::vector<int> lee_wav(const std::string &ruta, int *tasa)
{
    std::string b = lee_fichero(ruta);
    std::vector<int> izquierda;
    size_t p = 12;
    int canales = 0;
    while (p + 8 <= b.size()) {
        std::string id = b.substr(p, 4);
        uint32_t tam;
        memcpy(&tam, b.data() + p + 4, 4);
        if (id == "fmt ") {
            canales = static_cast<unsigned char>(b[p + 10]);
            if (tasa)
                memcpy(tasa, b.data() + p + 12, 4);
            EXPECT_EQ(static_cast<unsigned char>(b[p + 22]), 16) << "not 16-bit";
        } else if (id == "data") {
            for (size_t i = p + 8; canales > 0 && i + 2 * canales <= b.size(); i += 2 * canales) {
                int16_t v;
                memcpy(&v, b.data() + i, 2);
                izquierda.push_back(v);
            }
            break;
        }
        p += 8 + tam;
    }
    return izquierda;
}

namespace {

// A sound's samples at another rate, each read between its two nearest own ones, the first
// read `fase` (-1/2 to 1/2) of a sample after its start: where a sound starts between two
// of the capture's samples. Its pitches lie far below either rate's half, where that is
// close.
std::vector<int> remuestrea(const std::vector<int> &propias, double paso, double fase)
{
    std::vector<int> v;
    for (double x = fase * paso; x < double(propias.size() - 1); x += paso) {
        if (x < 0) {
            v.push_back(0);
            continue;
        }
        const size_t k = size_t(x);
        const double f = x - double(k);
        v.push_back(int(std::lround(propias[k] * (1 - f) + propias[k + 1] * f)));
    }
    return v;
}

struct plantilla {
    int id;
    std::vector<int> propias; // at the sound's own rate
    double paso;              // its samples to one of the capture's
    std::vector<int> v;       // at the capture's rate
    double energia;
    size_t umbral; // where the template first exceeds the onset threshold at half scale
};
constexpr int UMBRAL = 64;
// A sound brought to another rate leaves about a hundredth of its amplitude behind where
// the capture's own resampling differs from ours (at its sharpest edges): in such a
// capture a place is sounding above this.
constexpr int UMBRAL_REMUESTREADA = 256;
// Each voice plays at half scale: 255/512 at full volume.
constexpr double GANANCIA = 255.0 / 512;
// The fractions of a sample a resampled sound's start is sought at: a start off by half a
// sample leaves about a twentieth of a low sound's amplitude behind, above the threshold.
constexpr int FASES = 16;

std::vector<plantilla> plantillas(int tasa)
{
    asegura_allegro();
    std::vector<plantilla> r;
    auto anade = [&](int id, SAMPLE *s) {
        plantilla t{id, {}, double(s->freq) / tasa, {}, 0, 0};
        const auto *d = static_cast<const unsigned short *>(s->data);
        for (unsigned long i = 0; i < s->len; i++)
            t.propias.push_back(int(d[i]) - 0x8000);
        t.v = s->freq == tasa ? t.propias : remuestrea(t.propias, t.paso, 0);
        destroy_sample(s);
        for (int x : t.v)
            t.energia += double(x) * x;
        const int umbral = t.paso == 1 ? UMBRAL : UMBRAL_REMUESTREADA;
        while (t.umbral < t.v.size() && std::abs(t.v[t.umbral]) / 2 <= umbral)
            t.umbral++;
        r.push_back(std::move(t));
    };
    for (int i = 0; i < NUM_SONIDOS; i++)
        anade(i, genera_sonido(i));
    for (int k = 0; k < CLASES_REGION; k++)
        anade(REGION + k, genera_sonido_region(1 << k));
    return r;
}

// What taking `v` away at its gain from `k` on removes of the capture's energy.
double quita(const std::vector<double> &c, size_t k, const std::vector<int> &v, double energia)
{
    double s = 0;
    for (size_t i = 0; i < v.size() && k + i < c.size(); i++)
        s += c[k + i] * v[i];
    return 2 * GANANCIA * s - GANANCIA * GANANCIA * energia;
}

// A sound taken away from the capture: which, from where, the samples taken.
struct quitado {
    const plantilla *t;
    size_t k;
    std::vector<int> v;
};

// A resampled sound found at q.k, its start sought to a fraction of a sample about there.
// What it removes into *mejor_quita.
void ajusta_fase(const std::vector<double> &c, quitado &q, double *mejor_quita)
{
    const size_t k0 = q.k;
    for (size_t k = k0 > 0 ? k0 - 1 : k0; k <= k0 + 1; k++)
        for (int j = -FASES / 2; j <= FASES / 2; j++) {
            auto v = remuestrea(q.t->propias, q.t->paso, double(j) / FASES);
            double e = 0;
            for (int x : v)
                e += double(x) * x;
            const double a = quita(c, k, v, e);
            if (a > *mejor_quita) {
                *mejor_quita = a;
                q.k = k;
                q.v = std::move(v);
            }
        }
}

} // namespace

std::vector<suceso> descompone(std::vector<int> captura, double *resto, int tasa)
{
    static std::map<int, std::vector<plantilla>> por_tasa;
    if (!por_tasa.count(tasa))
        por_tasa[tasa] = plantillas(tasa);
    const auto &todas = por_tasa[tasa];
    std::vector<double> c(captura.begin(), captura.end());
    double total = 0;
    for (double x : c)
        total += x * x;
    const double umbral = todas.front().paso == 1 ? UMBRAL : UMBRAL_REMUESTREADA;
    std::vector<suceso> r;
    size_t pos = 0;
    for (int vueltas = 0; vueltas < 100; vueltas++) {
        while (pos < c.size() && std::fabs(c[pos]) <= umbral)
            pos++;
        if (pos >= c.size())
            break;
        const plantilla *mejor = nullptr;
        double mejor_quita = 0;
        size_t mejor_k = 0;
        for (const auto &t : todas) {
            // Another sound starting with it may have crossed the threshold first.
            for (long k = long(pos) - long(t.umbral) - 16; k <= long(pos) + 16; k++) {
                if (k < 0)
                    continue;
                const double q = quita(c, size_t(k), t.v, t.energia);
                if (q > mejor_quita) {
                    mejor_quita = q;
                    mejor = &t;
                    mejor_k = size_t(k);
                }
            }
        }
        // A sound that is there takes away about its whole energy.
        if (!mejor || mejor_quita < 0.5 * GANANCIA * GANANCIA * mejor->energia) {
            r.push_back({-1, pos, 0}); // nothing of the game's sounds here: the rest stays
            break;
        }
        quitado q{mejor, mejor_k, mejor->v};
        if (mejor->paso != 1)
            ajusta_fase(c, q, &mejor_quita);
        for (size_t i = 0; i < q.v.size() && q.k + i < c.size(); i++)
            c[q.k + i] -= GANANCIA * q.v[i];
        r.push_back({mejor->id, q.k, mejor_quita / (GANANCIA * GANANCIA * mejor->energia)});
    }
    double queda = 0;
    for (double x : c)
        queda += x * x;
    *resto = total > 0 ? queda / total : 0;
    return r;
}

std::multiset<int> oidos(const std::vector<suceso> &s)
{
    std::multiset<int> r;
    for (const auto &x : s)
        if (x.id != SONIDO_PARED)
            r.insert(x.id);
    return r;
}

size_t donde(std::vector<suceso> s, int id, int n)
{
    std::sort(s.begin(), s.end(),
              [](const suceso &a, const suceso &b) { return a.donde < b.donde; });
    for (const auto &x : s)
        if (x.id == id && n-- == 0)
            return x.donde;
    return SIZE_MAX;
}

std::string lista(const std::vector<suceso> &s)
{
    std::string t;
    for (const auto &x : s)
        t += std::to_string(x.id) + "@" + std::to_string(x.donde) + "x" + std::to_string(x.encaje) +
             " ";
    return t;
}

int pico(const std::vector<int> &v, size_t desde, size_t hasta)
{
    int p = 0;
    for (size_t i = desde; i < std::min(hasta, v.size()); i++)
        p = std::max(p, std::abs(v[i]));
    return p;
}

} // namespace e2e
