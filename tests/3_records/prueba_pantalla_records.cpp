// prueba_pantalla_records.cpp -- records screen steps in memory bitmaps: insertion, name keys,
// drawing.
#include "soporte.h"

#include "records.h"

#include <allegro.h>

#include <cstring>
#include <string>
#include <vector>

namespace {


class PantallaRecords : public PruebaQuimbelo {
protected:
    void SetUp() override
    {
        PruebaQuimbelo::SetUp();
        pon_tabla(TABLA_INICIAL);
        nombre_nuevo[0] = '\0';
        nombre_seleccionado = false;
        retrace_count = 0;
    }
    void TearDown() override
    {
        for (BITMAP *b : bitmaps_)
            destroy_bitmap(b);
        PruebaQuimbelo::TearDown();
    }
    static void pon_tabla(const int32_t (&puntos)[NUM_RECORDS])
    {
        for (int i = 0; i < NUM_RECORDS; i++) {
            records_puntos[i] = puntos[i];
            snprintf(records_nombres[i], sizeof records_nombres[i], "jugador%d", i);
        }
    }
    BITMAP *bitmap(int ancho, int alto, int profundidad = 8)
    {
        BITMAP *b = create_bitmap_ex(profundidad, ancho, alto);
        EXPECT_NE(b, nullptr);
        bitmaps_.push_back(b);
        return b;
    }
    // A key as ureadkey gives it: the Unicode value and the scancode.
    struct tecla {
        int caracter, codigo;
    };
    static tecla letra(int c) { return {c, c >= 'a' && c <= 'z' ? KEY_A + (c - 'a') : 0}; }
    static int pulsa(tecla t, int posicion)
    {
        return procesa_tecla_nombre(t.caracter, t.codigo, posicion);
    }
    static constexpr tecla ENTER{13, KEY_ENTER}, ESC{27, KEY_ESC}, BORRA{8, KEY_BACKSPACE},
        ESPACIO{' ', KEY_SPACE};

private:
    std::vector<BITMAP *> bitmaps_;
};

// True when some pixel of the rectangle has the colour.
bool hay_color(BITMAP *b, int x0, int y0, int x1, int y1, int color)
{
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
        pon_tabla(TABLA_INICIAL);
        strcpy(nombre_nuevo, "Ultimo");
        ASSERT_EQ(inserta_record(c.puntos), c.posicion);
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
    struct paso {
        tecla t;
        int fin;
        const char *nombre;
    } pasos[] = {
        {ENTER, 0, ""},   // nothing to accept yet
        {ESC, 0, ""},     // no earlier name to go back to
        {BORRA, 0, ""},   // nothing to remove
        {ESPACIO, 0, ""}, // a name never starts with a space
        {letra('a'), 0, "a"},
        {ESPACIO, 0, "a "},
        {{'~', KEY_TILDE}, 0, "a ~"},
        {{1, KEY_A}, 0, "a ~"},            // control character
        {{127, KEY_DEL}, 0, "a ~"},        // DEL is not printable
        {{0x80, 0}, 0, "a ~"},             // C1 control
        {{0xA0, 0}, 0, "a ~"},             // no-break space
        {letra(0xE9), 0, "a ~\xC3\xA9"},   // é, two bytes in UTF-8
        {letra(0x100), 0, "a ~\xC3\xA9"},  // beyond Latin-1
        {letra(0x20AC), 0, "a ~\xC3\xA9"}, // €
        {{13, KEY_ENTER_PAD}, 0, "a ~\xC3\xA9"},
        {BORRA, 0, "a ~"}, // the whole é
        {letra(0xF1), 0, "a ~\xC3\xB1"},
        {ESC, 0, "a ~\xC3\xB1"},
        {ESPACIO, 0, "a ~\xC3\xB1 "},
        {ESPACIO, 0, "a ~\xC3\xB1  "},
        {ENTER, FIN_NOMBRE_ACEPTADO,
         "a ~\xC3\xB1"}, // as the box shows it, without its trailing spaces
    };
    for (const paso &p : pasos) {
        SCOPED_TRACE(p.nombre);
        ASSERT_EQ(pulsa(p.t, 2), p.fin);
        ASSERT_STREQ(nombre_nuevo, p.nombre);
    }
    EXPECT_STREQ(records_nombres[2], "a ~\xC3\xB1");
}

// Every Latin-1 letter and sign from 0xA1 on is taken and drawn by the font.
TEST_F(PantallaRecords, LetrasLatin1SeAceptanYSeDibujan)
{
    for (int c = 0xA1; c <= 0xFF; c++) {
        SCOPED_TRACE(c);
        nombre_nuevo[0] = '\0';
        pulsa(letra(c), 0);
        ASSERT_EQ(ustrlen(nombre_nuevo), 1);
        EXPECT_EQ(ugetc(nombre_nuevo), c);
        EXPECT_EQ(strlen(nombre_nuevo), 2u);
        BITMAP *b = bitmap(8, 8);
        clear_to_color(b, 0);
        textout_ex(b, font, nombre_nuevo, 0, 0, 255, -1);
        EXPECT_TRUE(hay_color(b, 0, 0, 8, 8, 255));
    }
}

TEST_F(PantallaRecords, NombreDeVeinticuatroLetrasComoMucho)
{
    for (int i = 0; i < LONG_NOMBRE + 3; i++)
        pulsa(letra('a' + i % 26), 0);
    EXPECT_STREQ(nombre_nuevo, "abcdefghijklmnopqrstuvwx");
    EXPECT_EQ(pulsa(ENTER, 0), 1);
    EXPECT_STREQ(records_nombres[0], "abcdefghijklmnopqrstuvwx");

    // Characters, not bytes: 24 two-byte letters fill the name.
    nombre_nuevo[0] = '\0';
    std::string enies;
    for (int i = 0; i < LONG_NOMBRE; i++)
        enies += "\xC3\x91";
    for (int i = 0; i < LONG_NOMBRE + 3; i++)
        pulsa(letra(0xD1), 1);
    EXPECT_EQ(std::string(nombre_nuevo), enies);
    EXPECT_EQ(pulsa(ENTER, 1), 1);
    EXPECT_EQ(std::string(records_nombres[1]), enies);
}

TEST_F(PantallaRecords, SegundoRecordOfreceElNombreAnteriorYEscLoConserva)
{
    strcpy(nombre_nuevo, "Ana");
    ASSERT_EQ(inserta_record(300), 3);
    EXPECT_STREQ(records_nombres[3], "Ana");
    pulsa(letra('x'), 3);
    pulsa(letra('y'), 3);
    ASSERT_STREQ(nombre_nuevo, "xy");
    // ESC drops the edits, in the record and in the name offered next time.
    EXPECT_EQ(pulsa(ESC, 3), FIN_NOMBRE_DESHECHO);
    EXPECT_STREQ(records_nombres[3], "Ana");
    EXPECT_STREQ(nombre_nuevo, "Ana");
}

// The name offered comes selected: the first letter or BACKSPACE replaces the whole of it,
// ENTER keeps it, and after the first edit the keys work on the letters again.
TEST_F(PantallaRecords, ElNombreOfrecidoSeleccionadoLoReemplazaLaPrimeraLetra)
{
    struct caso {
        const char *nombre;
        std::vector<tecla> teclas;
        int fin; // of the last key
        const char *queda;
    } casos[] = {
        {"ENTER lo conserva", {ENTER}, FIN_NOMBRE_ACEPTADO, "Ana"},
        {"una letra lo reemplaza", {letra('b'), ENTER}, FIN_NOMBRE_ACEPTADO, "b"},
        {"luego se escribe detras", {letra('b'), letra('o'), letra('b')}, FIN_NOMBRE_NO, "bob"},
        {"una letra Latin-1", {letra(0xD1)}, FIN_NOMBRE_NO, "\xC3\x91"},
        {"BACKSPACE lo borra entero", {BORRA}, FIN_NOMBRE_NO, ""},
        {"y luego una letra", {BORRA, BORRA, letra('z')}, FIN_NOMBRE_NO, "z"},
        {"tras una letra BACKSPACE borra una", {letra('b'), letra('o'), BORRA}, FIN_NOMBRE_NO, "b"},
        {"un espacio no empieza un nombre", {ESPACIO}, FIN_NOMBRE_NO, ""},
        {"ESC no es una edicion", {ESC}, FIN_NOMBRE_DESHECHO, "Ana"},
    };
    for (const caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        pon_tabla(TABLA_INICIAL);
        strcpy(nombre_nuevo, "Ana");
        ASSERT_EQ(inserta_record(300), 3);
        EXPECT_TRUE(nombre_seleccionado);
        int fin = -1;
        for (const tecla &t : c.teclas)
            fin = pulsa(t, 3);
        EXPECT_EQ(fin, c.fin);
        EXPECT_STREQ(nombre_nuevo, c.queda);
    }
    // The first record of a run has nothing to select.
    pon_tabla(TABLA_INICIAL);
    nombre_nuevo[0] = '\0';
    ASSERT_EQ(inserta_record(300), 3);
    EXPECT_FALSE(nombre_seleccionado);
}

// The rows grow with the screen as the playfield does: 16 pixels apart at its scale, so
// that from 800 x 600 up every row's letters stand at least 16 pixels tall.
TEST_F(PantallaRecords, AltoDeFilaSegunElTamanioDeLaPantalla)
{
    struct caso {
        int ancho, alto, fila;
    } casos[] = {
        {300, 200, 16},   {320, 200, 16},   {320, 240, 16},  {640, 400, 32},
        {640, 480, 32},   {800, 600, 32},   {1024, 768, 48}, {1280, 720, 48},
        {1366, 768, 48},  {1280, 1024, 64}, {1600, 900, 64}, {1920, 1080, 80},
        {1920, 1200, 96}, {600, 1200, 32},  {4000, 400, 32},
    };
    for (const caso &c : casos) {
        SCOPED_TRACE(std::to_string(c.ancho) + "x" + std::to_string(c.alto));
        EXPECT_EQ(alto_fila_records(c.ancho, c.alto), c.fila);
    }

    // At 800 x 600 each row's letters are twice the font's size, 32 pixels apart: the name
    // "jugador7" (a g and a j reach the font's last line) covers 16 rows of pixels, the
    // won row's box (its letters also twice their size) sits over its name.
    const int W = 800, H = 600, k = 2;
    BITMAP *tabla = bitmap(W, H);
    strcpy(nombre_nuevo, "Nuevo");
    ASSERT_EQ(inserta_record(300), 3);
    dibuja_tabla_records(tabla, 3);
    const int blanco = makecol(255, 255, 255);
    for (int j : {0, 7}) {
        SCOPED_TRACE(j);
        const int y = H / 2 + k * (16 * j - 64);
        int primera = -1, ultima = -1;
        for (int yy = y - 8; yy < y + 24; yy++)
            if (hay_color(tabla, W / 2 - 48 * k, yy, W / 2 + 100 * k, yy + 1, blanco)) {
                primera = primera < 0 ? yy : primera;
                ultima = yy;
            }
        EXPECT_EQ(primera, y);
        EXPECT_EQ(ultima - primera + 1, 8 * k);
    }
    const int caja_x = W / 2 - 56 * k, caja_y = H / 2 + k * (16 * 3 - 68);
    EXPECT_EQ(getpixel(tabla, caja_x, caja_y), makecol(0, 96, 0));
    EXPECT_EQ(getpixel(tabla, caja_x + 208 * k - 1, caja_y), makecol(0, 32, 0));
    EXPECT_EQ(getpixel(tabla, caja_x + 208 * k, caja_y), makecol(0, 128, 0));
    EXPECT_TRUE(hay_color(tabla, caja_x + 8 * k, caja_y + 4 * k, caja_x + 48 * k,
                          caja_y + 12 * k, blanco));
    // The selected name offered stands on its band.
    EXPECT_TRUE(hay_color(tabla, caja_x + 8 * k, caja_y + 4 * k, caja_x + 48 * k,
                          caja_y + 12 * k, makecol(0, 64, 192)));
}

// Once named, the new row stands on a yellow band across the table, in red; no box, no
// help line, the other rows as before.
TEST_F(PantallaRecords, LaFilaRecienNombradaSobreSuBanda)
{
    const int W = 320, H = 200;
    BITMAP *tabla = bitmap(W, H);
    dibuja_tabla_records(tabla, -1, -1, 2);
    const int amarillo = makecol(255, 255, 0), rojo = makecol(255, 0, 0);
    for (int j = 0; j < NUM_RECORDS; j++) {
        SCOPED_TRACE(j);
        const int y = H / 2 + 16 * j - 64;
        EXPECT_EQ(hay_color(tabla, W / 2 - 150, y, W / 2 + 150, y + 8, amarillo), j == 2);
        EXPECT_EQ(hay_color(tabla, W / 2 - 144, y, W / 2 + 100, y + 8, rojo), j == 2);
    }
    EXPECT_FALSE(hay_color(tabla, 0, 0, W, H, makecol(0, 96, 0)));
    EXPECT_FALSE(hay_color(tabla, 0, 158, W, 171, makecol(255, 255, 255)));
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

    int fondo = makecol(0, 128, 0), negro = makecol(0, 0, 0);
    int rojo = makecol(255, 0, 0), blanco = makecol(255, 255, 255);
    EXPECT_EQ(getpixel(tabla, 0, 165), fondo);
    EXPECT_EQ(getpixel(tabla, W - 1, H / 2), fondo);

    // Both titles, each with its shadow 4 pixels right and down.
    for (int y0 : {H / 64, (55 * H) / 64}) {
        SCOPED_TRACE(y0);
        EXPECT_TRUE(hay_color(tabla, W / 64, y0, W / 64 + (31 * W) / 32, y0 + H / 8,
                              makecol(0, 64, 0)));
        EXPECT_TRUE(hay_color(tabla, W / 64 + 4, y0 + 4, W - 1, y0 + 4 + H / 8, negro));
    }

    // Rows: the won one red, the others white, every one over a black shadow.
    for (int j = 0; j < NUM_RECORDS; j++) {
        SCOPED_TRACE(j);
        int y = H / 2 + 16 * j - 64;
        int color = j == posicion ? rojo : blanco;
        int otro = j == posicion ? blanco : rojo;
        EXPECT_TRUE(hay_color(tabla, W / 2 - 144, y, W / 2 - 56, y + 8, color));
        EXPECT_FALSE(hay_color(tabla, W / 2 - 144, y, W / 2 - 56, y + 8, otro));
        EXPECT_TRUE(hay_color(tabla, W / 2 - 144, y, W / 2 - 56, y + 10, negro));
    }

    // The name box covers the won row's name, its text where the name would be.
    int caja_x = W / 2 - 56, caja_y = 16 * posicion + H / 2 - 68;
    EXPECT_EQ(getpixel(tabla, caja_x, caja_y), makecol(0, 96, 0));
    EXPECT_EQ(getpixel(tabla, caja_x + 207, caja_y), makecol(0, 32, 0));
    EXPECT_EQ(getpixel(tabla, caja_x, caja_y + 15), makecol(0, 32, 0));
    EXPECT_TRUE(hay_color(tabla, caja_x + 8, caja_y + 4, caja_x + 48, caja_y + 12, blanco));
    EXPECT_EQ(getpixel(tabla, caja_x + 207, caja_y + 16), fondo);

    // The help line, centred between the last row and the lower title.
    BITMAP *ayuda = bitmap(W, 8);
    clear_to_color(ayuda, 0);
    const char *texto = "Escribe tu nombre y pulsa ENTER";
    textout_ex(ayuda, font, texto, 0, 0, blanco, -1);
    int x0 = (W - text_length(font, texto)) / 2, y0 = 160;
    int letra_pixeles = 0, distintos = 0;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < text_length(font, texto); x++)
            if (getpixel(ayuda, x, y) == blanco) {
                letra_pixeles++;
                distintos += getpixel(tabla, x0 + x, y0 + y) != blanco;
            }
    EXPECT_GT(letra_pixeles, 100);
    EXPECT_EQ(distintos, 0);
}

TEST_F(PantallaRecords, SinPuestoNoHayFilaRojaNiCaja)
{
    const int W = 320, H = 200;
    BITMAP *tabla = bitmap(W, H);
    ASSERT_EQ(inserta_record(10), -1);
    dibuja_tabla_records(tabla, -1);
    EXPECT_FALSE(hay_color(tabla, 0, 0, W, H, makecol(255, 0, 0)));
    EXPECT_FALSE(hay_color(tabla, 0, 0, W, H, makecol(0, 96, 0)));
    EXPECT_FALSE(hay_color(tabla, 0, 158, W, 171, makecol(255, 255, 255))); // no help line
}

TEST_F(PantallaRecords, FondoDegradadoEnColorVerdadero)
{
    const int W = 320, H = 200;
    BITMAP *tabla = bitmap(W, H, 32);
    dibuja_tabla_records(tabla, -1);
    // Row 165 lies between the last record row and the lower title: black in the middle,
    // green only, growing brighter toward both edges alike, nearly full green there.
    const int y = 165;
    EXPECT_EQ(getpixel(tabla, W / 2 - 1, y), makecol32(0, 0, 0));
    EXPECT_EQ(getpixel(tabla, W / 2, y), makecol32(0, 0, 0));
    int anterior = -1;
    for (int i = 0; i < W / 2; i++) {
        int derecha = getpixel(tabla, W / 2 + i, y), izquierda = getpixel(tabla, W / 2 - 1 - i, y);
        ASSERT_EQ(izquierda, derecha) << i;
        ASSERT_EQ(getr32(derecha), 0) << i;
        ASSERT_EQ(getb32(derecha), 0) << i;
        ASSERT_GE(getg32(derecha), anterior) << i;
        anterior = getg32(derecha);
    }
    EXPECT_GE(anterior, 250);
    EXPECT_NEAR(getg32(getpixel(tabla, W / 2 + W / 4, y)), 128, 2) << "halfway, half green";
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
        int x = caja_x + 8 + 8 * static_cast<int>(strlen(nombre));
        // Over two seconds of the 70 Hz retrace count: lit about half the time, a few
        // times a second, always under the next letter and nowhere else.
        int encendido = 0, cambios = 0;
        bool antes = false;
        for (int r = 0; r < 140; r++) {
            retrace_count = r;
            _dibuja_caja_nombre(pantalla, 0, W, H);
            bool lit = getpixel(pantalla, x, caja_y + 12) == negro;
            if (lit) {
                EXPECT_EQ(getpixel(pantalla, x + 7, caja_y + 14), negro) << r;
                EXPECT_FALSE(
                    hay_color(pantalla, x + 8, caja_y + 12, caja_x + 200, caja_y + 15, negro))
                    << r;
            } else {
                EXPECT_FALSE(hay_color(pantalla, x, caja_y + 12, x + 8, caja_y + 15, negro)) << r;
            }
            encendido += lit;
            cambios += r > 0 && lit != antes;
            antes = lit;
        }
        EXPECT_NEAR(encendido, 70, 15);
        EXPECT_GE(cambios, 4);
        EXPECT_LE(cambios, 40);
    }
}

TEST_F(PantallaRecords, PunteroNuloNoDibuja)
{
    dibuja_tabla_records(nullptr, 0);
    dibuja_caja_nombre(nullptr, 0);
    // The queue stores each text behind a newline.
    EXPECT_EQ(mensajes_cola(), (std::vector<std::string>{"\ndibuja_tabla_records: puntero nulo",
                                                          "\ndibuja_caja_nombre: puntero nulo"}));
}

} // namespace
