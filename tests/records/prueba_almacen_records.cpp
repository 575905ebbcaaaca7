// prueba_almacen_records.cpp -- the table of best scores read from and written
// to its own file, with the program's configuration left current.
#include "soporte.h"

#include "diagnostics/diagnostics.h"
#include "frame/frame.h"
#include "records/records.h"

#include <allegro.h>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Writes small records files, loads them with carga_records, saves them with guarda_records, and
// compares both the file and the global arrays with what is expected. The fixture puts a known
// table in records_puntos and records_nombres and points fichero_records at a file in the test's
// directory. puntos() and nombres() copy the arrays into vectors for whole-table comparisons. The
// arrays, the path and the library's current configuration are global, so a second load in one
// test meets whatever the first one left unless the test resets it.
constexpr int32_t TABLA_INICIAL[NUM_RECORDS] = {666, 512, 440, 256, 192, 128, 64, 24};

// Each test starts from the built-in table, with the records file in its directory.
class AlmacenRecords : public PruebaQuimbelo {
protected:
    void SetUp() override
    {
        // The base part runs first, since dir is read below.
        PruebaQuimbelo::SetUp();
        memcpy(records_puntos, TABLA_INICIAL, sizeof records_puntos);
        // Names start empty, so a "Zoilo Trax" seen after a load was written by that load.
        memset(records_nombres, 0, sizeof records_nombres);
        rec_ = dir + "/quimbelo.rec";
        // TAM_RUTA is the size of the destination in bytes; a longer path would be cut, not
        // overrun.
        ustrzcpy(fichero_records, TAM_RUTA, rec_.c_str());
    }
    std::vector<int32_t> puntos() const
    {
        return std::vector<int32_t>(records_puntos, records_puntos + NUM_RECORDS);
    }
    std::vector<std::string> nombres() const
    {
        // Each row becomes a string up to its null byte, so every slot must be terminated before
        // this is called.
        return std::vector<std::string>(records_nombres, records_nombres + NUM_RECORDS);
    }
    std::string rec_;
};

const std::vector<int32_t> INICIAL(TABLA_INICIAL, TABLA_INICIAL + NUM_RECORDS);
// The name a slot gets when the file gives none for it.
const std::vector<std::string> ZOILOS(NUM_RECORDS, "Zoilo Trax");

TEST_F(AlmacenRecords, FicheroQueFaltaDaLaTablaInicialYSeCreaAlGuardar)
{
    carga_records();
    EXPECT_EQ(puntos(), INICIAL);
    EXPECT_EQ(nombres(), ZOILOS);
    // Loading must not create the file; only the save below does.
    EXPECT_FALSE(existe_fichero(rec_));

    guarda_records();
    std::string texto = lee_fichero(rec_);
    // Searching backwards from position 0 can match only there, so this asks whether the text
    // starts with the section header.
    EXPECT_EQ(texto.rfind("[hiscore]\n", 0), 0u) << texto;
    // Keys count from 1 and the array from 0: score1 goes with INICIAL[0], 666.
    for (int n = 1; n <= NUM_RECORDS; n++) {
        EXPECT_NE(texto.find("score" + std::to_string(n) + " = " + std::to_string(INICIAL[n - 1])),
                  std::string::npos);
        EXPECT_NE(texto.find("name" + std::to_string(n) + " = Zoilo Trax"), std::string::npos);
    }
}

TEST_F(AlmacenRecords, IdaYVueltaPorUnFicheroReal)
{
    // Scores 3 to 7 and names 2 to 7 are left out on purpose, to be filled from the defaults, and
    // a foreign section comes first.
    escribe_fichero(rec_, "[otra]\nclave = se queda\n[hiscore]\nscore1 = 5\nscore2 = 900\n"
                          "name1 = Ana\nscore8 = -3\nname8 = Luis Perez\n");
    carga_records();
    // Out of order stays out of order.
    EXPECT_EQ(puntos(), (std::vector<int32_t>{5, 900, 440, 256, 192, 128, 64, -3}));
    EXPECT_EQ(nombres()[0], "Ana");
    EXPECT_EQ(nombres()[7], "Luis Perez");

    // A change made only in memory: the second load can show 1234 only if the save wrote the
    // arrays.
    records_puntos[3] = 1234;
    ustrzcpy(records_nombres[3], TAM_NOMBRE, "Nueva");
    guarda_records();
    // Saving updates the records section and keeps the lines of others.
    EXPECT_NE(lee_fichero(rec_).find("clave = se queda"), std::string::npos);

    // Without this reset the second load could do nothing and still pass.
    memcpy(records_puntos, TABLA_INICIAL, sizeof records_puntos);
    memset(records_nombres, 0, sizeof records_nombres);
    carga_records();
    EXPECT_EQ(puntos(), (std::vector<int32_t>{5, 900, 440, 1234, 192, 128, 64, -3}));
    EXPECT_EQ(nombres(), (std::vector<std::string>{"Ana", "Zoilo Trax", "Zoilo Trax", "Nueva",
                                                   "Zoilo Trax", "Zoilo Trax", "Zoilo Trax",
                                                   "Luis Perez"}));
}

TEST_F(AlmacenRecords, FicherosMalos)
{
    struct caso {
        const char *nombre;
        std::string contenido;
        std::vector<int32_t> puntos;
        std::vector<std::string> nombres;
    };
    std::vector<int32_t> solo_tercero = INICIAL;
    solo_tercero[2] = 7;
    // A key that is present but not numeric does not fall back to the default: "abc" reads as 0,
    // and "12abc" gives its leading 12.
    std::vector<int32_t> no_numericos = INICIAL;
    no_numericos[0] = 0;  // "abc"
    no_numericos[1] = 12; // "12abc"
    std::vector<std::string> largo = ZOILOS;
    // The first 24 of the 30 characters in the file, A to X.
    largo[0] = "ABCDEFGHIJKLMNOPQRSTUVWX";
    // 30 two-byte characters are cut to 24, whole, never overrun (in the last slot,
    // where an overrun leaves the table: a sanitized build reports it).
    std::string enies;
    for (int i = 0; i < 30; i++)
        enies += "\xC3\xB1";
    std::vector<std::string> multibyte = ZOILOS;
    // The limit counts characters, not bytes: 24 characters of two bytes each make 48 bytes.
    multibyte[7] = enies.substr(0, 2 * LONG_NOMBRE);
    const std::vector<caso> casos = {
        {"empty", "", INICIAL, ZOILOS},
        {"garbage lines", "\x01\x02 basura\n====\n[hiscore\nscore1\n[]\n", INICIAL, ZOILOS},
        {"only the third score", "[hiscore]\nscore3 = 7\n", solo_tercero, ZOILOS},
        {"not numbers", "[hiscore]\nscore1 = abc\nscore2 = 12abc\n", no_numericos, ZOILOS},
        {"another section", "[Proyecto_Quimbelo]\nscore1 = 1\nname1 = X\n", INICIAL, ZOILOS},
        {"30-character name", "[hiscore]\nname1 = ABCDEFGHIJKLMNOPQRSTUVWXYZ1234\n", INICIAL,
         largo},
        {"two-byte name", "[hiscore]\nname8 = " + enies + "\n", INICIAL, multibyte},
    };
    for (const auto &c : casos) {
        memcpy(records_puntos, TABLA_INICIAL, sizeof records_puntos);
        // The filler leaves no null byte in any slot, so a terminator found afterwards was written
        // by the load.
        memset(records_nombres, 'Z', sizeof records_nombres);
        escribe_fichero(rec_, c.contenido);
        carga_records();
        EXPECT_EQ(puntos(), c.puntos) << c.nombre;
        EXPECT_EQ(nombres(), c.nombres) << c.nombre;
        // Taken by reference, n keeps its array type and sizeof n is the whole slot; by value it
        // would be a pointer.
        for (const auto &n : records_nombres)
            EXPECT_NE(memchr(n, '\0', sizeof n), nullptr) << c.nombre; // ends inside its slot
    }
}

TEST_F(AlmacenRecords, LaConfiguracionDelProgramaSigueActual)
{
    // This value is set in memory only, so it would be lost if the load or the save left another
    // configuration current.
    set_config_string(SECCION_CONFIG, "fichero_log", "sin guardar");
    escribe_fichero(rec_, "[hiscore]\nscore1 = 1\n");
    carga_records();
    EXPECT_STREQ(get_config_string(SECCION_CONFIG, "fichero_log", ""), "sin guardar");
    // The default of -1 comes back because the scores were never put into the program's own
    // configuration.
    EXPECT_EQ(get_config_int("hiscore", "score1", -1), -1);
    guarda_records();
    EXPECT_STREQ(get_config_string(SECCION_CONFIG, "fichero_log", ""), "sin guardar");
    EXPECT_EQ(lee_fichero(rec_).find("fichero_log"), std::string::npos);
}

TEST_F(AlmacenRecords, FicheroQueNoSePuedeEscribirNoEsUnFallo)
{
    for (const std::string &imposible : {dir + "/carpeta", std::string("/proc/quimbelo.rec"),
                                         dir + "/no/existe.rec"}) {
        // On later passes the directory already exists, which create_directory does not treat as
        // an error.
        fs::create_directory(dir + "/carpeta");
        ustrzcpy(fichero_records, TAM_RUTA, imposible.c_str());
        set_config_int(SECCION_CONFIG, "ancho_pantalla", 640);
        carga_records();
        guarda_records();
        EXPECT_EQ(puntos(), INICIAL) << imposible;
        EXPECT_EQ(get_config_int(SECCION_CONFIG, "ancho_pantalla", 0), 640) << imposible;
        EXPECT_TRUE(mensajes_cola().empty());
    }
}

} // namespace

// The library's configuration code never returns from some malformed UTF-8 and
// corrupts memory writing back names read from other malformed files: such a file
// is moved aside and reported, the built-in table is played, and a fresh file is
// written at the end. Well-formed UTF-8 names load as they are.
TEST_F(AlmacenRecords, FicheroQueNoEsUtf8SeApartaEnVezDeLeerse)
{
    // In turn: a byte that UTF-8 never uses, a three-byte lead followed by the line's end, a
    // sequence short of its last byte, and an overlong form.
    for (const std::string nombre : {"\xfe\xa5\xa5\xa5\xa5\xa5\xa5", "Jos\xe9", "\xe2\x82", "\xc0\xaf"}) {
        // Emptied on each pass, so that the exact comparison below sees only this file's message.
        inicializa_cola_errores();
        memcpy(records_puntos, TABLA_INICIAL, sizeof records_puntos);
        const std::string danado = "[hiscore]\nscore1 = 900\nname1 = " + nombre + "\n";
        escribe_fichero(rec_, danado);
        carga_records();
        EXPECT_EQ(puntos(), INICIAL);
        EXPECT_EQ(nombres(), ZOILOS);
        // The damaged file is kept byte for byte under its new name.
        EXPECT_EQ(lee_fichero(rec_ + ".danado"), danado);
        EXPECT_EQ(mensajes_cola(),
                  std::vector<std::string>{"\ncarga_records: el fichero " + rec_ +
                                           " esta danado; se ha apartado como " + rec_ + ".danado"});
        EXPECT_FALSE(existe_fichero(rec_));
        guarda_records();
        EXPECT_NE(lee_fichero(rec_).find("name1 = Zoilo Trax"), std::string::npos);
    }

    // Valid sequences of two and three bytes, which must not be taken for damage.
    escribe_fichero(rec_, "[hiscore]\nscore1 = 900\nname1 = Jos\xc3\xa9 \xe2\x82\xac\n");
    inicializa_cola_errores();
    carga_records();
    EXPECT_EQ(records_puntos[0], 900);
    EXPECT_EQ(nombres()[0], "Jos\xc3\xa9 \xe2\x82\xac");
    EXPECT_TRUE(mensajes_cola().empty());
}
