// prueba_niveles.cpp -- level loading on real PCX files, hostile ones included.
#include "soporte.h"

#include "diagnostico.h"
#include "programa.h"
#include "juego.h"

#include <allegro.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An 8-bit (or deeper) image whose pixel (x, y) holds (x + 3y) mod 251 + 1,
// saved with the library's own writer.
void guarda_pcx(const std::string &ruta, int ancho, int alto, int bits = 8)
{
    guarda_imagen(
        ruta, ancho, alto,
        [&](BITMAP *b) {
            for (int y = 0; y < alto; y++)
                for (int x = 0; x < ancho; x++)
                    putpixel(b, x, y,
                             bits == 8 ? (x + 3 * y) % 251 + 1 : makecol_depth(bits, x, y, 7));
        },
        bits);
}

int valor_esperado(int x, int y) { return (x + 3 * y) % 251 + 1; }

bool hay_linea(const std::vector<std::string> &lineas, const std::string &texto)
{
    for (const auto &l : lineas)
        if (l.find(texto) != std::string::npos)
            return true;
    return false;
}

void parchea(const std::string &ruta, long offset, const std::vector<uint8_t> &bytes)
{
    std::fstream f(ruta, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    f.write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

void recorta_a(const std::string &ruta, uintmax_t tam) { std::filesystem::resize_file(ruta, tam); }

class PruebaNiveles : public PruebaQuimbelo {
protected:
    void SetUp() override
    {
        PruebaQuimbelo::SetUp();
        ASSERT_EQ(inicializa_logging(100), 0);
    }
    std::string pcx(const std::string &nombre) const { return dir + "/" + nombre; }
};

} // namespace

// ---- Sizes and cropping ----------------------------------------------------------------------

// A map is the image's top-left 50 x 40 pixels: a larger image is cropped to them, a
// smaller one in either direction is refused with its size.
TEST_F(PruebaNiveles, TamaniosDeImagen)
{
    struct caso {
        int ancho, alto;
        bool cargada;
        std::string
            linea; // the log's word on it, after "carga_mapa_ladrillos: el fichero '<ruta>' "
    } casos[] = {
        {50, 40, true, ""},
        {64, 48, true, "es demasiado grande: 64x48, recortando superficie..."},
        {51, 40, true, "es demasiado grande: 51x40, recortando superficie..."},
        {50, 39, false, "tiene un tamanio de 50x39, cuando deberia ser de al menos 50x40"},
        {49, 100, false, "tiene un tamanio de 49x100, cuando deberia ser de al menos 50x40"},
        {1, 1, false, "tiene un tamanio de 1x1, cuando deberia ser de al menos 50x40"},
    };
    for (const caso &c : casos) {
        const std::string tam = std::to_string(c.ancho) + "x" + std::to_string(c.alto);
        SCOPED_TRACE(tam);
        const std::string r = pcx(tam + ".pcx");
        guarda_pcx(r, c.ancho, c.alto);
        const size_t antes = lineas_log().size();
        BITMAP *m = carga_mapa_ladrillos(r.c_str());
        auto l = lineas_log();
        l.erase(l.begin(), l.begin() + long(antes));
        EXPECT_TRUE(hay_linea(l, "carga_mapa_ladrillos: cargando '" + r + "'"));
        EXPECT_EQ(hay_linea(l, NIVEL_CARGADO), c.cargada);
        if (c.linea.empty()) {
            EXPECT_FALSE(hay_linea(l, "recortando"));
        } else {
            EXPECT_TRUE(hay_linea(l, "carga_mapa_ladrillos: el fichero '" + r + "' " + c.linea))
                << c.linea;
        }
        ASSERT_EQ(m != nullptr, c.cargada);
        if (!m)
            continue;
        EXPECT_EQ(bitmap_color_depth(m), 8);
        EXPECT_EQ(m->w, 50);
        EXPECT_EQ(m->h, 40);
        for (auto [x, y] : {std::pair{0, 0}, {49, 0}, {0, 39}, {49, 39}, {17, 23}})
            EXPECT_EQ(getpixel(m, x, y), valor_esperado(x, y)) << x << "," << y;
        destroy_bitmap(m);
    }
    EXPECT_TRUE(mensajes_cola().empty());
}

TEST_F(PruebaNiveles, ImagenDeVeinticuatroBitsSeRechaza)
{
    const std::string r = pcx("color.pcx");
    guarda_pcx(r, 50, 40, 24);
    const char *motivo = nullptr;
    EXPECT_EQ(comprueba_fichero_pcx(r.c_str(), &motivo), 6);
    EXPECT_EQ(carga_mapa_ladrillos(r.c_str()), nullptr);
    EXPECT_TRUE(hay_linea(lineas_log(), "carga_mapa_ladrillos: el fichero '" + r +
                                            "' no tiene 8 bits por pixel en un solo plano"));
}

TEST_F(PruebaNiveles, FicheroInexistenteYRutaNula)
{
    const std::string r = pcx("no_esta.pcx");
    EXPECT_EQ(carga_mapa_ladrillos(r.c_str()), nullptr);
    EXPECT_TRUE(hay_linea(lineas_log(), "carga_mapa_ladrillos: el fichero '" + r + "' no existe"));
    EXPECT_TRUE(mensajes_cola().empty());

    EXPECT_EQ(carga_mapa_ladrillos(nullptr), nullptr);
    EXPECT_EQ(mensajes_cola(), std::vector<std::string>{"\ncarga_mapa_ladrillos: Puntero nulo"});
}

// An installed game's levels, as its player sees them: files of another user that only
// read them, in a folder named with accents. A folder named like a level is no level.
TEST_F(PruebaNiveles, NivelDeSoloLecturaSeCargaYUnaCarpetaNo)
{
    const std::string carpeta = dir + "/jos\xC3\xA9 \xC3\xB1" "and\xC3\xBA";
    std::filesystem::create_directory(carpeta);
    const std::string nivel = carpeta + "/mapa00.pcx", hueco = carpeta + "/mapa01.pcx";
    guarda_pcx(nivel, 50, 40);
    std::filesystem::create_directory(hueco);
    ASSERT_EQ(chmod(nivel.c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    // Root may write any file: seen as another user, the level is read-only.
    const bool como_otro = geteuid() == 0;
    if (como_otro) {
        ASSERT_EQ(seteuid(65534), 0);
    }
    BITMAP *mapa = carga_mapa_ladrillos(nivel.c_str());
    BITMAP *nada = carga_mapa_ladrillos(hueco.c_str());
    if (como_otro) {
        ASSERT_EQ(seteuid(0), 0);
    }
    ASSERT_NE(mapa, nullptr);
    EXPECT_EQ(getpixel(mapa, 10, 2), valor_esperado(10, 2));
    destroy_bitmap(mapa);
    EXPECT_EQ(nada, nullptr);
    EXPECT_TRUE(
        hay_linea(lineas_log(), "carga_mapa_ladrillos: el fichero '" + hueco + "' no existe"));
    EXPECT_TRUE(mensajes_cola().empty());
}

// A sound PCX under a name the library has no loader for: load_bitmap itself fails,
// and the player reads the accented letter of its message, not a stray byte.
TEST_F(PruebaNiveles, FalloDeLoadBitmapSeEncolaConSuAcento)
{
    const std::string r = pcx("nivel.dat");
    guarda_pcx(pcx("nivel.pcx"), 50, 40);
    std::filesystem::rename(pcx("nivel.pcx"), r);
    EXPECT_EQ(carga_mapa_ladrillos(r.c_str()), nullptr);
    EXPECT_EQ(mensajes_cola(),
              std::vector<std::string>{"\ncarga_mapa_ladrillos: load_bitmap devolvi\xC3\xB3 NULL"});
    const char *texto = cola_errores[0];
    EXPECT_EQ(ugetat(texto, ustrlen(texto) - 6), 0xF3); // U+00F3, read as one character
}

// ---- Hostile files: refused before the library's loader sees them -------------------------------

// Damaged and hostile files are refused by their header check before the library's
// loader, which would crash or allocate without bound on some of them.
TEST_F(PruebaNiveles, FicherosDanadosSeRechazanAntesDeCargar)
{
    // Header offsets: 3 bits per pixel, 4..11 xmin ymin xmax ymax, 65 planes, 66 bytes_per_line.
    auto parches = [](std::vector<std::pair<long, std::vector<uint8_t>>> v) {
        return [v](const std::string &r, uintmax_t) {
            for (const auto &[offset, bytes] : v)
                parchea(r, offset, bytes);
        };
    };
    struct caso {
        const char *nombre;
        std::function<void(const std::string &, uintmax_t)> dania; // the file and its size
        int codigo;
        bool con_motivo; // a reason the log gives
    } casos[] = {
        {"24 bits en tres planos", parches({{65, {3}}}), 6, true},
        {"1 bit por pixel", parches({{3, {1}}}), 6, true},
        {"xmin mayor que xmax", parches({{4, {60, 0}}}), 7, true},
        {"ymin mayor que ymax", parches({{6, {41, 0}}}), 7, true},
        {"65536 x 65536", parches({{4, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}}, {66, {0, 0}}}), 8,
         true},
        {"65535 x 32767", parches({{8, {0xFE, 0xFF, 0xFE, 0x7F}}, {66, {0xFE, 0xFF}}}), 8, true},
        {"1025 de ancho", parches({{8, {0x00, 0x04}}, {66, {0x01, 0x04}}}), 8, true},
        {"bytes_per_line 0", parches({{66, {0, 0}}}), 9, true},
        {"bytes_per_line menor que el ancho", parches({{66, {49, 0}}}), 9, true},
        {"bytes_per_line con dos de relleno", parches({{66, {52, 0}}}), 9, true},
        // The 68-byte kind that crashed the loader.
        {"cortado tras la cabecera", [](const std::string &r, uintmax_t) { recorta_a(r, 68); }, 4,
         false},
        {"sin el ultimo byte de la paleta",
         [](const std::string &r, uintmax_t t) { recorta_a(r, t - 1); }, 10, false},
        {"sin la marca de la paleta",
         [](const std::string &r, uintmax_t t) { parchea(r, static_cast<long>(t) - 769, {0x00}); },
         10, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        const std::string r = pcx("danado.pcx");
        guarda_pcx(r, 50, 40);
        EXPECT_EQ(comprueba_fichero_pcx(r.c_str(), nullptr), 0);
        c.dania(r, std::filesystem::file_size(r));
        const char *motivo = nullptr;
        EXPECT_EQ(comprueba_fichero_pcx(r.c_str(), &motivo), c.codigo);
        EXPECT_EQ(carga_mapa_ladrillos(r.c_str()), nullptr);
        if (c.con_motivo) {
            ASSERT_NE(motivo, nullptr);
            EXPECT_TRUE(
                hay_linea(lineas_log(), "carga_mapa_ladrillos: el fichero '" + r + "' " + motivo));
        }
    }
    // None of them reached the loader, so nothing was queued.
    EXPECT_TRUE(mensajes_cola().empty());
}

TEST_F(PruebaNiveles, LoQueNoEsUnFicheroNoSeCarga)
{
    // A FIFO named like a level must not hang the game.
    const std::string fifo = pcx("fifo.pcx");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(comprueba_fichero_pcx(fifo.c_str(), nullptr), 3);
    EXPECT_EQ(carga_mapa_ladrillos(fifo.c_str()), nullptr);

    std::filesystem::create_directory(pcx("carpeta.pcx"));
    EXPECT_NE(comprueba_fichero_pcx(pcx("carpeta.pcx").c_str(), nullptr), 0);
    EXPECT_EQ(comprueba_fichero_pcx(pcx("nada.pcx").c_str(), nullptr), 2);
    EXPECT_TRUE(mensajes_cola().empty());

    const char *motivo = "sin tocar";
    EXPECT_EQ(comprueba_fichero_pcx(nullptr, &motivo), 1);
    EXPECT_EQ(mensajes_cola(), std::vector<std::string>{"\ncomprueba_fichero_pcx: puntero nulo"});
}

TEST_F(PruebaNiveles, SeCargaSinConversionDeColorYLaRestablece)
{
    set_color_conversion(COLORCONV_TOTAL);
    const std::string r = pcx("ocho.pcx");
    guarda_pcx(r, 50, 40);
    set_color_depth(32); // under conversion the 8-bit file would come back as 32 bits
    BITMAP *m = carga_mapa_ladrillos(r.c_str());
    set_color_depth(8);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(bitmap_color_depth(m), 8);
    EXPECT_EQ(getpixel(m, 7, 5), valor_esperado(7, 5));
    destroy_bitmap(m);
    EXPECT_EQ(get_color_conversion(), COLORCONV_TOTAL);
}

// ---- carga_nivel --------------------------------------------------------------------------------

class PruebaCargaNivel : public PruebaNiveles {
protected:
    void SetUp() override
    {
        PruebaNiveles::SetUp();
        snprintf(directorio_programa, sizeof directorio_programa, "%s/", dir.c_str());
        std::filesystem::create_directory(dir + "/levels");
        datos.ladrillos = create_bitmap_ex(8, 50, 40);
        clear_to_color(datos.ladrillos, 9);
    }
    void TearDown() override
    {
        if (datos.ladrillos)
            destroy_bitmap(datos.ladrillos);
        directorio_programa[0] = '\0';
        PruebaNiveles::TearDown();
    }
    datos_juego datos{};
};

TEST_F(PruebaCargaNivel, CargaElFicheroDelContadorYLoAvanza)
{
    guarda_pcx(dir + "/levels/mapa03.pcx", 50, 40);
    int nivel = 3;
    EXPECT_EQ(carga_nivel(&datos, &nivel), 1);
    EXPECT_EQ(nivel, 4);
    EXPECT_EQ(getpixel(datos.ladrillos, 10, 2), valor_esperado(10, 2));
    EXPECT_EQ(datos.estado, 0u);
}

TEST_F(PruebaCargaNivel, FalloConservaElMapaYPasadoCincuentaAbandona)
{
    BITMAP *anterior = datos.ladrillos;
    int nivel = 7;
    EXPECT_EQ(carga_nivel(&datos, &nivel), 0);
    EXPECT_EQ(nivel, 8);
    EXPECT_EQ(datos.ladrillos, anterior);
    EXPECT_EQ(getpixel(datos.ladrillos, 0, 0), 9);
    EXPECT_EQ(datos.estado, 0u);
    EXPECT_TRUE(hay_linea(lineas_log(), "carga_nivel: error cargando mapa de ladrillos"));

    nivel = 50;
    EXPECT_EQ(carga_nivel(&datos, &nivel), 0);
    EXPECT_EQ(nivel, 51);
    EXPECT_EQ(datos.estado, JUEGO_ABANDONO);

    nivel = 100;
    carga_nivel(&datos, &nivel);
    EXPECT_TRUE(hay_linea(lineas_log(), "/levels/mapa100.pcx' no existe"));
}

TEST_F(PruebaCargaNivel, RutaQueNoCabeRechazaElNivel)
{
    // A directory name that fills the 1024-byte buffer on its own; were the path
    // cut, it could name another file.
    std::string largo(1010, 'd');
    snprintf(directorio_programa, sizeof directorio_programa, "%s", largo.c_str());
    int nivel = 0;
    EXPECT_EQ(carga_nivel(&datos, &nivel), 0);
    EXPECT_EQ(nivel, 1);
    EXPECT_TRUE(hay_linea(lineas_log(), "carga_nivel: la ruta del nivel 1 no cabe en 1024 bytes"));
    EXPECT_FALSE(hay_linea(lineas_log(), "cargando"));
}

// The level reached as the menu offers it: clamped to the levels there are, whatever the
// file says. Levels 1, 2, 4 and 5 are there (mapa02.pcx, level 3, is missing).
TEST_F(PruebaCargaNivel, NivelAlcanzadoQuedaEntreLosNivelesPresentes)
{
    for (const char *f : {"mapa00.pcx", "mapa01.pcx", "mapa03.pcx", "mapa04.pcx"})
        escribe_fichero(dir + "/levels/" + f, "");
    struct caso {
        const char *guardado; // null: no key
        int ofrecido;
    } casos[] = {
        {nullptr, 1},        {"0", 1},           {"-4", 1},        {"2", 2},
        {"5", 5},            {"3", 2},           {"9", 5},         {"51", 5},
        {"60", 5},           {"2147483647", 5},  {"2147483648", 5}, {"4294967298", 5},
        {"-2147483649", 1},  {"99999999999999999999", 5},          {"abc", 1},
    };
    for (const caso &c : casos) {
        SCOPED_TRACE(c.guardado ? c.guardado : "(sin clave)");
        set_config_string(SECCION_CONFIG, CLAVE_NIVEL_ALCANZADO, c.guardado);
        EXPECT_EQ(lee_nivel_alcanzado(), c.ofrecido);
    }
}
