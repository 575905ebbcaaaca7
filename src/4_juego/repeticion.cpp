// repeticion.cpp -- recordings of games: the file format, its safe reading and writing,
// the game being recorded and the recording being played.
#include "juego_interno.h"

#include "diagnostico.h"
#include "plataforma.h"

#include <allegro.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr char MAGIA[4] = {'Q', 'R', 'P', '\x1a'};
// magic, version u16, flags u16, first level u8, name bytes u8, score i32,
// serves u32, frames u32, payload bytes u32.
constexpr size_t TAM_CABECERA = 4 + 2 + 2 + 1 + 1 + 4 + 4 + 4 + 4;
constexpr size_t TAM_CRC = 4;
constexpr uint32_t BANDERA_COMPLETA = 0x0001;
constexpr uint32_t BANDERA_DEJA_ENTRE_NIVELES = 0x0002;
constexpr uint32_t BANDERAS_VALIDAS_1 = BANDERA_COMPLETA | BANDERA_DEJA_ENTRE_NIVELES;
// From version 2 on: the rules con efecto, and the ball's speed at the serve (a
// velocidad_saque; 3 is none). A version 1 file is a classic game served at normal speed.
constexpr uint32_t BANDERA_CON_EFECTO = 0x0004;
constexpr int DESPLAZAMIENTO_SAQUE = 8;
constexpr uint32_t BANDERAS_SAQUE = 0x0300;
constexpr uint32_t BANDERAS_VALIDAS = BANDERAS_VALIDAS_1 | BANDERA_CON_EFECTO | BANDERAS_SAQUE;
constexpr size_t MAX_NOMBRE = 96; // 24 characters of up to four bytes
// A stall of an hour is one frame; anything beyond is no game.
constexpr uint32_t MAX_TICKS_FOTOGRAMA = 360000;

// The first byte of a frame, its top bit clear: how the horizontal input is held, what
// follows, its ticks.
constexpr uint8_t F_MOV_NADA = 0x00, F_MOV_IZQUIERDA = 0x01, F_MOV_DERECHA = 0x02,
                  F_MOV_LIBRE = 0x03, F_MOV = 0x03; // a signed byte follows
constexpr uint8_t F_RATON = 0x04;                   // a signed 16-bit field follows
constexpr uint8_t F_SUCESOS = 0x08;                 // a byte of SUCESO_* follows
constexpr int F_TICKS_DESPLAZAMIENTO = 4;           // 1..7 ticks; 0: a varint follows
constexpr uint32_t F_TICKS_MAXIMO = 7;
// A byte with its top bit set holds two plain frames (an arrow or none, 1 to 3 ticks, no
// mouse, no event), the common case at 35 to 100 frames a second: 0x80 + 9a + b, each of
// a and b being 3 * (none, left, right) + ticks - 1.
constexpr uint8_t F_PAR = 0x80;
constexpr int SENCILLOS = 9;

// While a game plays, its recording is written at each serve and at least this often.
constexpr int32_t TICKS_ENTRE_GUARDADOS = 3000;

uint32_t crc32(const unsigned char *p, size_t n)
{
    static uint32_t tabla[256];
    if (!tabla[1])
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            tabla[i] = c;
        }
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++)
        c = tabla[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void pon_u16(std::string *s, uint32_t v)
{
    s->push_back(static_cast<char>(v & 0xFF));
    s->push_back(static_cast<char>((v >> 8) & 0xFF));
}

void pon_u32(std::string *s, uint32_t v)
{
    pon_u16(s, v & 0xFFFF);
    pon_u16(s, v >> 16);
}

void pon_varint(std::string *s, uint32_t v)
{
    while (v >= 0x80) {
        s->push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    s->push_back(static_cast<char>(v));
}

// Reads what a decoder is given, never past its end.
struct lector {
    const unsigned char *p;
    size_t n, i = 0;
    bool u8(uint32_t *v)
    {
        if (i >= n)
            return false;
        *v = p[i++];
        return true;
    }
    bool u16(uint32_t *v)
    {
        uint32_t a, b;
        if (!u8(&a) || !u8(&b))
            return false;
        *v = a | (b << 8);
        return true;
    }
    bool u32(uint32_t *v)
    {
        uint32_t a, b;
        if (!u16(&a) || !u16(&b))
            return false;
        *v = a | (b << 16);
        return true;
    }
    bool varint(uint32_t *v)
    {
        *v = 0;
        for (int k = 0; k < 5; k++) {
            uint32_t b;
            if (!u8(&b))
                return false;
            if (k == 4 && b > 0x0F)
                return false;
            *v |= (b & 0x7F) << (7 * k);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
};

// A frame a pair byte can hold: its number 0-8, or -1.
int sencillo(const fotograma_grabado &f)
{
    if (f.raton != 0 || f.sucesos != 0 || f.ticks < 1 || f.ticks > 3)
        return -1;
    int mov = f.mov_x == 0                    ? 0
              : f.mov_x == -MOVIMIENTO_FLECHA ? 1
              : f.mov_x == MOVIMIENTO_FLECHA  ? 2
                                              : -1;
    return mov < 0 ? -1 : 3 * mov + f.ticks - 1;
}

fotograma_grabado de_sencillo(int n)
{
    fotograma_grabado f;
    const int8_t movimientos[] = {0, -MOVIMIENTO_FLECHA, MOVIMIENTO_FLECHA};
    f.mov_x = movimientos[n / 3];
    f.ticks = n % 3 + 1;
    return f;
}

void codifica_fotograma(std::string *s, const fotograma_grabado &f)
{
    uint8_t cabeza = F_MOV_NADA;
    if (f.mov_x == -MOVIMIENTO_FLECHA)
        cabeza = F_MOV_IZQUIERDA;
    else if (f.mov_x == MOVIMIENTO_FLECHA)
        cabeza = F_MOV_DERECHA;
    else if (f.mov_x != 0)
        cabeza = F_MOV_LIBRE;
    if (f.raton != 0)
        cabeza |= F_RATON;
    if (f.sucesos != 0)
        cabeza |= F_SUCESOS;
    if (f.ticks >= 1 && static_cast<uint32_t>(f.ticks) <= F_TICKS_MAXIMO)
        cabeza |= static_cast<uint8_t>(f.ticks << F_TICKS_DESPLAZAMIENTO);
    s->push_back(static_cast<char>(cabeza));
    if ((cabeza & F_MOV) == F_MOV_LIBRE)
        s->push_back(static_cast<char>(f.mov_x));
    if (cabeza & F_RATON)
        pon_u16(s, static_cast<uint16_t>(f.raton));
    if (cabeza & F_SUCESOS)
        s->push_back(static_cast<char>(f.sucesos));
    if (!(cabeza >> F_TICKS_DESPLAZAMIENTO))
        pon_varint(s, static_cast<uint32_t>(f.ticks));
}

void codifica_fotogramas(std::string *s, const std::vector<fotograma_grabado> &fotogramas)
{
    for (size_t i = 0; i < fotogramas.size(); i++) {
        int a = sencillo(fotogramas[i]);
        int b = i + 1 < fotogramas.size() ? sencillo(fotogramas[i + 1]) : -1;
        if (a >= 0 && b >= 0) {
            s->push_back(static_cast<char>(F_PAR + SENCILLOS * a + b));
            i++;
        } else {
            codifica_fotograma(s, fotogramas[i]);
        }
    }
}

// One frame, or two from a pair byte (*dos set then, the second in f[1]).
bool decodifica_fotograma(lector *l, fotograma_grabado *f, bool *dos)
{
    uint32_t cabeza, v;
    if (!l->u8(&cabeza))
        return false;
    *dos = (cabeza & F_PAR) != 0;
    if (*dos) {
        uint32_t par = cabeza - F_PAR;
        if (par >= SENCILLOS * SENCILLOS)
            return false;
        f[0] = de_sencillo(static_cast<int>(par / SENCILLOS));
        f[1] = de_sencillo(static_cast<int>(par % SENCILLOS));
        return true;
    }
    *f = {};
    switch (cabeza & F_MOV) {
    case F_MOV_IZQUIERDA:
        f->mov_x = -MOVIMIENTO_FLECHA;
        break;
    case F_MOV_DERECHA:
        f->mov_x = MOVIMIENTO_FLECHA;
        break;
    case F_MOV_LIBRE:
        if (!l->u8(&v))
            return false;
        f->mov_x = static_cast<int8_t>(v);
        break;
    default:
        break;
    }
    if (cabeza & F_RATON) {
        if (!l->u16(&v))
            return false;
        f->raton = static_cast<int16_t>(v);
        // Only a paddle centre the mouse can lead to: inside the field, never 0.
        if (f->raton < CENTRO_MINIMO_RAQUETA || f->raton > CENTRO_MAXIMO_RAQUETA)
            return false;
    }
    if (cabeza & F_SUCESOS) {
        if (!l->u8(&v) || (v & ~SUCESOS_VALIDOS))
            return false;
        f->sucesos = static_cast<uint8_t>(v);
    }
    uint32_t ticks = cabeza >> F_TICKS_DESPLAZAMIENTO;
    if (!ticks && !l->varint(&ticks))
        return false;
    if (ticks < 1 || ticks > MAX_TICKS_FOTOGRAMA)
        return false;
    f->ticks = static_cast<int32_t>(ticks);
    return true;
}

// The frames and serves of a payload, which must end exactly with the last frame.
bool decodifica_contenido(lector *l, uint32_t saques, uint32_t fotogramas, repeticion *r)
{
    // Each serve is a byte and each frame at least half of one: the counts cannot promise
    // more than the payload holds, whatever they say.
    if (saques > l->n - l->i)
        return false;
    r->saques.resize(saques);
    for (uint32_t k = 0; k < saques; k++) {
        uint32_t v;
        if (!l->u8(&v) || v > 63)
            return false;
        r->saques[k] = static_cast<uint8_t>(v);
    }
    // A pair byte holds two: the count cannot promise more than twice the bytes left.
    if (fotogramas / 2 > l->n - l->i)
        return false;
    r->fotogramas.resize(fotogramas);
    for (uint32_t k = 0; k < fotogramas; k++) {
        fotograma_grabado f[2];
        bool dos;
        if (!decodifica_fotograma(l, f, &dos) || (dos && k + 1 >= fotogramas))
            return false;
        r->fotogramas[k] = f[0];
        if (dos)
            r->fotogramas[++k] = f[1];
    }
    return l->i == l->n;
}

// ---- The game being recorded, the recording being played ------------------------------

struct grabacion {
    bool activa = false;
    repeticion r;
    int32_t ticks_sin_guardar = 0;
};
grabacion en_curso;

// The replay in progress: its place in the recording and how it goes.
struct reproduccion {
    const repeticion *r = nullptr;
    size_t saque = 0, fotograma = 0;
    marcha_reproduccion marcha;
};
reproduccion en_pantalla;

} // namespace

std::string codifica_repeticion(const repeticion &r)
{
    std::string contenido;
    for (uint8_t a : r.saques)
        contenido.push_back(static_cast<char>(a));
    codifica_fotogramas(&contenido, r.fotogramas);
    std::string nombre = r.nombre.substr(0, MAX_NOMBRE);

    std::string s(MAGIA, sizeof MAGIA);
    // The lowest version that holds the game: a classic one at normal speed is written as
    // the builds before the options wrote it, byte for byte.
    const bool como_antes = r.reglas == REGLAS_CLASICAS && r.saque == SAQUE_NORMAL;
    uint32_t banderas = (r.completa ? BANDERA_COMPLETA : 0) |
                        (r.deja_entre_niveles ? BANDERA_DEJA_ENTRE_NIVELES : 0);
    if (!como_antes)
        banderas |= (r.reglas == REGLAS_CON_EFECTO ? BANDERA_CON_EFECTO : 0) |
                    (static_cast<uint32_t>(r.saque) << DESPLAZAMIENTO_SAQUE);
    pon_u16(&s, como_antes ? VERSION_REPETICION_CLASICA : VERSION_REPETICION);
    pon_u16(&s, banderas);
    s.push_back(static_cast<char>(r.nivel_inicial));
    s.push_back(static_cast<char>(nombre.size()));
    pon_u32(&s, static_cast<uint32_t>(r.puntos));
    pon_u32(&s, static_cast<uint32_t>(r.saques.size()));
    pon_u32(&s, static_cast<uint32_t>(r.fotogramas.size()));
    pon_u32(&s, static_cast<uint32_t>(contenido.size()));
    s += nombre;
    s += contenido;
    s.append(TAM_CRC, '\0');
    sella_repeticion(&s);
    return s;
}

void sella_repeticion(std::string *bytes)
{
    if (!bytes || bytes->size() < TAM_CRC)
        return;
    const size_t n = bytes->size() - TAM_CRC;
    std::string sello;
    pon_u32(&sello, crc32(reinterpret_cast<const unsigned char *>(bytes->data()), n));
    bytes->replace(n, TAM_CRC, sello);
}

resultado_repeticion decodifica_repeticion(const std::string &bytes, repeticion *r,
                                           int *version)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    if (n < sizeof MAGIA)
        return memcmp(p, MAGIA, n) == 0 ? REPETICION_CORTA : REPETICION_AJENA;
    if (memcmp(p, MAGIA, sizeof MAGIA) != 0)
        return REPETICION_AJENA;
    lector l{p, n, sizeof MAGIA};
    uint32_t v, banderas, nivel, largo_nombre, puntos, saques, fotogramas, contenido;
    if (!l.u16(&v))
        return REPETICION_CORTA;
    if (version)
        *version = static_cast<int>(v);
    if (v != VERSION_REPETICION_CLASICA && v != VERSION_REPETICION)
        return REPETICION_VERSION;
    if (!l.u16(&banderas) || !l.u8(&nivel) || !l.u8(&largo_nombre) || !l.u32(&puntos) ||
        !l.u32(&saques) || !l.u32(&fotogramas) || !l.u32(&contenido))
        return REPETICION_CORTA;
    // 64-bit sums: a declared size near 4 GB must not wrap around.
    const unsigned long long total =
        TAM_CABECERA + 0ull + largo_nombre + contenido + TAM_CRC;
    if (n < total)
        return REPETICION_CORTA;
    if (n > total)
        return REPETICION_SOBRANTE;
    uint32_t guardado = p[n - 4] | (p[n - 3] << 8) | (p[n - 2] << 16) |
                        (static_cast<uint32_t>(p[n - 1]) << 24);
    if (crc32(p, n - TAM_CRC) != guardado)
        return REPETICION_DANADA;

    const bool primera = v == VERSION_REPETICION_CLASICA;
    const uint32_t saque =
        primera ? uint32_t(SAQUE_NORMAL) : (banderas & BANDERAS_SAQUE) >> DESPLAZAMIENTO_SAQUE;
    if ((banderas & ~(primera ? BANDERAS_VALIDAS_1 : BANDERAS_VALIDAS)) != 0 ||
        saque >= NUM_VELOCIDADES_SAQUE || nivel < 1 || nivel > ULTIMO_NIVEL ||
        largo_nombre > MAX_NOMBRE)
        return REPETICION_IMPOSIBLE;
    r->saque = static_cast<velocidad_saque>(saque);
    r->reglas = (banderas & BANDERA_CON_EFECTO) ? REGLAS_CON_EFECTO : REGLAS_CLASICAS;
    r->completa = (banderas & BANDERA_COMPLETA) != 0;
    r->deja_entre_niveles = (banderas & BANDERA_DEJA_ENTRE_NIVELES) != 0;
    r->nivel_inicial = static_cast<int>(nivel);
    r->puntos = static_cast<int32_t>(puntos);
    r->nombre.assign(bytes, TAM_CABECERA, largo_nombre);
    if (r->nombre.find('\0') != std::string::npos ||
        !es_texto_utf8(r->nombre.data(), r->nombre.size()))
        return REPETICION_IMPOSIBLE;
    lector cuerpo{p + TAM_CABECERA + largo_nombre, contenido};
    if (!decodifica_contenido(&cuerpo, saques, fotogramas, r))
        return REPETICION_IMPOSIBLE;
    return REPETICION_BIEN;
}

const char *motivo_repeticion(int codigo)
{
    switch (codigo) {
    case REPETICION_BIEN:
        return "esta bien";
    case REPETICION_CORTA:
        return "esta cortada: tiene menos bytes de los que declara";
    case REPETICION_AJENA:
        return "no es una repeticion de Proyecto Quimbelo";
    case REPETICION_VERSION:
        return "es de otra version del formato";
    case REPETICION_SOBRANTE:
        return "tiene bytes de mas tras su final";
    case REPETICION_DANADA:
        return "esta danada: su suma de control no cuadra";
    default:
        return "tiene valores que ninguna partida da";
    }
}

int lee_repeticion(const char *funcion, const char *ruta, repeticion *r)
{
    if (!funcion || !ruta || !r) {
        eprintf("lee_repeticion: puntero nulo");
        return ESTADO_REPETICION_MALA;
    }
    std::string bytes;
    int leido = lee_fichero_binario(ruta, &bytes, TAM_MAXIMO_REPETICION);
    if (leido == FICHERO_NO_REGULAR) {
        eprintf("%s: la repeticion '%s' no es un fichero regular", funcion, ruta);
        return ESTADO_REPETICION_MALA;
    }
    if (leido != 0) {
        const char *causa = errno == EFBIG ? "es demasiado grande" : strerror(errno);
        eprintf("%s: no se pudo leer la repeticion '%s': %s", funcion, ruta, causa);
        return ESTADO_REPETICION_MALA;
    }
    int version = 0;
    int codigo = decodifica_repeticion(bytes, r, &version);
    if (codigo == REPETICION_VERSION) {
        eprintf(
            "%s: la repeticion '%s' es de la version %d del formato; este juego lee hasta la %d",
            funcion, ruta, version, VERSION_REPETICION);
        return ESTADO_REPETICION_MALA;
    }
    if (codigo != REPETICION_BIEN) {
        eprintf("%s: la repeticion '%s' %s", funcion, ruta, motivo_repeticion(codigo));
        return ESTADO_REPETICION_MALA;
    }
    return 0;
}

void avisa_fallo_repeticiones(const char *funcion, const char *ruta, int error)
{
    std::string carpeta = ruta;
    const size_t barra = carpeta.rfind('/');
    carpeta = barra == std::string::npos ? "." : carpeta.substr(0, barra);
    eprintf_una_vez(funcion, "no se pudieron guardar las repeticiones en %s: %s",
                    carpeta.c_str(), strerror(error));
}

int guarda_repeticion(const char *funcion, const char *ruta, const repeticion &r)
{
    // Where the player's files cannot be kept, neither are the games.
    if (ficheros_sin_sitio)
        return -1;
    if (escribe_fichero_binario(ruta, codifica_repeticion(r)) == 0)
        return 0;
    avisa_fallo_repeticiones(funcion, ruta, errno);
    return -1;
}

bool ruta_repeticion(char *ruta, int tam, const char *nombre)
{
    char carpeta[TAM_RUTA];
    replace_filename(carpeta, fichero_records, "repeticiones", sizeof carpeta);
    if (!cabe_en(carpeta, sizeof carpeta))
        return false;
    append_filename(ruta, carpeta, nombre, tam);
    return cabe_en(ruta, tam);
}

// ---- Recording ------------------------------------------------------------------------------

void empieza_grabacion(int nivel_inicial, velocidad_saque saque, reglas_juego reglas)
{
    en_curso = {};
    en_curso.activa = true;
    en_curso.r.nivel_inicial = nivel_inicial;
    en_curso.r.saque = saque;
    en_curso.r.reglas = reglas;
}

bool grabando()
{
    return en_curso.activa;
}

void graba_saque(fixed angulo)
{
    if (en_curso.activa)
        en_curso.r.saques.push_back(static_cast<uint8_t>((angulo >> 16) - 32));
}

void graba_fotograma(const datos_juego *datos, int32_t ticks, uint8_t sucesos)
{
    if (!en_curso.activa || !datos)
        return;
    // Every input field the ticks read; a new one goes here and into the replay's copy.
    fotograma_grabado f;
    f.ticks = ticks;
    f.mov_x = datos->mov_x;
    f.raton = static_cast<int16_t>(datos->raqueta_raton >> 16); // whole pixels, 0 unled
    f.sucesos = sucesos;
    en_curso.r.fotogramas.push_back(f);
    en_curso.ticks_sin_guardar += ticks;
    if (en_curso.ticks_sin_guardar >= TICKS_ENTRE_GUARDADOS)
        guarda_grabacion();
}

void graba_abandono_entre_niveles()
{
    if (en_curso.activa)
        en_curso.r.deja_entre_niveles = true;
}

void guarda_grabacion()
{
    if (!en_curso.activa)
        return;
    en_curso.ticks_sin_guardar = 0;
    char ruta[TAM_RUTA];
    if (!ruta_repeticion(ruta, sizeof ruta, "ultima.qrp"))
        return;
    // The lock only keeps a starting copy from taking the temporary: play never waits for it.
    int cerrojo = prueba_cerrojo(ruta);
    guarda_repeticion("guarda_grabacion", ruta, en_curso.r);
    suelta_cerrojo(cerrojo);
}

repeticion termina_grabacion(int32_t puntos)
{
    en_curso.r.puntos = puntos;
    en_curso.r.completa = true;
    guarda_grabacion();
    en_curso.activa = false;
    repeticion r = std::move(en_curso.r);
    en_curso = {};
    return r;
}

// ---- Playing ----------------------------------------------------------------------------------

void empieza_reproduccion(const repeticion *r)
{
    en_pantalla = {r, 0, 0, {}};
    en_pantalla.marcha.deja_entre_niveles = r && r->deja_entre_niveles;
}

marcha_reproduccion &marcha_de_la_reproduccion()
{
    return en_pantalla.marcha;
}

bool reproduciendo()
{
    return en_pantalla.r != nullptr;
}

bool toma_saque_reproducido(fixed *angulo)
{
    if (!en_pantalla.r || en_pantalla.saque >= en_pantalla.r->saques.size())
        return false;
    *angulo = (en_pantalla.r->saques[en_pantalla.saque++] + 32) << 16;
    return true;
}

bool toma_fotograma_reproducido(fotograma_grabado *f)
{
    if (!en_pantalla.r || en_pantalla.fotograma >= en_pantalla.r->fotogramas.size())
        return false;
    *f = en_pantalla.r->fotogramas[en_pantalla.fotograma++];
    return true;
}

size_t fotogramas_por_reproducir()
{
    return en_pantalla.r ? en_pantalla.r->fotogramas.size() - en_pantalla.fotograma : 0;
}

void termina_reproduccion()
{
    en_pantalla.r = nullptr;
    en_pantalla.saque = en_pantalla.fotograma = 0;
}
