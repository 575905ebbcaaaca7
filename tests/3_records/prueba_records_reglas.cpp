// prueba_records_reglas.cpp -- the rule set of each record: kept in the records file beside
// its score and name (a file of the builds before reads as all classic), moved with its
// entry when a score is inserted, and shown as a mark beside the name.
#include "soporte.h"

#include "plataforma.h"
#include "records.h"

#include <allegro.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class RecordsConReglas : public PruebaQuimbelo {
protected:
    void SetUp() override
    {
        PruebaQuimbelo::SetUp();
        rec_ = dir + "/quimbelo.rec";
        ustrzcpy(fichero_records, TAM_RUTA, rec_.c_str());
        for (int i = 0; i < NUM_RECORDS; i++) {
            records_puntos[i] = 800 - 100 * i;
            snprintf(records_nombres[i], sizeof records_nombres[i], "Jugador %d", i + 1);
            records_con_efecto[i] = false;
        }
    }
    void TearDown() override
    {
        memset(records_con_efecto, 0, sizeof records_con_efecto);
        PruebaQuimbelo::TearDown();
    }
    static std::vector<bool> marcas()
    {
        return std::vector<bool>(records_con_efecto, records_con_efecto + NUM_RECORDS);
    }
    std::string rec_;
};

// Only the rows under the aiming rules get a key, reglasN = con_efecto: a table of classic
// games writes the file the builds before wrote, and their files read as all classic. The
// key follows its row when a record above pushes it down.
TEST_F(RecordsConReglas, ElFicheroGuardaLasReglasDeCadaRecord)
{
    guarda_records(rec_, {900, 800, 700, 600, 500, 400, 300, 200});
    carga_records();
    EXPECT_EQ(marcas(), std::vector<bool>(NUM_RECORDS, false));
    ASSERT_TRUE(guarda_records());
    EXPECT_EQ(lee_fichero(rec_).find("reglas"), std::string::npos) << lee_fichero(rec_);

    ASSERT_EQ(inserta_record(850, true), 1);
    guarda_record_nuevo(1);
    std::string texto = lee_fichero(rec_);
    EXPECT_NE(texto.find("reglas2 = con_efecto"), std::string::npos) << texto;
    ASSERT_EQ(inserta_record(950, false), 0);
    guarda_record_nuevo(0);
    texto = lee_fichero(rec_);
    EXPECT_NE(texto.find("reglas3 = con_efecto"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("reglas2"), std::string::npos) << "a stale mark: " << texto;

    memset(records_con_efecto, 0, sizeof records_con_efecto);
    carga_records();
    std::vector<bool> esperadas(NUM_RECORDS, false);
    esperadas[2] = true;
    EXPECT_EQ(marcas(), esperadas);
    EXPECT_EQ(records_puntos[2], 850);
}

// A new record takes its rule set into its row; the rows below move down with theirs.
TEST_F(RecordsConReglas, LaMarcaBajaConSuFila)
{
    records_con_efecto[2] = true;
    EXPECT_EQ(inserta_record(750, true), 1);
    std::vector<bool> esperadas(NUM_RECORDS, false);
    esperadas[1] = esperadas[3] = true;
    EXPECT_EQ(marcas(), esperadas);
    EXPECT_EQ(inserta_record(10000, false), 0);
    esperadas = std::vector<bool>(NUM_RECORDS, false);
    esperadas[2] = esperadas[4] = true;
    EXPECT_EQ(marcas(), esperadas);
}

// The mark beside the names of the games under the aiming rules, in cyan, and under the
// rows what it means; neither on a table of classic games alone.
TEST_F(RecordsConReglas, LaMarcaSeDibujaJuntoAlNombre)
{
    BITMAP *tabla = create_bitmap_ex(8, 640, 480);
    ASSERT_NE(tabla, nullptr);
    const int cian = makecol8(0, 255, 255);
    // Cyan pixels in the strip left of row j's name (the rows 16 pixels apart at the
    // table's scale).
    const int k = aumento_records(tabla->w, tabla->h);
    auto fila = [&](int j) { return tabla->h / 2 + k * (16 * j - 64); };
    auto cian_en_fila = [&](int j) {
        int n = 0;
        for (int y = fila(j); y < fila(j) + 8 * k; y++)
            for (int x = tabla->w / 2 - 62 * k; x < tabla->w / 2 - 50 * k; x++)
                n += getpixel(tabla, x, y) == cian;
        return n;
    };
    auto cian_bajo_las_filas = [&] {
        int n = 0;
        for (int y = fila(NUM_RECORDS); y < (55 * tabla->h) / 64; y++)
            for (int x = 0; x < tabla->w; x++)
                n += getpixel(tabla, x, y) == cian;
        return n;
    };
    dibuja_tabla_records(tabla, -1);
    for (int j = 0; j < NUM_RECORDS; j++)
        EXPECT_EQ(cian_en_fila(j), 0) << j;
    EXPECT_EQ(cian_bajo_las_filas(), 0);

    records_con_efecto[0] = records_con_efecto[5] = true;
    dibuja_tabla_records(tabla, 3);
    for (int j = 0; j < NUM_RECORDS; j++)
        EXPECT_EQ(cian_en_fila(j) > 4, j == 0 || j == 5) << j;
    EXPECT_GT(cian_bajo_las_filas(), 4) << "no legend for the mark";

    // The row whose name is being typed keeps its whole mark beside the name box.
    records_con_efecto[3] = true;
    dibuja_tabla_records(tabla, 3);
    EXPECT_EQ(cian_en_fila(3), cian_en_fila(0)) << "the name box covers the mark";
    destroy_bitmap(tabla);
}

} // namespace
