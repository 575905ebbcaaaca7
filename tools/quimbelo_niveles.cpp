// quimbelo_niveles.cpp -- the level maker's tool: turns a level's text grid into the
// PCX file the game loads, turns a PCX back into text, and checks a PCX as the game sees it.
#include "juego.h"
#include "jugador_automatico.h"

#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Exit statuses; a run over several files returns the worst one.
constexpr int SALIDA_VALIDO = 0;
constexpr int SALIDA_USO = 1;        // bad command line, unreadable or malformed source
constexpr int SALIDA_RECHAZADO = 2;  // the game would refuse the file
constexpr int SALIDA_SIN_LADRILLOS = 3; // accepted, but a level without bricks never ends

// Cells of the serve's ball centre and of the paddle zone's first row.
constexpr int SAQUE_X = COLUMNA_SAQUE / LADO_CELDA;
constexpr int SAQUE_Y = FILA_SAQUE / LADO_CELDA;
constexpr int FILA_RAQUETA_CELDAS = FILA_RAQUETA / LADO_CELDA;

// Characters that texto_de_pcx hands out to the values of a map, in order of first use.
static const char SIMBOLOS[] = "123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               "!$%&*+-/:;<>?@^_~()[]{}|,'\"`\\";

using celdas = std::vector<uint8_t>; // MAPA_ANCHO x MAPA_ALTO, row by row

// ---- Library -----------------------------------------------------------------------------

static int inicia_libreria()
{
    // SYSTEM_NONE sets the library up without a window or a screen, which is enough for memory
    // bitmaps and image files. This must succeed before any bitmap is created or loaded.
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        fprintf(stderr, "inicia_libreria: %s\n", allegro_error);
        return SALIDA_USO;
    }
    set_color_depth(8);
    // What the file says is what the game gets: no conversion behind the depth test.
    set_color_conversion(COLORCONV_NONE);
    return 0;
}

// Entry v shows the brick colour of v mod 16, so an image editor shows a level as the game does.
static void paleta_ladrillos(PALETTE paleta)
{
    for (int i = 0; i < PAL_SIZE; i++) {
        const color_ladrillo &c = COLORES_LADRILLO[i % 16];
        paleta[i].r = static_cast<unsigned char>(c.r >> 2);
        paleta[i].g = static_cast<unsigned char>(c.g >> 2);
        paleta[i].b = static_cast<unsigned char>(c.b >> 2);
    }
}

// Prints and empties the game's error queue, so that a long run never fills it.
static void vuelca_cola_errores()
{
    // The second bound stops the reading at MAX_MENSAJES even if the message count were larger.
    for (int i = 0; i < num_mensajes && i < MAX_MENSAJES; i++)
        printf("  error del juego: %s\n", cola_errores[i]);
    inicializa_cola_errores();
}

// ---- Text source ----------------------------------------------------------------------------

static std::string quita_final(std::string linea)
{
    // Stripping '\r' as well lets a source with Windows line ends give the same row width as one
    // without. Leading blanks stay, since they would shift the columns. The empty test comes first
    // because back() needs at least one character.
    while (!linea.empty() && (linea.back() == '\r' || linea.back() == '\n' || linea.back() == ' ' ||
                              linea.back() == '\t'))
        linea.pop_back();
    return linea;
}

// "C = N", optionally followed by "# comment". 0 and *caracter, *valor set; 1 malformed.
static int lee_leyenda(const std::string &linea, char *caracter, int *valor)
{
    // The caller passes lines that hold a non-blank character, so reading c cannot step past the
    // terminator. For "a = 17 # x" this gives c = 'a' and n = 17. On failure neither output is
    // touched.
    const char *p = linea.c_str();
    while (*p == ' ' || *p == '\t')
        p++;
    char c = *p++;
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p++ != '=')
        return 1;
    char *fin = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would make a
    // good number look malformed.
    errno = 0;
    long n = strtol(p, &fin, 10);
    if (fin == p || errno != 0)
        return 1;
    while (*fin == ' ' || *fin == '\t')
        fin++;
    // What follows the number must be the end of the line or a comment, so "a = 5x" is malformed
    // rather than read as 5.
    if (*fin != '\0' && *fin != '#')
        return 1;
    *caracter = c;
    *valor = n < 1 || n > 255 ? 0 : static_cast<int>(n); // 0: out of range
    return 0;
}

// Reads a level source into a map. 0 success; SALIDA_USO after printing what is wrong,
// with the line number, for every fault found.
static int lee_fuente(const char *ruta, celdas *mapa)
{
    FILE *f = fopen(ruta, "r");
    if (!f) {
        fprintf(stderr, "lee_fuente: no se puede abrir '%s': %s\n", ruta, strerror(errno));
        return SALIDA_USO;
    }
    int leyenda[256];
    int linea_leyenda[256] = {};
    for (int &v : leyenda)
        v = -1;
    leyenda[static_cast<unsigned char>('.')] = 0;
    struct fila {
        std::string texto;
        int linea;
    };
    std::vector<fila> filas;
    int errores = 0;
    char buffer[512];
    int num_linea = 0;
    while (fgets(buffer, sizeof buffer, f)) {
        num_linea++;
        bool cortada = strchr(buffer, '\n') == nullptr && !feof(f);
        std::string linea = quita_final(buffer);
        if (cortada) {
            fprintf(stderr, "lee_fuente: %s:%d: linea demasiado larga\n", ruta, num_linea);
            errores++;
            int c;
            while ((c = fgetc(f)) != EOF && c != '\n') {
            }
            continue;
        }
        size_t primero = linea.find_first_not_of(" \t");
        if (primero == std::string::npos || linea[primero] == '#')
            continue;
        if (linea.find('=') != std::string::npos) {
            char c = 0;
            int valor = 0;
            if (lee_leyenda(linea, &c, &valor) != 0) {
                fprintf(stderr, "lee_fuente: %s:%d: leyenda mal escrita, se espera 'C = valor'\n",
                        ruta, num_linea);
                errores++;
            } else if (c == '.' || c == '#' || c == '=' || c == ' ' || c == '\t') {
                fprintf(stderr, "lee_fuente: %s:%d: el caracter '%c' no puede tener leyenda\n",
                        ruta, num_linea, c);
                errores++;
            } else if (valor < 1 || valor > 255) {
                fprintf(stderr, "lee_fuente: %s:%d: el valor de '%c' debe ir de 1 a 255\n", ruta,
                        num_linea, c);
                errores++;
            } else if (leyenda[static_cast<unsigned char>(c)] >= 0) {
                fprintf(stderr, "lee_fuente: %s:%d: '%c' ya tiene valor en la linea %d\n", ruta,
                        num_linea, c, linea_leyenda[static_cast<unsigned char>(c)]);
                errores++;
            } else {
                leyenda[static_cast<unsigned char>(c)] = valor;
                linea_leyenda[static_cast<unsigned char>(c)] = num_linea;
            }
            continue;
        }
        filas.push_back({linea, num_linea});
    }
    fclose(f);

    if (static_cast<int>(filas.size()) != MAPA_ALTO) {
        fprintf(stderr, "lee_fuente: %s: el mapa tiene %d filas, deben ser %d\n", ruta,
                static_cast<int>(filas.size()), MAPA_ALTO);
        errores++;
    }
    mapa->assign(MAPA_ANCHO * MAPA_ALTO, 0);
    for (size_t j = 0; j < filas.size() && j < MAPA_ALTO; j++) {
        const fila &fl = filas[j];
        if (static_cast<int>(fl.texto.size()) != MAPA_ANCHO) {
            fprintf(stderr, "lee_fuente: %s:%d: la fila tiene %d caracteres, deben ser %d\n", ruta,
                    fl.linea, static_cast<int>(fl.texto.size()), MAPA_ANCHO);
            errores++;
            continue;
        }
        for (int i = 0; i < MAPA_ANCHO; i++) {
            unsigned char c = static_cast<unsigned char>(fl.texto[i]);
            if (leyenda[c] < 0) {
                fprintf(stderr, "lee_fuente: %s:%d: columna %d: '%c' no esta en la leyenda\n", ruta,
                        fl.linea, i, c);
                errores++;
                continue;
            }
            (*mapa)[j * MAPA_ANCHO + i] = static_cast<uint8_t>(leyenda[c]);
        }
    }
    return errores ? SALIDA_USO : 0;
}

// ---- PCX files ------------------------------------------------------------------------------

// Saves the map as an 8-bit 50 x 40 PCX, then reads it back to be sure of every cell.
static int escribe_pcx(const celdas &mapa, const char *ruta)
{
    // The depth is given explicitly because the loop below writes one byte per pixel through
    // line[j]; another depth would need a different row layout.
    BITMAP *bmp = create_bitmap_ex(8, MAPA_ANCHO, MAPA_ALTO);
    if (!bmp) {
        fprintf(stderr, "escribe_pcx: no hay memoria\n");
        return SALIDA_USO;
    }
    for (int j = 0; j < MAPA_ALTO; j++)
        for (int i = 0; i < MAPA_ANCHO; i++)
            bmp->line[j][i] = mapa[j * MAPA_ANCHO + i];
    PALETTE paleta;
    paleta_ladrillos(paleta);
    // save_bitmap chooses the format from the extension of ruta, so the name has to end in .pcx to
    // produce a PCX.
    int r = save_bitmap(ruta, bmp, paleta);
    destroy_bitmap(bmp);
    if (r != 0) {
        fprintf(stderr, "escribe_pcx: no se puede escribir '%s'\n", ruta);
        return SALIDA_USO;
    }
    PALETTE leida;
    BITMAP *vuelta = load_bitmap(ruta, leida);
    // The order matters: a null bitmap must not be touched, and depth and size must match before
    // memcmp compares MAPA_ANCHO bytes of each row. The loop then ends at the first row that
    // differs.
    bool igual = vuelta && bitmap_color_depth(vuelta) == 8 && vuelta->w == MAPA_ANCHO &&
                 vuelta->h == MAPA_ALTO;
    for (int j = 0; igual && j < MAPA_ALTO; j++)
        igual = memcmp(vuelta->line[j], &mapa[j * MAPA_ANCHO], MAPA_ANCHO) == 0;
    if (vuelta)
        destroy_bitmap(vuelta);
    if (!igual) {
        fprintf(stderr, "escribe_pcx: '%s' no se lee igual que se escribio\n", ruta);
        return SALIDA_USO;
    }
    return 0;
}

// The map as the game's own loader returns it, or SALIDA_RECHAZADO.
static int lee_mapa_juego(const char *ruta, celdas *mapa)
{
    // The caller owns the returned bitmap and destroys it below. When the load fails, *mapa is
    // left as it was.
    BITMAP *bmp = carga_mapa_ladrillos(ruta);
    if (!bmp)
        return SALIDA_RECHAZADO;
    mapa->assign(MAPA_ANCHO * MAPA_ALTO, 0);
    // Both limits are checked, so a larger image is cropped to its top left corner and cells
    // beyond a smaller one would stay 0.
    for (int j = 0; j < MAPA_ALTO && j < bmp->h; j++)
        for (int i = 0; i < MAPA_ANCHO && i < bmp->w; i++)
            (*mapa)[j * MAPA_ANCHO + i] = static_cast<uint8_t>(getpixel(bmp, i, j));
    destroy_bitmap(bmp);
    return 0;
}

// ---- Brick regions --------------------------------------------------------------------------

struct region {
    int valor, celdas, x, y; // (x, y): its first cell in reading order
};

// Edge-connected regions of one value, in reading order of their first cell, found by
// removing them from a copy of the map as the ball would.
static std::vector<region> busca_regiones(const celdas &mapa)
{
    std::vector<region> regiones;
    BITMAP *copia = create_bitmap_ex(8, MAPA_ANCHO, MAPA_ALTO);
    if (!copia)
        return regiones;
    for (int j = 0; j < MAPA_ALTO; j++)
        for (int i = 0; i < MAPA_ANCHO; i++)
            copia->line[j][i] = mapa[j * MAPA_ANCHO + i];
    for (int j = 0; j < MAPA_ALTO; j++)
        for (int i = 0; i < MAPA_ANCHO; i++) {
            const int valor = copia->line[j][i];
            if (valor != 0)
                regiones.push_back(
                    {valor, borra_region_del_mapa(copia, i, j, valor, nullptr, nullptr), i, j});
        }
    destroy_bitmap(copia);
    return regiones;
}

// ---- Droughts ------------------------------------------------------------------------------

// Ticks as seconds with one decimal, "12,3".
static std::string segundos_de(int32_t ticks)
{
    char texto[32];
    snprintf(texto, sizeof texto, "%d,%d", ticks / 100, ticks / 10 % 10);
    return texto;
}

// Plays the map with the headless player from several serves and prints the longest time
// without a point, so that a hunt for the last cells shows before a player meets it.
static void informa_sequias(const celdas &mapa)
{
    datos_juego *datos = inicializa_jugador_automatico();
    BITMAP *bmp = create_bitmap_ex(8, MAPA_ANCHO, MAPA_ALTO);
    if (!datos || !bmp) {
        printf("  sequia: no se puede medir, no hay memoria\n");
        if (bmp)
            destroy_bitmap(bmp);
        finaliza_jugador_automatico(datos);
        vuelca_cola_errores();
        return;
    }
    for (int j = 0; j < MAPA_ALTO; j++)
        for (int i = 0; i < MAPA_ANCHO; i++)
            bmp->line[j][i] = mapa[j * MAPA_ANCHO + i];
    medida_nivel m = mide_nivel(datos, bmp);
    destroy_bitmap(bmp);
    finaliza_jugador_automatico(datos);
    vuelca_cola_errores();

    std::string lista;
    int superadas = 0;
    for (const resultado_nivel &r : m.partidas) {
        lista += (lista.empty() ? "" : " ") + segundos_de(r.sequia);
        superadas += r.superado;
    }
    printf("  sequia: %s s como mucho sin un punto (jugador automatico, %d saques: %s s)\n",
           segundos_de(m.sequia).c_str(), SAQUES_MEDIDOS, lista.c_str());
    printf("  superado en %d de %d partidas de tres vidas\n", superadas, SAQUES_MEDIDOS);
    if (m.partidas[m.peor].atascada)
        printf("  aviso: la pelota da vueltas sin tocar un ladrillo: la partida %d se deja a los "
               "%d s\n",
               m.peor + 1, TICKS_SEQUIA_MAXIMA / 100);
    else if (m.sequia > SEQUIA_ADMITIDA)
        printf("  aviso: mas de %d s sin un punto: una caza de las ultimas celdas\n",
               SEQUIA_ADMITIDA / 100);
}

// ---- Commands -------------------------------------------------------------------------------

static int genera(const char *fuente, const char *destino)
{
    celdas mapa;
    int r = lee_fuente(fuente, &mapa);
    // A faulty source ends here, before the destination is opened, so an earlier PCX of that name
    // survives.
    if (r != 0)
        return r;
    return escribe_pcx(mapa, destino);
}

// Writes the map the game would load from a PCX as a text source, legend first.
static int texto_de_pcx(const char *ruta, FILE *salida)
{
    const char *motivo = nullptr;
    if (comprueba_fichero_pcx(ruta, &motivo) != 0) {
        fprintf(stderr, "texto_de_pcx: el juego rechaza '%s': %s\n", ruta, motivo ? motivo : "?");
        return SALIDA_RECHAZADO;
    }
    celdas mapa;
    if (lee_mapa_juego(ruta, &mapa) != 0) {
        fprintf(stderr, "texto_de_pcx: el juego no carga '%s'\n", ruta);
        inicializa_cola_errores();
        return SALIDA_RECHAZADO;
    }
    char simbolo[256] = {};
    simbolo[0] = '.';
    size_t usados = 0;
    for (uint8_t v : mapa) {
        if (simbolo[v])
            continue;
        if (usados + 1 >= sizeof SIMBOLOS) {
            fprintf(stderr, "texto_de_pcx: '%s' usa mas de %d valores distintos\n", ruta,
                    static_cast<int>(sizeof SIMBOLOS - 1));
            return SALIDA_USO;
        }
        simbolo[v] = SIMBOLOS[usados++];
    }
    fprintf(salida, "# Nivel sacado de %s\n", ruta);
    for (int v = 1; v < 256; v++)
        if (simbolo[v])
            fprintf(salida, "%c = %d  # %s\n", simbolo[v], v, COLORES_LADRILLO[v % 16].nombre);
    for (int j = 0; j < MAPA_ALTO; j++) {
        for (int i = 0; i < MAPA_ANCHO; i++)
            fputc(simbolo[mapa[j * MAPA_ANCHO + i]], salida);
        fputc('\n', salida);
    }
    return 0;
}

// Reports a PCX file as the game sees it; the result is one of the SALIDA_* codes.
static int comprueba(const char *ruta)
{
    printf("%s:\n", ruta);
    cabecera_pcx cab;
    if (lee_cabecera_pcx(ruta, &cab) == 0)
        printf("  cabecera: %d bits por pixel, %d plano(s), %dx%d, %d bytes por linea\n", cab.bits,
               cab.planos, cab.ancho, cab.alto, cab.bytes_linea);

    const char *motivo = nullptr;
    if (comprueba_fichero_pcx(ruta, &motivo) != 0) {
        printf("  RECHAZADO: %s\n", motivo ? motivo : "la cabecera no es valida");
        return SALIDA_RECHAZADO;
    }
    // The game's loader says yes or no; this load only explains its answer.
    PALETTE paleta;
    BITMAP *bmp = load_bitmap(ruta, paleta);
    if (!bmp) {
        printf("  RECHAZADO: la libreria no puede leer el fichero\n");
        inicializa_cola_errores();
        return SALIDA_RECHAZADO;
    }
    int profundidad = bitmap_color_depth(bmp);
    int ancho = bmp->w, alto = bmp->h;
    int fuera = 0;
    if (profundidad == 8)
        for (int j = 0; j < alto; j++)
            for (int i = 0; i < ancho; i++)
                if ((i >= MAPA_ANCHO || j >= MAPA_ALTO) && bmp->line[j][i] != 0)
                    fuera++;
    destroy_bitmap(bmp);
    printf("  imagen: %d bits, %dx%d\n", profundidad, ancho, alto);
    if (profundidad != 8) {
        printf("  RECHAZADO: no es de 8 bits\n");
        return SALIDA_RECHAZADO;
    }
    if (ancho < MAPA_ANCHO || alto < MAPA_ALTO) {
        printf("  RECHAZADO: mide %dx%d y debe medir al menos %dx%d\n", ancho, alto, MAPA_ANCHO,
               MAPA_ALTO);
        return SALIDA_RECHAZADO;
    }
    if (ancho != MAPA_ANCHO || alto != MAPA_ALTO)
        printf("  recorte: se usan los %dx%d pixeles de arriba a la izquierda; %d pixeles no nulos "
               "quedan fuera\n",
               MAPA_ANCHO, MAPA_ALTO, fuera);

    celdas mapa;
    if (lee_mapa_juego(ruta, &mapa) != 0) {
        printf("  RECHAZADO: el cargador del juego no lo acepta\n");
        vuelca_cola_errores();
        return SALIDA_RECHAZADO;
    }
    vuelca_cola_errores();

    std::vector<region> regiones = busca_regiones(mapa);
    int total = 0, negras = 0;
    const region *mayor = nullptr;
    for (const region &r : regiones) {
        total += r.celdas;
        if (r.valor % 16 == 0)
            negras++;
        if (!mayor || r.celdas > mayor->celdas)
            mayor = &r;
    }
    printf("  ladrillos: %d celdas en %d regiones\n", total, static_cast<int>(regiones.size()));
    if (mayor)
        printf("  region mayor: %d celdas de valor %d (%s) desde la celda %d,%d\n", mayor->celdas,
               mayor->valor, COLORES_LADRILLO[mayor->valor % 16].nombre, mayor->x, mayor->y);
    if (negras)
        printf("  aviso: %d regiones con valor multiplo de 16: se ven negras como el fondo\n",
               negras);
    if (mapa[SAQUE_Y * MAPA_ANCHO + SAQUE_X] != 0)
        printf("  aviso: hay un ladrillo en la posicion de saque (%d,%d): el saque lo toca\n",
               SAQUE_X, SAQUE_Y);
    int en_raqueta = 0;
    for (int j = FILA_RAQUETA_CELDAS; j < MAPA_ALTO; j++)
        for (int i = 0; i < MAPA_ANCHO; i++)
            en_raqueta += mapa[j * MAPA_ANCHO + i] != 0;
    if (en_raqueta)
        printf("  aviso: %d celdas en las filas %d y %d, la zona de la raqueta\n", en_raqueta,
               FILA_RAQUETA_CELDAS, MAPA_ALTO - 1);
    if (total == 0) {
        printf("  ERROR: no hay ladrillos: el nivel no se puede terminar\n");
        return SALIDA_SIN_LADRILLOS;
    }
    informa_sequias(mapa);
    printf("  valido\n");
    return SALIDA_VALIDO;
}

static void muestra_uso()
{
    fprintf(stderr,
            "uso: quimbelo-niveles genera FUENTE.txt SALIDA.pcx\n"
            "     quimbelo-niveles texto FICHERO.pcx [SALIDA.txt]\n"
            "     quimbelo-niveles comprueba FICHERO.pcx...\n"
            "Salida: 0 valido, 1 uso o fuente mal escrita, 2 el juego rechaza el fichero,\n"
            "3 el nivel no tiene ladrillos.\n");
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        muestra_uso();
        return SALIDA_USO;
    }
    const std::string orden = argv[1];
    if (!(orden == "genera" && argc == 4) && !(orden == "texto" && argc <= 4) &&
        orden != "comprueba") {
        muestra_uso();
        return SALIDA_USO;
    }
    if (inicia_libreria() != 0)
        return SALIDA_USO;
    inicializa_cola_errores();

    if (orden == "genera")
        return genera(argv[2], argv[3]);
    if (orden == "texto") {
        FILE *salida = argc == 4 ? fopen(argv[3], "w") : stdout;
        if (!salida) {
            fprintf(stderr, "texto_de_pcx: no se puede escribir '%s': %s\n", argv[3],
                    strerror(errno));
            return SALIDA_USO;
        }
        int r = texto_de_pcx(argv[2], salida);
        if (salida != stdout)
            fclose(salida);
        return r;
    }
    int peor = SALIDA_VALIDO;
    for (int i = 2; i < argc; i++) {
        int r = comprueba(argv[i]);
        if (r > peor)
            peor = r;
    }
    return peor;
}
