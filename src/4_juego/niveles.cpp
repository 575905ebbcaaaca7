// niveles.cpp -- level files: safety checks, loading and cropping into the brick map.
#include "niveles.h"

#include "diagnostico.h"
#include "plataforma.h"

#include <cstdio>
#include <cstdint>

namespace {

// A level file beside the executable: the folder, then the file counted from 0 (mapa00.pcx
// is level 1).
constexpr const char *FORMATO_RUTA_NIVEL = "%s/levels/mapa%02d.pcx";

constexpr int ULTIMO_FICHERO = ULTIMO_NIVEL - 1; // past this file a failed load ends the game
constexpr long TAM_CABECERA_PCX = 128;
constexpr long TAM_PALETA_PCX = 769; // marker byte + 256 RGB triples
constexpr int MARCA_PALETA_PCX = 0x0C;
constexpr int LADO_MAXIMO_PCX = 1024; // levels are 50 x 40; anything far bigger is hostile

int lee_palabra(const unsigned char *p)
{
    return p[0] | (p[1] << 8);
}

void decodifica_cabecera(const unsigned char *h, cabecera_pcx *cabecera)
{
    cabecera->bits = h[3];
    cabecera->planos = h[65];
    cabecera->ancho = lee_palabra(h + 8) - lee_palabra(h + 4) + 1;
    cabecera->alto = lee_palabra(h + 10) - lee_palabra(h + 6) + 1;
    cabecera->bytes_linea = lee_palabra(h + 66);
}

// Opens a level file by its library name, never blocking (a FIFO named like a level
// cannot hang the game): the descriptor, or -1 with *motivo set.
int abre_pcx(const char *ruta, const char **motivo)
{
    // A cut name would check some other file than the one the loader opens.
    char buf[TAM_RUTA];
    const char *nativa = ruta_para_sistema(ruta, buf, sizeof buf);
    if (!nativa) {
        *motivo = "tiene un nombre demasiado largo";
        return -1;
    }
    int fd = abre_para_leer(nativa);
    if (fd < 0)
        *motivo = "no se puede abrir";
    return fd;
}

// The header and trailer tests on an open file; the codes are those of
// comprueba_fichero_pcx.
int comprueba_descriptor_pcx(int fd, const char **motivo)
{
    const long long tam = tam_fichero_regular(fd);
    if (tam < 0) {
        *motivo = "no es un fichero regular";
        return 3;
    }
    if (tam < TAM_CABECERA_PCX + TAM_PALETA_PCX) {
        *motivo = "es demasiado corto para una imagen PCX de 8 bits";
        return 4;
    }
    unsigned char cab[TAM_CABECERA_PCX];
    if (!lee_en(fd, 0, cab, sizeof cab)) {
        *motivo = "no se pudo leer su cabecera";
        return 5;
    }
    cabecera_pcx cabecera;
    decodifica_cabecera(cab, &cabecera);
    if (cabecera.bits != 8 || cabecera.planos != 1) {
        *motivo = "no tiene 8 bits por pixel en un solo plano";
        return 6;
    }
    // A minimum above its maximum declares a side of 0 or less.
    if (cabecera.ancho < 1 || cabecera.alto < 1) {
        *motivo = "tiene coordenadas minimas mayores que las maximas";
        return 7;
    }
    const int ancho = cabecera.ancho;
    if (ancho > LADO_MAXIMO_PCX || cabecera.alto > LADO_MAXIMO_PCX) {
        *motivo = "declara un tamanio de mas de 1024 pixeles de lado";
        return 8;
    }
    // The loader copies bytes_per_line bytes a row: fewer than the width leaves
    // pixels unset; more than one byte of padding is not a PCX we make.
    const int bytes_linea = cabecera.bytes_linea;
    if (bytes_linea < ancho || bytes_linea > ancho + 1) {
        *motivo = "tiene un bytes_per_line que no casa con su anchura";
        return 9;
    }
    unsigned char marca = 0;
    if (!lee_en(fd, tam - TAM_PALETA_PCX, &marca, 1) || marca != MARCA_PALETA_PCX) {
        *motivo = "no tiene la marca de paleta 0x0C antes de sus 768 bytes finales";
        return 10;
    }
    return 0;
}

} // namespace

int comprueba_fichero_pcx(const char *ruta, const char **motivo)
{
    const char *sin_motivo = nullptr;
    if (!motivo)
        motivo = &sin_motivo;
    *motivo = nullptr;
    if (!ruta) {
        eprintf("comprueba_fichero_pcx: puntero nulo");
        *motivo = "no tiene nombre";
        return 1;
    }
    int fd = abre_pcx(ruta, motivo);
    if (fd < 0)
        return 2;
    int r = comprueba_descriptor_pcx(fd, motivo);
    cierra_fichero(fd);
    return r;
}

int lee_cabecera_pcx(const char *ruta, cabecera_pcx *cabecera)
{
    if (!ruta || !cabecera) {
        eprintf("lee_cabecera_pcx: punteros nulos");
        return 1;
    }
    const char *motivo = nullptr;
    int fd = abre_pcx(ruta, &motivo);
    if (fd < 0)
        return 1;
    unsigned char h[TAM_CABECERA_PCX];
    bool leida = tam_fichero_regular(fd) >= 0 && lee_en(fd, 0, h, sizeof h);
    cierra_fichero(fd);
    if (!leida)
        return 1;
    decodifica_cabecera(h, cabecera);
    return 0;
}

BITMAP *carga_mapa_ladrillos(const char *ruta)
{
    if (!ruta) {
        eprintf("carga_mapa_ladrillos: Puntero nulo");
        return nullptr;
    }
    lprintf("carga_mapa_ladrillos: cargando '%s'", ruta);
    // Level files of an installed game are read-only for the player: a mask of 0
    // would turn them away. Folders stay out.
    if (!file_exists(ruta, FA_RDONLY | FA_ARCH, nullptr)) {
        lprintf("carga_mapa_ladrillos: el fichero '%s' no existe", ruta);
        return nullptr;
    }
    const char *motivo = nullptr;
    if (comprueba_fichero_pcx(ruta, &motivo) != 0) {
        lprintf("carga_mapa_ladrillos: el fichero '%s' %s", ruta, motivo);
        return nullptr;
    }

    // Without conversion the loaded depth is the file's own, so the test below
    // really refuses anything that is not an 8-bit image.
    PALETTE paleta;
    const int conversion = get_color_conversion();
    set_color_conversion(COLORCONV_NONE);
    BITMAP *imagen = load_bitmap(ruta, paleta);
    set_color_conversion(conversion);
    if (!imagen) {
        // The library works in UTF-8: "\xC3\xB3" is the letter o with an acute accent.
        eprintf("carga_mapa_ladrillos: load_bitmap devolvi\xC3\xB3 NULL");
        return nullptr;
    }
    if (bitmap_color_depth(imagen) != 8) {
        destroy_bitmap(imagen);
        lprintf("carga_mapa_ladrillos: el fichero '%s' no es de 8 bits", ruta);
        return nullptr;
    }
    if (imagen->w < MAPA_ANCHO || imagen->h < MAPA_ALTO) {
        lprintf("carga_mapa_ladrillos: el fichero '%s' tiene un tamanio de %dx%d, cuando "
                "deberia ser de al menos %dx%d",
                ruta, imagen->w, imagen->h, MAPA_ANCHO, MAPA_ALTO);
        destroy_bitmap(imagen);
        return nullptr;
    }
    if (imagen->w != MAPA_ANCHO || imagen->h != MAPA_ALTO) {
        lprintf("carga_mapa_ladrillos: el fichero '%s' es demasiado grande: %dx%d, "
                "recortando superficie...",
                ruta, imagen->w, imagen->h);
        BITMAP *recorte = create_bitmap_ex(8, MAPA_ANCHO, MAPA_ALTO);
        if (!recorte) {
            destroy_bitmap(imagen);
            eprintf("carga_mapa_ladrillos: insuficiente memoria");
            return nullptr;
        }
        blit(imagen, recorte, 0, 0, 0, 0, MAPA_ANCHO, MAPA_ALTO);
        destroy_bitmap(imagen);
        imagen = recorte;
    }
    lprintf("carga_mapa_ladrillos: mapa obtenido correctamente.");
    return imagen;
}

bool existe_nivel(int numero)
{
    if (numero < 1 || numero > ULTIMO_NIVEL)
        return false;
    char ruta[TAM_RUTA], conversion[TAM_RUTA];
    const int necesarios =
        snprintf(ruta, sizeof ruta, FORMATO_RUTA_NIVEL, directorio_programa, numero - 1);
    if (necesarios < 0 || necesarios >= static_cast<int>(sizeof ruta))
        return false;
    const char *nativa = ruta_para_sistema(ruta, conversion, sizeof conversion);
    return es_fichero_regular(nativa);
}

int carga_nivel(datos_juego *datos, int *nivel)
{
    if (!datos || !nivel) {
        eprintf("carga_nivel: punteros nulos");
        return 0;
    }
    char ruta[TAM_RUTA];
    const int necesarios =
        snprintf(ruta, sizeof ruta, FORMATO_RUTA_NIVEL, directorio_programa, *nivel);
    (*nivel)++;
    if (*nivel > ULTIMO_FICHERO)
        datos->estado |= JUEGO_ABANDONO;
    // A cut path could name some other file: refuse the level instead.
    if (necesarios < 0 || necesarios >= static_cast<int>(sizeof ruta)) {
        lprintf("carga_nivel: la ruta del nivel %d no cabe en %d bytes", *nivel,
                static_cast<int>(sizeof ruta));
        return 0;
    }
    BITMAP *mapa = carga_mapa_ladrillos(ruta);
    if (!mapa) {
        lprintf("carga_nivel: error cargando mapa de ladrillos");
        return 0;
    }
    if (datos->ladrillos)
        destroy_bitmap(datos->ladrillos);
    datos->ladrillos = mapa;
    return 1;
}
