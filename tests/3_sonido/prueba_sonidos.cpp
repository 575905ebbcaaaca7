// prueba_sonidos.cpp -- the game's generated sounds as data: their length, peak and
// envelope, no offset, a region sound that grows with the region, and no draw of the
// game's random numbers.
#include "soporte.h"

#include "plataforma.h"
#include "sonido.h"

#include <allegro.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double PICO_MAXIMO = 32767 * 0.70795; // -3 dBFS

// The samples as signed values, freed at once.
std::vector<int> muestras(SAMPLE *s)
{
    std::vector<int> v;
    if (!s)
        return v;
    const auto *d = static_cast<const unsigned short *>(s->data);
    for (unsigned long i = 0; i < s->len; i++)
        v.push_back(int(d[i]) - 0x8000);
    destroy_sample(s);
    return v;
}

double ms_de(const std::vector<int> &v) { return 1000.0 * v.size() / FRECUENCIA_SONIDO; }

int pico(const std::vector<int> &v, size_t desde = 0, size_t hasta = SIZE_MAX)
{
    int p = 0;
    for (size_t i = desde; i < std::min(hasta, v.size()); i++)
        p = std::max(p, std::abs(v[i]));
    return p;
}

double energia(const std::vector<int> &v)
{
    double e = 0;
    for (int x : v)
        e += double(x) * x;
    return e;
}

// Sign changes per second: the higher the pitch and the brighter the sound, the more.
double cruces_por_segundo(const std::vector<int> &v)
{
    int n = 0;
    for (size_t i = 1; i < v.size(); i++)
        n += (v[i - 1] < 0) != (v[i] < 0);
    return n * 1000.0 / ms_de(v);
}

class Sonidos : public PruebaQuimbelo {};

// Every sound, the nine events and every region class: the same rules for each.
TEST_F(Sonidos, CadaSonidoCabeEnSuDuracionSuPicoYSuEnvolvente)
{
    struct caso {
        std::string nombre;
        SAMPLE *s;
        double max_ms;
    };
    std::vector<caso> casos = {
        {"pared", genera_sonido(SONIDO_PARED), MAX_MS_EFECTO},
        {"raqueta", genera_sonido(SONIDO_RAQUETA), MAX_MS_EFECTO},
        {"raqueta dirigida", genera_sonido(SONIDO_RAQUETA_DIRIGIDA), MAX_MS_EFECTO},
        {"pelota perdida", genera_sonido(SONIDO_PELOTA_PERDIDA), MAX_MS_EFECTO},
        {"nivel superado", genera_sonido(SONIDO_NIVEL_SUPERADO), MAX_MS_MELODIA},
        {"fin de partida", genera_sonido(SONIDO_FIN_PARTIDA), MAX_MS_MELODIA},
        {"victoria", genera_sonido(SONIDO_VICTORIA), MAX_MS_MELODIA},
        {"menu mueve", genera_sonido(SONIDO_MENU_MUEVE), MAX_MS_EFECTO},
        {"menu elige", genera_sonido(SONIDO_MENU_ELIGE), MAX_MS_EFECTO},
    };
    for (int celdas : {1, 3, 50, 700, 1500, 2000, 5000})
        casos.push_back({"region de " + std::to_string(celdas), genera_sonido_region(celdas),
                         MAX_MS_EFECTO});
    for (auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_NE(c.s, nullptr);
        EXPECT_EQ(c.s->bits, 16);
        EXPECT_EQ(c.s->stereo, 0);
        EXPECT_EQ(c.s->freq, FRECUENCIA_SONIDO);
        auto v = muestras(c.s);
        const size_t ms = FRECUENCIA_SONIDO / 1000;
        EXPECT_GE(ms_de(v), 30);
        EXPECT_LE(ms_de(v), c.max_ms);
        EXPECT_LE(pico(v), PICO_MAXIMO);
        // Loud enough to be heard: no quieter than -15 dBFS.
        EXPECT_GE(pico(v), 32767 * 0.178);
        // Silence at both ends and a rise and fall around them: no click.
        EXPECT_EQ(v.front(), 0);
        EXPECT_EQ(v.back(), 0);
        EXPECT_LT(pico(v, 0, ms / 4), pico(v) / 8) << "no attack";
        EXPECT_LT(pico(v, v.size() - ms / 4), pico(v) / 50) << "no release";
        double media = 0;
        for (int x : v)
            media += x;
        media /= v.size();
        EXPECT_LT(std::fabs(media), 2.0) << "DC offset";
    }
}

// From a single cell to the whole map the region falls lower, longer and louder, class by
// class; one cell and 1500 cells are plainly two different sounds.
TEST_F(Sonidos, ElSonidoDeUnaRegionCreceConLaRegion)
{
    const int tamanos[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2000};
    std::vector<int> anterior;
    int clase_anterior = -1;
    for (int celdas : tamanos) {
        SCOPED_TRACE(celdas);
        auto v = muestras(genera_sonido_region(celdas));
        ASSERT_FALSE(v.empty());
        if (!anterior.empty() && clase_region(celdas) != clase_anterior) {
            EXPECT_GT(v.size(), anterior.size());
            EXPECT_GT(energia(v), energia(anterior));
            EXPECT_LT(cruces_por_segundo(v), cruces_por_segundo(anterior));
        }
        anterior = v;
        clase_anterior = clase_region(celdas);
    }
    auto una = muestras(genera_sonido_region(1));
    auto cielo = muestras(genera_sonido_region(1500));
    EXPECT_GE(cielo.size(), 3 * una.size());
    EXPECT_GE(cruces_por_segundo(una), 3 * cruces_por_segundo(cielo));
    EXPECT_GE(energia(cielo), 10 * energia(una));
}

// The victory is no cleared level: its jingle rings longer and higher.
TEST_F(Sonidos, LaVictoriaSuenaMasLargaYMasBrillanteQueUnNivel)
{
    auto nivel = muestras(genera_sonido(SONIDO_NIVEL_SUPERADO));
    auto victoria = muestras(genera_sonido(SONIDO_VICTORIA));
    EXPECT_GE(ms_de(victoria), ms_de(nivel) + 300);
    EXPECT_GE(cruces_por_segundo(victoria), 1.3 * cruces_por_segundo(nivel));
}

TEST_F(Sonidos, LasClasesDeRegionVanPorPotenciasDeDos)
{
    const struct {
        int celdas, clase;
    } casos[] = {{-3, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {1023, 9},
                 {1024, 10}, {1500, 10}, {2000, 10}, {100000, CLASES_REGION - 1}};
    for (const auto &c : casos)
        EXPECT_EQ(clase_region(c.celdas), c.clase) << c.celdas;
    EXPECT_EQ(genera_sonido(NUM_SONIDOS), nullptr);
    EXPECT_EQ(genera_sonido(-1), nullptr);
}

// The serve's angles come from the unseeded rand: making the sounds must not draw from it,
// or a game with sound would serve differently from one without.
TEST_F(Sonidos, GenerarLosSonidosNoTocaLosNumerosAleatoriosDelJuego)
{
    srand(1);
    int sin_sonidos = rand();
    srand(1);
    for (int i = 0; i < NUM_SONIDOS; i++)
        muestras(genera_sonido(i));
    for (int k = 0; k < CLASES_REGION; k++)
        muestras(genera_sonido_region(1 << k));
    EXPECT_EQ(rand(), sin_sonidos);
}

// Without a device nothing plays, yet the player's choice turns over.
TEST_F(Sonidos, SinDispositivoSeJuegaEnSilencioYLaEleccionCambia)
{
    ASSERT_TRUE(sonido_activo());
    suena(SONIDO_PARED);
    suena(NUM_SONIDOS);
    suena_region(2000);
    cambia_sonido();
    EXPECT_FALSE(sonido_activo());
    cambia_sonido();
    EXPECT_TRUE(sonido_activo());
    EXPECT_TRUE(mensajes_cola().empty());
    EXPECT_TRUE(lineas_log().empty());
}

// The player's choice reaches quimbelo.cfg at shutdown from whatever was stored: a
// choice turned over is written, one left as it was leaves the file as it was.
TEST_F(Sonidos, LaEleccionSeGuardaAlTerminarDesdeCadaEstadoInicial)
{
    const struct {
        const char *guardado; // the file's line before the run, "" for none
        int vueltas;          // presses of S in the run
        const char *despues;  // the file's line after it
    } casos[] = {
        {"", 0, ""},          {"", 1, "sonido = 0"},          {"", 2, ""},
        {"sonido = 0", 0, "sonido = 0"}, {"sonido = 0", 1, "sonido = 1"},
        {"sonido = 1", 1, "sonido = 0"}, {"sonido = 1", 2, "sonido = 1"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.guardado) + ", " + std::to_string(c.vueltas) + " vueltas");
        const std::string cfg = dir + "/sonido.cfg";
        escribe_fichero(cfg, std::string("[") + SECCION_CONFIG + "]\n" + c.guardado + "\n");
        set_config_file(cfg.c_str());
        inicializa_sonido();
        for (int i = 0; i < c.vueltas; i++)
            cambia_sonido();
        finaliza_sonido();
        flush_config_file();
        const std::string texto = lee_fichero(cfg);
        if (*c.despues)
            EXPECT_NE(texto.find(c.despues), std::string::npos) << texto;
        else
            EXPECT_EQ(texto.find("sonido"), std::string::npos) << texto;
        set_config_data("", 0);
    }
}

// The volume: read at start in steps of ten within 0 to 100 (100 when missing), moved a
// step at a time, and written at shutdown only when it changed; every sound starts at
// the library's volume for it.
TEST_F(Sonidos, ElVolumenSeLeeEnPasosDeDiezYSeGuardaSiCambia)
{
    const struct {
        const char *guardado; // the file's line before the run, "" for none
        int leido;            // the volume taken from it
        int pasos;            // steps of ten up (+) or down (-) in the run
        const char *despues;  // the file's line after it, "" for none
    } casos[] = {
        {"", 100, 0, ""},
        {"", 100, -3, "volumen = 70"},
        {"", 100, 2, ""}, // already at the top
        {"volumen = 40", 40, 0, "volumen = 40"},
        {"volumen = 44", 40, 0, "volumen = 44"}, // read as its step, left as it was
        {"volumen = 45", 50, 1, "volumen = 60"},
        {"volumen = 0", 0, -1, "volumen = 0"},
        {"volumen = -20", 0, 1, "volumen = 10"},
        {"volumen = 250", 100, -10, "volumen = 0"},
        {"volumen = ruido", 0, 5, "volumen = 50"}, // the library reads a non-number as 0
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.guardado) + ", " + std::to_string(c.pasos) + " pasos");
        const std::string cfg = dir + "/volumen.cfg";
        escribe_fichero(cfg, std::string("[") + SECCION_CONFIG + "]\n" + c.guardado + "\n");
        set_config_file(cfg.c_str());
        inicializa_sonido();
        EXPECT_EQ(volumen_sonido(), c.leido);
        for (int i = 0; i < std::abs(c.pasos); i++)
            fija_volumen(volumen_sonido() + (c.pasos > 0 ? PASO_VOLUMEN : -PASO_VOLUMEN));
        EXPECT_EQ(volumen_de_reproduccion(), 255 * volumen_sonido() / 100);
        finaliza_sonido();
        flush_config_file();
        const std::string texto = lee_fichero(cfg);
        if (*c.despues)
            EXPECT_NE(texto.find(c.despues), std::string::npos) << texto;
        else
            EXPECT_EQ(texto.find("volumen"), std::string::npos) << texto;
        set_config_data("", 0);
    }
    // fija_volumen takes the nearest step.
    for (auto [pedido, fijado] : {std::pair{54, 50}, {55, 60}, {-1, 0}, {101, 100}, {7, 10}}) {
        fija_volumen(pedido);
        EXPECT_EQ(volumen_sonido(), fijado) << pedido;
    }
    fija_volumen(VOLUMEN_MAXIMO);
}

} // namespace
