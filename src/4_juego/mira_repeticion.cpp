// mira_repeticion.cpp -- the games kept with the records, watched from the records table,
// and a recording named on the command line.
#include "juego.h"

#include "diagnostico.h"
#include "plataforma.h"
#include "records.h"

#include <allegro.h>

#include <cstdio>
#include <cstring>


namespace {

// The record being shown by the menu and the end of a game, on which a record's game plays.
datos_juego *datos_para_ver = nullptr;

// The recording named by --repeticion, checked at start-up.
repeticion pedida;
bool hay_pedida = false;

bool ruta_de_record(int posicion, char *ruta, int tam)
{
    char nombre[32];
    snprintf(nombre, sizeof nombre, "record%d.qrp", posicion + 1);
    return ruta_repeticion(ruta, tam, nombre);
}

bool es_de_la_entrada(const repeticion &r, int posicion)
{
    return r.completa && r.puntos == records_puntos[posicion] &&
           r.nombre == records_nombres[posicion];
}

// A file left by a table that changed since, or by another copy of the game, is not the
// entry's game: only one holding the entry's score and name is offered.
bool lee_partida_de(int posicion, repeticion *r)
{
    char ruta[TAM_RUTA];
    std::string bytes;
    int version;
    return ruta_de_record(posicion, ruta, sizeof ruta) &&
           lee_fichero_binario(ruta, &bytes, TAM_MAXIMO_REPETICION) == 0 &&
           decodifica_repeticion(bytes, r, &version) == REPETICION_BIEN &&
           es_de_la_entrada(*r, posicion);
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

} // namespace

void asocia_repeticiones_records(const repeticion *nueva, bool quita_sobrantes)
{
    if (ficheros_sin_sitio)
        return;
    // Every recording there is, read whole first: a file is then rewritten only from memory.
    repeticion leidas[NUM_RECORDS];
    bool valida[NUM_RECORDS] = {};
    char rutas[NUM_RECORDS][TAM_RUTA];
    for (int i = 0; i < NUM_RECORDS; i++) {
        if (!ruta_de_record(i, rutas[i], TAM_RUTA))
            return;
        std::string bytes;
        if (lee_fichero_binario(rutas[i], &bytes, TAM_MAXIMO_REPETICION) != 0)
            continue;
        int version;
        valida[i] = decodifica_repeticion(bytes, &leidas[i], &version) == REPETICION_BIEN;
        if (!valida[i])
            lprintf("asocia_repeticiones_records: la repeticion '%s' no se puede usar", rutas[i]);
    }
    bool nueva_usada = false, usada[NUM_RECORDS] = {};
    for (int i = 0; i < NUM_RECORDS; i++) {
        // The first unused one that is the entry's: equal entries keep their games' order.
        int origen = -1;
        for (int k = 0; origen < 0 && k < NUM_RECORDS; k++)
            if (valida[k] && !usada[k] && es_de_la_entrada(leidas[k], i))
                origen = k;
        if (origen >= 0) {
            usada[origen] = true;
            if (origen != i)
                guarda_repeticion("asocia_repeticiones_records", rutas[i], leidas[origen]);
            continue;
        }
        if (nueva && !nueva_usada && es_de_la_entrada(*nueva, i)) {
            nueva_usada = true;
            guarda_repeticion("asocia_repeticiones_records", rutas[i], *nueva);
            continue;
        }
        char conversion[TAM_RUTA];
        const char *nativa = ruta_para_sistema(rutas[i], conversion, sizeof conversion);
        if (quita_sobrantes && nativa)
            borra_fichero(nativa);
    }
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
