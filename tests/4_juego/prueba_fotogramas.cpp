// prueba_fotogramas.cpp -- whole frames of play, drawn the game's way and one zone at a time
// (every zone repainted and copied on its own, the scoreboard redrawn in every frame):
// the same pixels after every frame, in every layout.
#include "soporte.h"

#include "diagnostico.h"
#include "pantalla.h"
#include "juego_interno.h"

#include <allegro.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// ---- Frames one zone at a time ----------------------------------------------------------------

void repinta_zona_a_zona(datos_juego *d)
{
    for (zona_borrado *z = lista_repintado->siguiente; z; z = z->siguiente) {
        int col0 = z->x / LADO_CELDA, fila0 = z->y / LADO_CELDA;
        int col1 = (z->x + z->ancho) / LADO_CELDA + 1, fila1 = (z->y + z->alto) / LADO_CELDA + 1;
        col0 = std::max(col0, 0), fila0 = std::max(fila0, 0);
        col1 = std::min(col1, MAPA_ANCHO), fila1 = std::min(fila1, MAPA_ALTO);
        // Cell by cell: no run of empty cells painted at once.
        for (int j = fila0; j < fila1; j++)
            for (int i = col0; i < col1; i++)
                dibuja_ladrillos(d, i, j, i + 1, j + 1);
        marca_zona_borrado(lista_volcado, LADO_CELDA * col0, LADO_CELDA * fila0,
                           LADO_CELDA * (col1 - col0), LADO_CELDA * (fila1 - fila0));
    }
    limpia_lista_borrado(lista_repintado);
}

void vuelca_zona_a_zona(BITMAP *destino, datos_juego *d)
{
    const int ancho = d->buffer->w, alto = d->buffer->h;
    for (zona_borrado *z = lista_volcado->siguiente; z; z = z->siguiente) {
        int x = std::max(z->x, 0), y = std::max(z->y, 0);
        if (x >= ancho || y >= alto)
            continue;
        int w = std::min(z->ancho, ancho - x), h = std::min(z->alto, alto - y);
        if (w > 0 && h > 0)
            stretch_blit(d->buffer, destino, x, y, w, h, escala * x + origen_x,
                         escala * y + origen_y, escala * w, escala * h);
    }
    limpia_lista_borrado(lista_volcado);
}

void marcador_entero(BITMAP *destino, datos_juego *d)
{
    const int a = SCREEN_H / 20, m = ancho_marcador;
    const int color = makecol(0, 128, 255), fondo = makecol(192, 192, 192);
    escribe_texto(destino, font, SCREEN_W - m, a, m, a, color, fondo, "Puntos:");
    escribe_texto(destino, font, SCREEN_W - m / 2, 2 * a, m / 2, a, color, fondo, "%05d",
                  static_cast<int>(d->puntos));
    escribe_texto(destino, font, SCREEN_W - m, 4 * a, m, a, color, fondo, " Vidas:");
    escribe_texto(destino, font, SCREEN_W - m / 8, 5 * a, m / 8, a, color, fondo, "%d",
                  static_cast<int>(d->vidas));
    const int cifras = d->nivel < 10 ? 1 : d->nivel < 100 ? 2 : 3;
    escribe_texto(destino, font, SCREEN_W - m, 7 * a, m, a, color, fondo, " Nivel:");
    escribe_texto(destino, font, SCREEN_W - cifras * (m / 8), 8 * a, cifras * (m / 8), a, color,
                  fondo, "%d", static_cast<int>(d->nivel));
}

// ---- Two games side by side ---------------------------------------------------------------------

// One game: its record, its screen and its own pair of erase lists.
struct partida {
    datos_juego *datos = nullptr;
    BITMAP *pantalla = nullptr;
    lista_borrado *repintado = nullptr, *volcado = nullptr;
};

void activa(partida &p)
{
    lista_repintado = p.repintado;
    lista_volcado = p.volcado;
    screen = p.pantalla;
}

void guarda_listas(partida &p)
{
    p.repintado = lista_repintado;
    p.volcado = lista_volcado;
}

// The first pixel where two bitmaps differ, "" when none.
std::string diferencia(BITMAP *a, BITMAP *b)
{
    for (int y = 0; y < a->h; y++)
        if (memcmp(a->line[y], b->line[y], a->w) != 0)
            for (int x = 0; x < a->w; x++)
                if (a->line[y][x] != b->line[y][x])
                    return std::to_string(x) + "," + std::to_string(y) + ": " +
                           std::to_string(a->line[y][x]) + " / " + std::to_string(b->line[y][x]);
    return "";
}

class PruebaFotogramas : public PruebaQuimbelo {
protected:
    void TearDown() override
    {
        libera();
        PruebaQuimbelo::TearDown();
    }

    void libera()
    {
        for (partida *p : {&juego, &referencia}) {
            activa(*p);
            finaliza_motor_grafico();
            destruye_datos_juego(p->datos);
            if (p->pantalla)
                destroy_bitmap(p->pantalla);
            *p = {};
        }
        screen = nullptr;
        gfx_driver = nullptr;
        escala = origen_x = origen_y = ancho_marcador = 0;
    }

    // Both games on a screen of that size, with the layout the game computes for it. A
    // driver without routines stands in, so that SCREEN_W, SCREEN_H and vsync() work.
    void prepara(int ancho, int alto)
    {
        driver.w = ancho;
        driver.h = alto;
        gfx_driver = &driver;
        for (partida *p : {&juego, &referencia}) {
            ASSERT_EQ(inicializa_motor_grafico(), 0);
            guarda_listas(*p);
            p->datos = inicializa_datos_juego();
            ASSERT_NE(p->datos, nullptr);
            p->pantalla = create_bitmap(ancho, alto);
            ASSERT_NE(p->pantalla, nullptr);
            // Stale pixels: a frame must not depend on what the screen held before.
            clear_to_color(p->pantalla, 99);
        }
    }

    // The same change to both games, then one frame in each; both screens compared.
    void fotograma(const char *que, const std::function<void(datos_juego *)> &cambia)
    {
        activa(juego);
        cambia(juego.datos);
        dibuja_pantalla(juego.datos);
        activa(referencia);
        cambia(referencia.datos);
        repinta_zona_a_zona(referencia.datos);
        dibujar_pelota(referencia.datos);
        dibujar_raqueta(referencia.datos);
        marcador_entero(screen, referencia.datos);
        vuelca_zona_a_zona(screen, referencia.datos);
        EXPECT_EQ(diferencia(juego.pantalla, referencia.pantalla), "") << que;
        EXPECT_EQ(diferencia(juego.datos->buffer, referencia.datos->buffer), "") << que;
        EXPECT_TRUE(mensajes_cola().empty()) << que;
    }

    GFX_DRIVER driver{};
    partida juego, referencia;
};

void saque(datos_juego *d)
{
    dibuja_marco_pantalla(screen);
    d->pelota_x = itofix(125);
    d->pelota_y = itofix(170);
    d->raqueta_x = itofix(125);
    marca_zona_borrado(lista_repintado, 0, 0, ANCHO_CAMPO, ALTO_CAMPO);
}

void mueve(datos_juego *d, int dx, int dy)
{
    d->pelota_x += itofix(dx);
    d->pelota_y += itofix(dy);
    d->raqueta_x += itofix(dx) / 2 + 0x8000;
}

// A map with one big brick of 1999 cells round a few small ones.
void mapa_grande(datos_juego *d)
{
    clear_to_color(d->ladrillos, 7);
    putpixel(d->ladrillos, 10, 10, 3);
    putpixel(d->ladrillos, 11, 10, 19);
    putpixel(d->ladrillos, 49, 39, 0);
}

} // namespace

// Serve, steady play (into the corners, where zones reach outside the playfield and, on
// narrow screens, over the scoreboard), score and lives changes, a 1997-cell removal, a
// lost ball and a new serve.
TEST_F(PruebaFotogramas, MismosPixelesQueZonaAZonaEnCadaFotograma)
{
    struct tamano { int ancho, alto; } tamanos[] = {
        {640, 480}, {800, 600}, {300, 200}, {1024, 768}, {1280, 1024}};
    for (auto t : tamanos) {
        SCOPED_TRACE(std::to_string(t.ancho) + "x" + std::to_string(t.alto));
        libera();
        prepara(t.ancho, t.alto);
        fotograma("mapa", [](datos_juego *d) {
            mapa_grande(d);
            d->puntos = 120;
            d->vidas = 3;
            d->nivel = 9;
            saque(d);
        });
        for (int i = 0; i < 12; i++)
            fotograma("hacia la derecha", [](datos_juego *d) { mueve(d, 9, -11); });
        fotograma("rincon derecho", [](datos_juego *d) {
            d->pelota_x = itofix(249);
            d->pelota_y = itofix(1);
            d->raqueta_x = itofix(245);
        });
        for (int i = 0; i < 5; i++)
            fotograma("borde derecho", [](datos_juego *d) { mueve(d, 0, 6); });
        fotograma("puntos", [](datos_juego *d) { d->puntos += 7; });
        fotograma("rincon izquierdo", [](datos_juego *d) {
            d->pelota_x = itofix(0);
            d->pelota_y = itofix(0);
            d->raqueta_x = itofix(-3);
        });
        fotograma("eliminacion", [](datos_juego *d) {
            const int antes = d->puntos;
            elimina_ladrillo(d, 30, 30, -1);
            EXPECT_EQ(d->puntos - antes, MAPA_ANCHO * MAPA_ALTO - 3);
        });
        fotograma("tras la eliminacion", [](datos_juego *d) { mueve(d, 3, 4); });
        fotograma("vida perdida", [](datos_juego *d) {
            d->vidas--;
            saque(d);
        });
        fotograma("nivel siguiente", [](datos_juego *d) {
            d->nivel = 10;
            saque(d);
        });
        for (int i = 0; i < 4; i++)
            fotograma("nuevo saque", [](datos_juego *d) { mueve(d, -2, -3); });
        fotograma("puntos y vidas", [](datos_juego *d) {
            d->puntos = 123456;
            d->vidas = 200;
        });
    }
}

// A text is drawn again only when it changes or something drew over it.
TEST_F(PruebaFotogramas, MarcadorSoloSeDibujaSiCambiaOLeTapan)
{
    prepara(640, 480);
    activa(juego);
    datos_juego *d = juego.datos;
    d->puntos = 5;
    d->vidas = 3;
    saque(d);
    dibuja_pantalla(d);
    BITMAP *p = juego.pantalla;
    // Scribbles the screen inside the texts "Puntos:" (506, 24, 134, 24) and the lives
    // (624, 120, 16, 24); true while the scribbles are still there.
    auto garabato = [&](int x, int y) { putpixel(p, x, y, 250); };
    auto sigue = [&](int x, int y) { return getpixel(p, x, y) == 250; };
    garabato(510, 30);
    garabato(630, 130);
    dibuja_pantalla(d);
    EXPECT_TRUE(sigue(510, 30));
    EXPECT_TRUE(sigue(630, 130));
    d->vidas = 2;
    dibuja_pantalla(d);
    EXPECT_TRUE(sigue(510, 30));
    EXPECT_FALSE(sigue(630, 130));
    marcador_tapado(500, 20, 8, 8); // touches "Puntos:" only
    garabato(630, 130);
    dibuja_pantalla(d);
    EXPECT_FALSE(sigue(510, 30));
    EXPECT_TRUE(sigue(630, 130));
    // The level (624, 192, 16, 24), like the lives.
    garabato(630, 200);
    dibuja_pantalla(d);
    EXPECT_TRUE(sigue(630, 200));
    d->nivel = 2;
    dibuja_pantalla(d);
    EXPECT_FALSE(sigue(630, 200));
    EXPECT_TRUE(sigue(630, 130));
    // Another screen, or the grey frame of a serve: all of them again.
    garabato(510, 30);
    dibuja_marco_pantalla(p);
    garabato(630, 130);
    dibuja_pantalla(d);
    EXPECT_FALSE(sigue(630, 130));
    EXPECT_TRUE(mensajes_cola().empty());
}
