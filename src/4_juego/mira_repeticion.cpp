// mira_repeticion.cpp -- the games kept with the records, watched from the records table,
// and a recording named on the command line.
#include "juego.h"

#include "diagnostico.h"
#include "plataforma.h"
#include "records.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstring>


namespace {

// The record being shown by the menu and the end of a game, on which a record's game plays.
datos_juego *datos_para_ver = nullptr;

// The recording named by --repeticion, checked at start-up.
repeticion pedida;
bool hay_pedida = false;

// The eight entries' files, and a spare that holds a game while a ring of them moves
// (two equal scores whose files are the other way round): read as one of them.
constexpr int NUM_FICHEROS = NUM_RECORDS + 1;
constexpr int RESERVA = NUM_RECORDS;
constexpr int NINGUNA = -1, NUEVA = -2;

bool ruta_de_fichero(int k, char *ruta, int tam)
{
    char nombre[32];
    if (k == RESERVA)
        snprintf(nombre, sizeof nombre, "reserva.qrp");
    else
        snprintf(nombre, sizeof nombre, "record%d.qrp", k + 1);
    return ruta_repeticion(ruta, tam, nombre);
}

bool es_de_la_entrada(const repeticion &r, int posicion)
{
    const reglas_juego reglas = records_con_efecto[posicion] ? REGLAS_CON_EFECTO : REGLAS_CLASICAS;
    return r.completa && r.puntos == records_puntos[posicion] &&
           r.nombre == records_nombres[posicion] && r.reglas == reglas;
}

bool lee_partida(int k, repeticion *r)
{
    char ruta[TAM_RUTA];
    std::string bytes;
    int version;
    return ruta_de_fichero(k, ruta, sizeof ruta) &&
           lee_fichero_binario(ruta, &bytes, TAM_MAXIMO_REPETICION) == 0 &&
           decodifica_repeticion(bytes, r, &version) == REPETICION_BIEN;
}

// A file left by a table that changed since, or by another copy of the game, is not the
// entry's game: only one holding the entry's score and name is offered. It is looked for
// in the entry's own file first, then in any other that is not in its own entry's place
// (a game that could not move with its entry is still that entry's).
bool lee_partida_de(int posicion, repeticion *r)
{
    if (lee_partida(posicion, r) && es_de_la_entrada(*r, posicion))
        return true;
    for (int k = 0; k < NUM_FICHEROS; k++)
        if (k != posicion && lee_partida(k, r) && es_de_la_entrada(*r, posicion) &&
            (k == RESERVA || !es_de_la_entrada(*r, k)))
            return true;
    return false;
}

bool tiene_partida(int posicion)
{
    repeticion r;
    return lee_partida_de(posicion, &r);
}

void mira_record(int posicion)
{
    repeticion r;
    if (!datos_para_ver || !lee_partida_de(posicion, &r))
        return;
    lprintf("mira_record: viendo la partida del record %d, de %s", posicion + 1,
            records_nombres[posicion]);
    reproduce_partida(datos_para_ver, &r, records_nombres[posicion]);
}

// ---- Moving the games with the table ----------------------------------------------------

enum clase_fichero : uint8_t {
    FICHERO_FALTA,      // no file
    FICHERO_PARTIDA,    // a game this build reads
    FICHERO_INSERVIBLE, // damaged: nobody's game
    FICHERO_INTOCABLE,  // another version's game, or no regular file: never touched
};

struct movimiento_repeticiones {
    char rutas[NUM_FICHEROS][TAM_RUTA];
    clase_fichero clase[NUM_FICHEROS];
    repeticion partidas[NUM_FICHEROS];
    const repeticion *nueva;
    // The game each file holds now: the number of the file it was read from, or NINGUNA.
    int contiene[NUM_FICHEROS];
    // The game each entry's file is to hold: a file's number, NUEVA or NINGUNA.
    int origen[NUM_RECORDS];
    bool cancelado[NUM_RECORDS];
    // A move out of the file failed: the game stays there, and nothing goes over it.
    bool fijo[NUM_FICHEROS];
};

clase_fichero clasifica(const char *ruta, repeticion *r)
{
    std::string bytes;
    const int leido = lee_fichero_binario(ruta, &bytes, TAM_MAXIMO_REPETICION);
    if (leido != 0)
        return leido == -1 && errno == ENOENT ? FICHERO_FALTA : FICHERO_INTOCABLE;
    int version;
    const int codigo = decodifica_repeticion(bytes, r, &version);
    if (codigo == REPETICION_BIEN)
        return FICHERO_PARTIDA;
    if (codigo == REPETICION_VERSION) {
        lprintf("asocia_repeticiones_records: la repeticion '%s' es de la version %d del "
                "formato; se deja como esta",
                ruta, version);
        return FICHERO_INTOCABLE;
    }
    lprintf("asocia_repeticiones_records: la repeticion '%s' no se puede usar", ruta);
    return FICHERO_INSERVIBLE;
}

bool lee_ficheros(movimiento_repeticiones *m)
{
    for (int k = 0; k < NUM_FICHEROS; k++) {
        if (!ruta_de_fichero(k, m->rutas[k], TAM_RUTA))
            return false;
        m->clase[k] = clasifica(m->rutas[k], &m->partidas[k]);
        m->contiene[k] = m->clase[k] == FICHERO_FALTA ? NINGUNA : k;
        m->fijo[k] = false;
    }
    return true;
}

// Each entry takes the first unused game that is its own: equal entries keep their games'
// order.
void asigna_partidas(movimiento_repeticiones *m)
{
    bool usada[NUM_FICHEROS] = {}, nueva_usada = false;
    for (int i = 0; i < NUM_RECORDS; i++) {
        m->origen[i] = NINGUNA;
        m->cancelado[i] = false;
        for (int k = 0; m->origen[i] == NINGUNA && k < NUM_FICHEROS; k++)
            if (m->clase[k] == FICHERO_PARTIDA && !usada[k] &&
                es_de_la_entrada(m->partidas[k], i)) {
                m->origen[i] = k;
                usada[k] = true;
            }
        if (m->origen[i] == NINGUNA && m->nueva && !nueva_usada &&
            es_de_la_entrada(*m->nueva, i)) {
            m->origen[i] = NUEVA;
            nueva_usada = true;
        }
    }
}

// The file holding a game now, or NINGUNA.
int donde_esta(const movimiento_repeticiones &m, int partida)
{
    for (int k = 0; k < NUM_FICHEROS; k++)
        if (m.contiene[k] == partida)
            return k;
    return NINGUNA;
}

bool pendiente(const movimiento_repeticiones &m, int i)
{
    return m.origen[i] != NINGUNA && !m.cancelado[i] && m.contiene[i] != m.origen[i];
}

// Whether the game in the file still has to move to an entry's file.
bool se_necesita(const movimiento_repeticiones &m, int k)
{
    for (int j = 0; j < NUM_RECORDS; j++)
        if (m.contiene[k] != NINGUNA && pendiente(m, j) && m.origen[j] == m.contiene[k])
            return true;
    return false;
}

// The new game that cannot reach its entry's file waits in the spare, where it is still
// offered for its entry.
void guarda_en_reserva(movimiento_repeticiones *m)
{
    if (m->clase[RESERVA] == FICHERO_INTOCABLE || m->fijo[RESERVA] || se_necesita(*m, RESERVA))
        return;
    if (guarda_repeticion("asocia_repeticiones_records", m->rutas[RESERVA], *m->nueva) == 0) {
        m->contiene[RESERVA] = NUEVA;
        m->fijo[RESERVA] = true;
    }
}

// The entry keeps no game in its file this time; the game meant for it stays where it is.
void cancela(movimiento_repeticiones *m, int i)
{
    m->cancelado[i] = true;
    if (m->origen[i] == NUEVA) {
        guarda_en_reserva(m);
        return;
    }
    const int f = donde_esta(*m, m->origen[i]);
    if (f != NINGUNA)
        m->fijo[f] = true;
}

// An entry whose file is another version's game gets nothing there: its own game stays
// where it is, and nothing goes over it.
void respeta_ajenos(movimiento_repeticiones *m)
{
    for (int i = 0; i < NUM_RECORDS; i++)
        if (m->clase[i] == FICHERO_INTOCABLE && m->origen[i] != NINGUNA)
            cancela(m, i);
}

// A game renamed from one file to another: no room needed, never half there.
bool mueve(movimiento_repeticiones *m, int de, int a)
{
    if (mueve_fichero(m->rutas[de], m->rutas[a]) != 0) {
        avisa_fallo_repeticiones("asocia_repeticiones_records", m->rutas[a], errno);
        return false;
    }
    m->contiene[a] = m->contiene[de];
    m->contiene[de] = NINGUNA;
    return true;
}

void lleva_partida(movimiento_repeticiones *m, int i)
{
    if (m->origen[i] != NUEVA) {
        if (!mueve(m, donde_esta(*m, m->origen[i]), i))
            cancela(m, i);
    } else if (guarda_repeticion("asocia_repeticiones_records", m->rutas[i], *m->nueva) == 0) {
        m->contiene[i] = NUEVA;
    } else {
        cancela(m, i);
    }
}

// Every file left holds a game some entry still wants: a ring. One of its games goes to
// the spare, which frees its file. False when the spare is itself wanted.
bool rompe_anillo(movimiento_repeticiones *m)
{
    for (int i = 0; i < NUM_RECORDS; i++) {
        if (!pendiente(*m, i))
            continue;
        if (m->clase[RESERVA] == FICHERO_INTOCABLE || m->fijo[RESERVA] || se_necesita(*m, RESERVA))
            return false;
        if (!mueve(m, i, RESERVA)) {
            m->fijo[i] = true;
            cancela(m, i);
        }
        return true;
    }
    return false;
}

// Each file is replaced only once the game it holds is where it goes: a kill at any moment
// leaves every game in some file, where the next start finds it. A move that fails leaves
// its game where it was, and nothing goes over that file.
void mueve_partidas(movimiento_repeticiones *m)
{
    for (bool cambio = true; cambio;) {
        cambio = false;
        for (int i = 0; i < NUM_RECORDS; i++) {
            if (!pendiente(*m, i) || (se_necesita(*m, i) && !m->fijo[i]))
                continue;
            if (m->fijo[i])
                cancela(m, i);
            else
                lleva_partida(m, i);
            cambio = true;
        }
        if (!cambio)
            cambio = rompe_anillo(m);
    }
    for (int i = 0; i < NUM_RECORDS; i++)
        if (pendiente(*m, i))
            cancela(m, i);
}

// Removes what no entry wants any more: a game whose entry left the table, a damaged file.
// Never another version's, nor a game that could not move to its entry.
void quita_sobrantes(const movimiento_repeticiones &m)
{
    for (int k = 0; k < NUM_FICHEROS; k++) {
        const bool en_su_sitio = k < NUM_RECORDS && m.origen[k] != NINGUNA &&
                                 m.contiene[k] == m.origen[k];
        if (m.contiene[k] == NINGUNA || en_su_sitio || m.fijo[k] ||
            m.clase[k] == FICHERO_INTOCABLE)
            continue;
        char conversion[TAM_RUTA];
        const char *nativa = ruta_para_sistema(m.rutas[k], conversion, sizeof conversion);
        if (nativa)
            borra_fichero(nativa);
    }
}

// Without the lock, another copy may be moving the same files (or be stopped halfway):
// moves made from this copy's reading could then put one over a game that copy just moved.
// With nothing there yet, there is nothing to put one over.
bool hay_ficheros(const movimiento_repeticiones &m)
{
    for (int k = 0; k < NUM_FICHEROS; k++)
        if (m.clase[k] != FICHERO_FALTA) {
            lprintf("asocia_repeticiones_records: otra copia del juego tiene las repeticiones; "
                    "se quedan donde estan");
            return true;
        }
    return false;
}

} // namespace

void limpia_repeticiones()
{
    char ruta[TAM_RUTA];
    if (ficheros_sin_sitio || !ruta_de_fichero(0, ruta, sizeof ruta))
        return;
    // Under the lock only: a copy moving its games holds it while its temporaries exist.
    int cerrojo = toma_cerrojo("limpia_repeticiones", ruta);
    if (cerrojo >= 0)
        limpia_temporales_de_extension(ruta);
    suelta_cerrojo(cerrojo);
}

void asocia_repeticiones_records(const repeticion *nueva, bool quitar)
{
    if (ficheros_sin_sitio)
        return;
    char carpeta[TAM_RUTA];
    if (!ruta_de_fichero(0, carpeta, sizeof carpeta))
        return;
    // Every recording there is, read whole first, under the lock the other copies take.
    movimiento_repeticiones m;
    m.nueva = nueva;
    int cerrojo = toma_cerrojo("asocia_repeticiones_records", carpeta);
    if (lee_ficheros(&m) && (cerrojo >= 0 || !hay_ficheros(m))) {
        asigna_partidas(&m);
        respeta_ajenos(&m);
        mueve_partidas(&m);
        if (quitar)
            quita_sobrantes(m);
    }
    suelta_cerrojo(cerrojo);
}

void permite_ver_records(datos_juego *datos)
{
    datos_para_ver = datos;
    if (datos)
        fija_reproductor_records(tiene_partida, mira_record);
    else
        fija_reproductor_records(nullptr, nullptr);
}

int pide_repeticion(const char *ruta)
{
    hay_pedida = false;
    pedida = {};
    if (lee_repeticion("decodifica_linea_de_comandos", ruta, &pedida) != 0)
        return ESTADO_REPETICION_MALA;
    hay_pedida = true;
    return 0;
}

bool hay_repeticion_pedida()
{
    return hay_pedida;
}

int mira_repeticion_pedida()
{
    lprintf("Creando estructura de datos jugador");
    datos_juego *datos = inicializa_datos_juego();
    if (!datos)
        return 2;
    int resultado = reproduce_partida(datos, &pedida, pedida.nombre.c_str());
    lprintf("Desinicializando juego...");
    destruye_datos_juego(datos);
    return resultado;
}
