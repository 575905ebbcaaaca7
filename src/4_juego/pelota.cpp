// pelota.cpp -- the ball's flight: steps of at most a pixel, the probe ring that finds walls,
// paddle and bricks, the bounce and the paddle's steering.
#include "juego_interno.h"
#include "sonido.h"

#include "diagnostico.h"
#include "plataforma.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr fixed UNO = 1 << 16;           // 1.0
constexpr fixed ACELERACION = 512;       // 1/128 pixel per tick, at every bounce
constexpr fixed TOPE_RAQUETA = FILA_RAQUETA << 16;
constexpr fixed FONDO_ZONA_RAQUETA = 380 << 16;
constexpr int PASO_ANILLO = 8;            // units between the 33 probe points
constexpr uint32_t VUELTA = 256u << 16;   // one turn, 16.16
constexpr uint32_t MEDIA_VUELTA = 128u << 16;

// The table lookups depend only on the angle modulo one turn; reducing first
// keeps the library's index arithmetic from overflowing on a drifted angle.
fixed coseno(fixed a)
{
    return fixcos(static_cast<fixed>(static_cast<uint32_t>(a) & (VUELTA - 1)));
}
fixed seno(fixed a) { return fixsin(static_cast<fixed>(static_cast<uint32_t>(a) & (VUELTA - 1))); }

// base - angulo, wrapping modulo 2^32 as the angle arithmetic is meant to.
fixed refleja_angulo(uint32_t base, fixed angulo)
{
    return static_cast<fixed>(base - static_cast<uint32_t>(angulo));
}

// Growth stops at the bound: a ball bouncing straight up and down on a still
// paddle would otherwise speed up until a tick no longer fits its time.
fixed acelera(fixed velocidad)
{
    if (velocidad >= VELOCIDAD_MAXIMA)
        return velocidad;
    return velocidad > VELOCIDAD_MAXIMA - ACELERACION ? VELOCIDAD_MAXIMA : velocidad + ACELERACION;
}

// The sound of a bounce: the region it removed, else what the ring touched first.
void suena_contacto(const datos_juego *datos, int contacto, int celdas)
{
    if (celdas > 0)
        suena_region(celdas);
    else if (contacto == POS_RAQUETA)
        // The arrows steer only under the classic rules.
        suena(datos->mov_x != 0 && datos->reglas == REGLAS_CLASICAS ? SONIDO_RAQUETA_DIRIGIDA
                                                                    : SONIDO_RAQUETA);
    else
        suena(SONIDO_PARED);
}

// Is the ball already within its radius of the side wall it is heading for, so
// that even the mirrored step leaves its ring across that wall?
bool metida_en_pared_lateral(const datos_juego *datos, fixed dx)
{
    int64_t espejo = int64_t(datos->pelota_x) - dx;
    return (dx < 0 && espejo - RADIO_PELOTA < 0) ||
           (dx > 0 && espejo + RADIO_PELOTA >= ANCHO_CAMPO_FIJO);
}

} // namespace

lugar_sondeado comprueba_posicion(datos_juego *datos, fixed dx, fixed dy)
{
    if (!datos) {
        eprintf("comprueba_posicion: puntero nulo");
        return POS_LIBRE;
    }
    int64_t px = int64_t(datos->pelota_x) + dx;
    int64_t py = int64_t(datos->pelota_y) + dy;
    if (px >= ANCHO_CAMPO_FIJO)
        return POS_PARED_DERECHA;
    if (px < 0)
        return POS_PARED_IZQUIERDA;
    if (py < 0)
        return POS_TECHO;
    if (py >= TOPE_RAQUETA && py <= FONDO_ZONA_RAQUETA &&
        px >= int64_t(datos->raqueta_x) - MEDIA_RAQUETA &&
        px <= int64_t(datos->raqueta_x) + MEDIA_RAQUETA) {
        return POS_RAQUETA;
    }
    BITMAP *mapa = datos->ladrillos;
    if (!mapa)
        return POS_LIBRE;
    int64_t columna = (px >> 16) / LADO_CELDA;
    int64_t fila = (py >> 16) / LADO_CELDA;
    if (columna >= mapa->w || fila >= mapa->h)
        return POS_LIBRE;
    return getpixel(mapa, int(columna), int(fila)) != 0 ? POS_LADRILLO : POS_LIBRE;
}

choque busca_colision(fixed *dx, fixed *dy, datos_juego *datos, int solo_comprobar)
{
    if (!dx || !dy || !datos) {
        eprintf("busca_colision: punteros nulos");
        return CHOQUE_NINGUNO;
    }
    // Counter-clockwise from the point right of the ball; the 33rd repeats the first.
    int angulo_col = 0;
    fixed ox = 0, oy = 0;
    bool tocado = false;
    lugar_sondeado contacto = POS_LIBRE;
    for (; angulo_col <= 256; angulo_col += PASO_ANILLO) {
        fixed a = angulo_col << 16;
        ox = 2 * coseno(a);
        oy = -2 * seno(a);
        contacto = comprueba_posicion(datos, *dx + ox, *dy + oy);
        if (contacto != POS_LIBRE) {
            tocado = true;
            break;
        }
    }
    if (!tocado)
        return CHOQUE_NINGUNO;
    choque encontrado = contacto == POS_RAQUETA ? CHOQUE_RAQUETA : CHOQUE_OBSTACULO;
    if (solo_comprobar)
        return encontrado;

    int xi = int((int64_t(datos->pelota_x) + ox + *dx) >> 16);
    int yi = int((int64_t(datos->pelota_y) + oy + *dy) >> 16);
    lprintf("colision #1 en %dx%d, angulo_col: %d, angulo %d, direccion %d %d", xi, yi,
            angulo_col, fixtoi(datos->angulo), *dx, *dy);

    // Would the step mirrored left-right be free? Then the obstacle is at a side.
    // A step taken unprobed can leave the ball closer than its radius to a side
    // wall, where the wall blocks the mirrored step too: reversing dy alone would
    // carry the ball on through the wall and out of the field for good.
    *dx = -*dx;
    choque espejo = busca_colision(dx, dy, datos, 1);
    if (espejo == CHOQUE_RAQUETA)
        encontrado = CHOQUE_RAQUETA;
    if (espejo != CHOQUE_NINGUNO && !metida_en_pared_lateral(datos, -*dx)) {
        *dx = -*dx;
        *dy = -*dy;
        datos->angulo = refleja_angulo(VUELTA, datos->angulo);
        lprintf("colision #2 en %dx%d, movimiento vertical permitido: dx:%d dy:%d, nuevo angulo %d",
                xi, yi, fixtoi(*dx), fixtoi(*dy), fixtoi(datos->angulo));
    } else {
        datos->angulo = refleja_angulo(MEDIA_VUELTA, datos->angulo);
        lprintf(
            "colision #3 en %dx%d, movimiento horizontal permitido: dx:%d dy:%d, nuevo angulo %d",
            xi, yi, fixtoi(*dx), fixtoi(*dy), fixtoi(datos->angulo));
    }
    datos->velocidad = acelera(datos->velocidad);
    // Truncating division: a contact just outside the left wall or the ceiling
    // still counts as column 0 or row 0.
    int32_t puntos = datos->puntos;
    elimina_ladrillo(datos, xi / LADO_CELDA, yi / LADO_CELDA, -1);
    suena_contacto(datos, contacto, datos->puntos - puntos);
    return encontrado;
}

void dirige_pelota(datos_juego *datos)
{
    if (!datos) {
        eprintf("dirige_pelota: puntero nulo");
        return;
    }
    constexpr fixed OCTAVO = 8 << 16;         // one steering turn: 11.25 degrees
    constexpr fixed CASI_VERTICAL_BAJO = 56 << 16;
    constexpr fixed CASI_VERTICAL_ALTO = 72 << 16;
    constexpr fixed MINIMO = 8 << 16;
    constexpr fixed MAXIMO = 120 << 16;

    fixed a = static_cast<fixed>(static_cast<uint32_t>(datos->angulo) & (VUELTA - 1));
    datos->angulo = a;
    int direccion = direccion_raqueta(datos);
    if (direccion == 0 || a >= fixed(MEDIA_VUELTA))
        return;
    if (direccion > 0) {
        a += OCTAVO;
        if (a > CASI_VERTICAL_BAJO && a < CASI_VERTICAL_ALTO)
            a = CASI_VERTICAL_BAJO;
        if (a > MAXIMO)
            a = MAXIMO;
    } else {
        a -= OCTAVO;
        if (a < MINIMO)
            a = MINIMO;
        if (a > CASI_VERTICAL_BAJO && a < CASI_VERTICAL_ALTO)
            a = CASI_VERTICAL_ALTO;
    }
    datos->angulo = a;
}

fixed angulo_de_impacto(fixed desvio)
{
    constexpr int64_t EXTREMO = ANCHO_RAQUETA / 2;   // pixels from the centre to an end
    constexpr int64_t VERTICAL = 64 << 16;
    constexpr int64_t GRADOS_POR_PIXEL = 3;
    // Whole pixels, halves away from the centre, so that both sides mirror each other.
    int64_t magnitud = (std::abs(int64_t(desvio)) + (UNO / 2)) >> 16;
    if (magnitud > EXTREMO)
        magnitud = EXTREMO;
    const int64_t giro = magnitud * int64_t(VUELTA) / (360 / GRADOS_POR_PIXEL);
    return static_cast<fixed>(desvio < 0 ? VERTICAL + giro : VERTICAL - giro);
}

void apunta_pelota(datos_juego *datos)
{
    if (!datos) {
        eprintf("apunta_pelota: puntero nulo");
        return;
    }
    fixed a = static_cast<fixed>(static_cast<uint32_t>(datos->angulo) & (VUELTA - 1));
    datos->angulo = a;
    // A ball sent on downward met the paddle's end from the side: it is lost all the same.
    if (a >= fixed(MEDIA_VUELTA))
        return;
    datos->angulo = angulo_de_impacto(datos->pelota_x - datos->raqueta_x);
}

void mueve_pelota(datos_juego *datos)
{
    if (!datos) {
        eprintf("mueve_pelota: puntero nulo");
        return;
    }
    fixed resto = datos->velocidad;
    if (resto <= 0)
        return;
    // Reset every tick, so the first step of a tick is always probed.
    int ultimo_x = -1, ultimo_y = -1;
    do {
        fixed dx, dy;
        if (resto > UNO) {
            dx = coseno(datos->angulo);
            dy = -seno(datos->angulo);
        } else {
            dx = fixmul(resto, coseno(datos->angulo));
            dy = -fixmul(resto, seno(datos->angulo));
        }
        if (fixtoi(datos->pelota_x + dx) != ultimo_x || fixtoi(datos->pelota_y + dy) != ultimo_y) {
            choque c = busca_colision(&dx, &dy, datos, 0);
            ultimo_x = fixtoi(datos->pelota_x + dx);
            ultimo_y = fixtoi(datos->pelota_y + dy);
            if (c == CHOQUE_RAQUETA && datos->reglas == REGLAS_CON_EFECTO)
                apunta_pelota(datos);
            else if (c == CHOQUE_RAQUETA)
                dirige_pelota(datos);
        }
        datos->pelota_x += dx;
        datos->pelota_y += dy;
        resto -= UNO;
    } while (resto > 0);
}
