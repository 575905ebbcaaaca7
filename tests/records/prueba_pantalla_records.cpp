// prueba_pantalla_records.cpp -- records screen steps in memory bitmaps: insertion, name keys, drawing.
#include "soporte.h"

#include "records/records.h"

#include <allegro.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the steps of the records screen one at a time, with made-up key codes and memory bitmaps
// instead of a keyboard and a display. inserta_record returns the slot won, or -1, and that slot
// is then handed to procesa_tecla_nombre and to the drawing functions. All of them work on the
// globals records_puntos, records_nombres and nombre_nuevo, which the fixture sets before each
// test. The drawing tests look at single pixels or small rectangles, at places worked out for a
// 320 by 200 bitmap.
constexpr int32_t TABLA_INICIAL[NUM_RECORDS] = {666, 512, 440, 256, 192, 128, 64, 24};

class PantallaRecords : public PruebaQuimbelo {
protected:
    void SetUp() override
    {
        PruebaQuimbelo::SetUp();
        pon_tabla(TABLA_INICIAL);
        nombre_nuevo[0] = '\0';
        // The cursor's blinking follows this counter, so it starts from a known value.
        retrace_count = 0;
    }
    void TearDown() override
    {
        // The bitmaps go before the base part is taken down, the reverse of the order in SetUp.
        for (BITMAP *b : bitmaps_)
            destroy_bitmap(b);
        PruebaQuimbelo::TearDown();
    }
    // Taking the array by reference ties its length to NUM_RECORDS and still lets a test pass a
    // braced list.
    static void pon_tabla(const int32_t (&puntos)[NUM_RECORDS])
    {
        for (int i = 0; i < NUM_RECORDS; i++) {
            records_puntos[i] = puntos[i];
            // The name carries its first slot number, so after an insertion it tells where each
            // row came from.
            snprintf(records_nombres[i], sizeof records_nombres[i], "jugador%d", i);
        }
    }
    // The fixture owns the bitmap and destroys it in TearDown; a test must not do so itself.
    BITMAP *bitmap(int ancho, int alto, int profundidad = 8)
    {
        BITMAP *b = create_bitmap_ex(profundidad, ancho, alto);
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_NE(b, nullptr);
        bitmaps_.push_back(b);
        return b;
    }
    // The layout readkey() uses: scancode in the high byte, character in the low one.
    static int tecla(int scancode, int caracter) { return (scancode << 8) | caracter; }
    // Takes lowercase letters only and counts on the letter scancodes being consecutive: 'c' gives
    // KEY_A + 2.
    static int letra(char c) { return tecla(KEY_A + (c - 'a'), c); }

private:
    std::vector<BITMAP *> bitmaps_;
};

// True when some pixel of the rectangle has the colour.
bool hay_color(BITMAP *b, int x0, int y0, int x1, int y1, int color)
{
    // The right and bottom edges, x1 and y1, are not included.
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (getpixel(b, x, y) == color)
                return true;
    return false;
}

// ---- Insertion ----------------------------------------------------------------------

TEST_F(PantallaRecords, InsertaDebajoDeLosQueNoSupera)
{
    struct caso {
        int32_t puntos;
        int posicion;
    } casos[] = {
        {1000, 0}, {667, 0}, {666, 1}, // an equal score goes below the stored one
        {441, 2},  {440, 3}, {25, 7},  {24, -1}, {0, -1}, {-3, -1},
    };
    for (const caso &c : casos) {
        SCOPED_TRACE(c.puntos);
        // Each case needs the full table again, since the previous insertion moved rows and
        // dropped the last one.
        pon_tabla(TABLA_INICIAL);
        strcpy(nombre_nuevo, "Ultimo");
        ASSERT_EQ(inserta_record(c.puntos), c.posicion);
        // With 441 the slot is 2: slot 3 must then hold the old 440, slot 7 the old 64, and the
        // old 24 is gone.
        for (int i = 0; i < NUM_RECORDS; i++) {
            // Above the won slot nothing moves; below it each record is one place down.
            int origen = (c.posicion < 0 || i < c.posicion) ? i : i - 1;
            if (i == c.posicion) {
                EXPECT_EQ(records_puntos[i], c.puntos);
                EXPECT_STREQ(records_nombres[i], "Ultimo");
            } else {
                EXPECT_EQ(records_puntos[i], TABLA_INICIAL[origen]) << "slot " << i;
                EXPECT_EQ(records_nombres[i], "jugador" + std::to_string(origen)) << "slot " << i;
            }
        }
    }
}

TEST_F(PantallaRecords, UnCeroEntraSiHayPuntosNegativos)
{
    // The new 0 goes below the stored 0, into slot 6; -5 moves down to slot 7 and -10 drops out. A
    // zero is thus refused only when the table's last score is not below it.
    pon_tabla({50, 40, 30, 20, 10, 0, -5, -10});
    EXPECT_EQ(inserta_record(0), 6);
    EXPECT_EQ(records_puntos[5], 0);
    EXPECT_EQ(records_puntos[6], 0);
    EXPECT_EQ(records_puntos[7], -5);
    EXPECT_STREQ(records_nombres[6], ""); // first record of the run: no name yet
}

// ---- Name entry ---------------------------------------------------------------------------

TEST_F(PantallaRecords, PrimerNombreDeLaPartida)
{
    records_nombres[2][0] = '\0'; // inserted with the still empty nombre_nuevo
    // The steps form one sequence: nombre is the text after the key, and the next key starts from
    // it. The character comes from the low byte, whatever the scancode, but Enter is told by its
    // scancode: KEY_ENTER_PAD with the same 13 does not finish.
    struct paso {
        int tecla;
        int fin;
        const char *nombre;
    } pasos[] = {
        {tecla(KEY_ENTER, 13), 0, ""},    // nothing to accept yet
        {tecla(KEY_ESC, 27), 0, ""},      // no earlier name to go back to
        {tecla(KEY_BACKSPACE, 8), 0, ""}, // nothing to remove
        {letra('a'), 0, "a"},
        {tecla(KEY_SPACE, ' '), 0, "a "},
        {tecla(KEY_1, '~'), 0, "a ~"},
        {tecla(KEY_A, 1), 0, "a ~"},     // control character
        {tecla(KEY_DEL, 127), 0, "a ~"}, // DEL is not printable
        {tecla(0, 0xE9), 0, "a ~"},      // beyond ASCII
        {tecla(KEY_ENTER_PAD, 13), 0, "a ~"},
        {tecla(KEY_BACKSPACE, 8), 0, "a "},
        {letra('z'), 0, "a z"},
        {tecla(KEY_ESC, 27), 0, "a z"},
        {tecla(KEY_ENTER, 13), 1, "a z"},
    };
    for (const paso &p : pasos) {
        SCOPED_TRACE(p.tecla);
        // A mismatch ends the test here, as the later steps would all start from the wrong text.
        ASSERT_EQ(procesa_tecla_nombre(p.tecla, 2), p.fin);
        ASSERT_STREQ(nombre_nuevo, p.nombre);
    }
    EXPECT_STREQ(records_nombres[2], "a z");
}

TEST_F(PantallaRecords, NombreDeVeinticuatroLetrasComoMucho)
{
    // Sends 27 letters, a to z and then a again; the last three find the name full and are
    // ignored.
    for (int i = 0; i < LONG_NOMBRE + 3; i++)
        procesa_tecla_nombre(letra('a' + i % 26), 0);
    EXPECT_STREQ(nombre_nuevo, "abcdefghijklmnopqrstuvwx");
    EXPECT_EQ(procesa_tecla_nombre(tecla(KEY_ENTER, 13), 0), 1);
    EXPECT_STREQ(records_nombres[0], "abcdefghijklmnopqrstuvwx");
}

TEST_F(PantallaRecords, SegundoRecordOfreceElNombreAnteriorYEscLoConserva)
{
    // A name left from an earlier record of the same run; 300 falls between 440 and 256, so it
    // takes slot 3.
    strcpy(nombre_nuevo, "Ana");
    ASSERT_EQ(inserta_record(300), 3);
    EXPECT_STREQ(records_nombres[3], "Ana");
    procesa_tecla_nombre(tecla(KEY_BACKSPACE, 8), 3);
    procesa_tecla_nombre(letra('x'), 3);
    ASSERT_STREQ(nombre_nuevo, "Anx");
    // ESC drops the edits, in the record and in the name offered next time.
    EXPECT_EQ(procesa_tecla_nombre(tecla(KEY_ESC, 27), 3), 1);
    // ESC finished the entry this time because there was an earlier name to return to; in a first
    // entry it returns 0.
    EXPECT_STREQ(records_nombres[3], "Ana");
    EXPECT_STREQ(nombre_nuevo, "Ana");
}

// ---- Drawing --------------------------------------------------------------------------------

TEST_F(PantallaRecords, TablaDeOchoBits)
{
    const int W = 320, H = 200;
    BITMAP *tabla = bitmap(W, H);
    strcpy(nombre_nuevo, "Nuevo");
    int posicion = inserta_record(300);
    ASSERT_EQ(posicion, 3);
    dibuja_tabla_records(tabla, posicion);

    // makecol() builds colours for the current colour depth, so these comparisons need it to match
    // the 8-bit bitmap.
    int fondo = makecol(0, 128, 0), negro = makecol(0, 0, 0);
    int rojo = makecol(255, 0, 0), blanco = makecol(255, 255, 255);
    // Row 165 is free of text: the last record starts at 148 and the lower title at 171.
    EXPECT_EQ(getpixel(tabla, 0, 165), fondo);
    EXPECT_EQ(getpixel(tabla, W - 1, H / 2), fondo);

    // Both titles, each with its shadow 4 pixels right and down.
    for (int y0 : {H / 64, (55 * H) / 64}) {
        // For H = 200 the titles start at rows 3 and 171, with the fractions cut by integer
        // division.
        SCOPED_TRACE(y0);
        EXPECT_TRUE(hay_color(tabla, W / 64, y0, W / 64 + (31 * W) / 32, y0 + H / 8,
                              makecol(0, 64, 0)));
        EXPECT_TRUE(hay_color(tabla, W / 64 + 4, y0 + 4, W - 1, y0 + 4 + H / 8, negro));
    }

    // Rows: the won one red, the others white, every one over a black shadow.
    for (int j = 0; j < NUM_RECORDS; j++) {
        SCOPED_TRACE(j);
        // Rows are 16 pixels apart, from 36 for slot 0 to 148 for slot 7; the won slot 3 is at 84.
        int y = H / 2 + 16 * j - 64;
        int color = j == posicion ? rojo : blanco;
        int otro = j == posicion ? blanco : rojo;
        // The strip from x = 16 to 103 stops just left of the name box, whose white text would
        // otherwise count against the red row.
        EXPECT_TRUE(hay_color(tabla, W / 2 - 144, y, W / 2 - 56, y + 8, color));
        EXPECT_FALSE(hay_color(tabla, W / 2 - 144, y, W / 2 - 56, y + 8, otro));
        // Two more lines are searched here, to take in the shadow below the text.
        EXPECT_TRUE(hay_color(tabla, W / 2 - 144, y, W / 2 - 56, y + 10, negro));
    }

    // The name box covers the won row's name, its text where the name would be.
    int caja_x = W / 2 - 56, caja_y = 16 * posicion + H / 2 - 68;
    // For slot 3 the box starts at (104, 80), four lines above its row, and measures 208 by 16.
    // Its top left corner is light; the top right and bottom left ones belong to the dark edges.
    EXPECT_EQ(getpixel(tabla, caja_x, caja_y), makecol(0, 96, 0));
    EXPECT_EQ(getpixel(tabla, caja_x + 207, caja_y), makecol(0, 32, 0));
    EXPECT_EQ(getpixel(tabla, caja_x, caja_y + 15), makecol(0, 32, 0));
    // Five letters of 8 pixels, "Nuevo", starting 8 pixels inside the box.
    EXPECT_TRUE(hay_color(tabla, caja_x + 8, caja_y + 4, caja_x + 48, caja_y + 12, blanco));
    EXPECT_EQ(getpixel(tabla, caja_x + 207, caja_y + 16), fondo);
}

TEST_F(PantallaRecords, SinPuestoNoHayFilaRojaNiCaja)
{
    const int W = 320, H = 200;
    BITMAP *tabla = bitmap(W, H);
    ASSERT_EQ(inserta_record(10), -1);
    dibuja_tabla_records(tabla, -1);
    EXPECT_FALSE(hay_color(tabla, 0, 0, W, H, makecol(255, 0, 0)));
    // The light edge colour is drawn only with the box, so its absence shows that there is none.
    EXPECT_FALSE(hay_color(tabla, 0, 0, W, H, makecol(0, 96, 0)));
}

TEST_F(PantallaRecords, FondoDegradadoEnColorVerdadero)
{
    const int W = 320, H = 200;
    BITMAP *tabla = bitmap(W, H, 32);
    dibuja_tabla_records(tabla, -1);
    // Row 165 lies between the last record row and the lower title.
    EXPECT_EQ(getpixel(tabla, W / 2 - 1, 165), makecol32(0, 0, 0));
    EXPECT_EQ(getpixel(tabla, W / 2, 165), makecol32(0, 0, 0));
    // Green grows with the distance from the two middle columns: 80 columns out it is 255 * 80 /
    // 160, cut to 127, and at either edge, 159 out, 253.
    EXPECT_EQ(getpixel(tabla, W / 2 + 80, 165), makecol32(0, 127, 0));
    EXPECT_EQ(getpixel(tabla, 0, 165), makecol32(0, (255 * 159) / 160, 0));
    EXPECT_EQ(getpixel(tabla, W - 1, 165), makecol32(0, (255 * 159) / 160, 0));
}

TEST_F(PantallaRecords, CursorParpadeaBajoLaSiguienteLetra)
{
    const int W = 320, H = 200;
    BITMAP *pantalla = bitmap(W, H);
    int caja_x = W / 2 - 56, caja_y = H / 2 - 68; // slot 0
    int negro = makecol(0, 0, 0);
    for (const char *nombre : {"", "AB", "abcdefghijklmnopqrstuvwx"}) {
        SCOPED_TRACE(nombre);
        strcpy(nombre_nuevo, nombre);
        // The cursor sits one 8-pixel cell after the last letter. With 24 letters x is 304, and
        // its cell ends at 311, the last column of the box.
        int x = caja_x + 8 + 8 * static_cast<int>(strlen(nombre));
        retrace_count = 8;
        _dibuja_caja_nombre(pantalla, 0, W, H);
        EXPECT_EQ(getpixel(pantalla, x, caja_y + 12), negro);
        EXPECT_EQ(getpixel(pantalla, x + 7, caja_y + 14), negro);
        retrace_count = 16; // bit 8 clear: off
        // Drawn over the same bitmap without clearing it, so the box itself has to wipe out the
        // cursor of the previous drawing.
        _dibuja_caja_nombre(pantalla, 0, W, H);
        EXPECT_FALSE(hay_color(pantalla, x, caja_y + 13, x + 8, caja_y + 15, negro));
    }
}

TEST_F(PantallaRecords, PunteroNuloNoDibuja)
{
    // Both calls must return after queuing one message each, in this order.
    dibuja_tabla_records(nullptr, 0);
    dibuja_caja_nombre(nullptr, 0);
    // The queue stores each text behind a newline.
    EXPECT_EQ(mensajes_cola(), (std::vector<std::string>{"\ndibuja_tabla_records: puntero nulo",
                                                          "\ndibuja_caja_nombre: puntero nulo"}));
}

} // namespace
