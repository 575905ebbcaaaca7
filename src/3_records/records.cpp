// records.cpp -- the table of best scores and the records file beside the
// executable: read at start-up, merged with the file on disk and written whole
// whenever a record is named and at shutdown.
#include "records.h"

#include "diagnostico.h"
#include "plataforma.h"

#include <allegro.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

int32_t records_puntos[NUM_RECORDS] = {666, 512, 440, 256, 192, 128, 64, 24};
char records_nombres[NUM_RECORDS][TAM_NOMBRE];
bool records_con_efecto[NUM_RECORDS];

namespace {

constexpr const char *SECCION_RECORDS = "hiscore";
constexpr const char *NOMBRE_POR_DEFECTO = "Zoilo Trax";
constexpr int TAM_CLAVE = 256;
constexpr const char *CON_EFECTO = "con_efecto"; // the value of reglasN; missing: classic

struct record {
    int32_t puntos;
    char nombre[TAM_NOMBRE];
    bool con_efecto;
};

struct tabla_records {
    record filas[NUM_RECORDS];
};

// The table as the records file held it when last read or written: what this run
// added is what its table holds beyond it.
tabla_records en_disco;

// The records won in this run, best first: each save puts back any of them that the
// file lacks, whatever another copy of the game did to it meanwhile.
record propios[NUM_RECORDS];
int num_propios = 0;

// An empty name is the default one as the file gives it back.
const char *nombre_leido(const record &r)
{
    return r.nombre[0] ? r.nombre : NOMBRE_POR_DEFECTO;
}

bool mismo_record(const record &a, const record &b)
{
    return a.puntos == b.puntos && a.con_efecto == b.con_efecto &&
           strcmp(nombre_leido(a), nombre_leido(b)) == 0;
}

// Key n of the file is slot n - 1 of the table.
void forma_clave(char *clave, const char *base, int slot)
{
    uszprintf(clave, TAM_CLAVE, "%s%d", base, slot + 1);
}

tabla_records tabla_actual()
{
    tabla_records t;
    for (int i = 0; i < NUM_RECORDS; i++) {
        t.filas[i].puntos = records_puntos[i];
        memcpy(t.filas[i].nombre, records_nombres[i], sizeof t.filas[i].nombre);
        t.filas[i].con_efecto = records_con_efecto[i];
    }
    return t;
}

void pon_tabla_actual(const tabla_records &t)
{
    for (int i = 0; i < NUM_RECORDS; i++) {
        records_puntos[i] = t.filas[i].puntos;
        memcpy(records_nombres[i], t.filas[i].nombre, sizeof records_nombres[i]);
        records_con_efecto[i] = t.filas[i].con_efecto;
    }
}

// A score from the current configuration. A number beyond a score's range is clamped
// to it: wrapped round, a hand-edited -2147483649 would top the table.
int32_t lee_puntos(const char *clave, int32_t por_defecto)
{
    const char *valor = get_config_string(SECCION_RECORDS, clave, nullptr);
    if (!valor)
        return por_defecto;
    // Read as the library reads an integer (base from the prefix, 0 for no number), wider.
    long long numero = strtoll(valor, nullptr, 0);
    return static_cast<int32_t>(std::clamp<long long>(numero, INT32_MIN, INT32_MAX));
}

// The table a records text holds; a missing score keeps the one in *t.
void lee_tabla(const std::string &texto, tabla_records *t)
{
    // The program's configuration stays untouched behind the records text.
    detiene_entrada_x();
    push_config_state();
    set_config_data(texto.data(), static_cast<int>(texto.size()));
    for (int i = 0; i < NUM_RECORDS; i++) {
        char clave[TAM_CLAVE];
        forma_clave(clave, "score", i);
        t->filas[i].puntos = lee_puntos(clave, t->filas[i].puntos);
        forma_clave(clave, "name", i);
        const char *nombre = get_config_string(SECCION_RECORDS, clave, NOMBRE_POR_DEFECTO);
        // An empty value is no key once written back: it reads as a missing one now.
        if (!nombre[0])
            nombre = NOMBRE_POR_DEFECTO;
        // Cut to 24 characters, whole, within the slot's bytes.
        ustrzncpy(t->filas[i].nombre, sizeof t->filas[i].nombre, nombre, LONG_NOMBRE);
        forma_clave(clave, "reglas", i);
        const char *reglas = get_config_string(SECCION_RECORDS, clave, "");
        t->filas[i].con_efecto = ustricmp(reglas, CON_EFECTO) == 0;
    }
    pop_config_state();
    reanuda_entrada_x();
}

tabla_records tabla_inicial()
{
    tabla_records t{};
    for (int i = 0; i < NUM_RECORDS; i++)
        t.filas[i].puntos = TABLA_INICIAL[i];
    return t;
}

template <size_t N> int veces(const record (&filas)[N], int n, const record &r)
{
    int k = 0;
    for (int i = 0; i < n; i++)
        k += mismo_record(filas[i], r);
    return k;
}

// The file's table with what this run added since, and with this run's own records the
// file lacks: each entry once, best first, an added record below the stored ones it only
// equals, eight kept.
tabla_records mezcla(const tabla_records &disco, const tabla_records &nuestra,
                     const tabla_records &base)
{
    record todas[3 * NUM_RECORDS];
    int n = 0;
    for (const record &r : disco.filas)
        todas[n++] = r;
    record vistas[2 * NUM_RECORDS];
    int num_vistas = 0;
    auto anade = [&](const record &r) {
        if (veces(vistas, num_vistas, r) > 0)
            return;
        vistas[num_vistas++] = r;
        // Held beyond what the file had when last seen: added since. Won in this run
        // beyond what the file holds now: lost by another copy's save.
        const int en_disco_ahora = veces(disco.filas, NUM_RECORDS, r);
        const int nuevas = veces(nuestra.filas, NUM_RECORDS, r) - veces(base.filas, NUM_RECORDS, r);
        const int perdidas = veces(propios, num_propios, r) - en_disco_ahora;
        for (int k = std::max({0, nuevas, perdidas}); k > 0 && n < 3 * NUM_RECORDS; k--)
            todas[n++] = r;
    };
    for (const record &r : nuestra.filas)
        anade(r);
    for (int i = 0; i < num_propios; i++)
        anade(propios[i]);
    std::stable_sort(todas, todas + n,
                     [](const record &a, const record &b) { return a.puntos > b.puntos; });
    tabla_records t{};
    std::copy(todas, todas + NUM_RECORDS, t.filas);
    return t;
}

// Keeps the record in the slot among this run's own; the lowest goes when they are many.
void anota_propio(int posicion)
{
    record r;
    r.puntos = records_puntos[posicion];
    memcpy(r.nombre, records_nombres[posicion], sizeof r.nombre);
    r.con_efecto = records_con_efecto[posicion];
    if (num_propios == NUM_RECORDS) {
        if (r.puntos <= propios[NUM_RECORDS - 1].puntos)
            return;
        num_propios--;
    }
    int i = num_propios++;
    for (; i > 0 && propios[i - 1].puntos < r.puntos; i--)
        propios[i] = propios[i - 1];
    propios[i] = r;
}

// The records text with the keys of the table (score, name, and the rule set of those
// under the aiming rules), in the library's own format
// and with every other line of the file kept; false when it cannot be made.
bool escribe_tabla(const std::string &texto, const tabla_records &t, std::string *nuevo)
{
    configuracion_en_memoria memoria;
    if (abre_configuracion_en_memoria(&memoria, texto) != 0)
        return false;
    detiene_entrada_x();
    push_config_state();
    set_config_file(memoria.ruta);
    for (int i = 0; i < NUM_RECORDS; i++) {
        char clave[TAM_CLAVE];
        forma_clave(clave, "score", i);
        set_config_int(SECCION_RECORDS, clave, t.filas[i].puntos);
        forma_clave(clave, "name", i);
        set_config_string(SECCION_RECORDS, clave, t.filas[i].nombre);
        // A classic entry has no key: the file stays as the builds before wrote it.
        forma_clave(clave, "reglas", i);
        set_config_string(SECCION_RECORDS, clave, t.filas[i].con_efecto ? CON_EFECTO : nullptr);
    }
    flush_config_file();
    pop_config_state();
    reanuda_entrada_x();
    bool hecho = texto_de_configuracion(memoria, nuevo) == 0;
    cierra_configuracion_en_memoria(&memoria);
    return hecho;
}

} // namespace

void carga_records()
{
    // Under the lock only, so that no temporary of a copy writing now is taken.
    int cerrojo = toma_cerrojo("carga_records", fichero_records);
    if (cerrojo >= 0)
        limpia_temporales(fichero_records);
    suelta_cerrojo(cerrojo);
    std::string texto;
    // A file that cannot be used gives the table a missing file gives.
    lee_fichero_texto("carga_records", fichero_records, &texto);
    tabla_records t = tabla_actual();
    lee_tabla(texto, &t);
    pon_tabla_actual(t);
    en_disco = t;
    num_propios = 0;
}

namespace {

enum resultado_guardado { GUARDADO, NO_GUARDADO, CAMBIO_EN_DISCO };

// Read, merged and replaced while holding the lock: another copy saving at the same
// moment waits, and then merges with this save's file. A copy that went on without the
// lock (this one was stopped holding it) may have renamed its file in since the read:
// then nothing is replaced, and the save reads and merges again.
resultado_guardado mezcla_y_guarda()
{
    std::string texto;
    huella_fichero leida;
    int leido = lee_fichero_texto("guarda_records", fichero_records, &texto, &leida);
    if (leido == FICHERO_RECHAZADO)
        return NO_GUARDADO;
    tabla_records disco = tabla_inicial();
    lee_tabla(texto, &disco);
    tabla_records mezclada = mezcla(disco, tabla_actual(), en_disco);
    pon_tabla_actual(mezclada);

    std::string nuevo;
    bool hecho = escribe_tabla(texto, mezclada, &nuevo);
    // What the library writes it must be able to read next time. Around some malformed
    // long lines it cannot: the file goes aside whole and the table alone is written.
    if (hecho && !vuelve_legible(&nuevo)) {
        if (aparta_fichero_danado("guarda_records", fichero_records) != 0)
            return NO_GUARDADO;
        leida = {};
        hecho = escribe_tabla("", mezclada, &nuevo);
    }
    if (!hecho) {
        eprintf("guarda_records: no se pudo preparar %s en memoria", fichero_records);
        en_disco = disco;
        return NO_GUARDADO;
    }
    const int escrito = escribe_fichero_texto("guarda_records", fichero_records, nuevo, &leida);
    // The table in memory holds what this run added beyond the file it read.
    en_disco = escrito == 0 ? mezclada : disco;
    return escrito == 0 ? GUARDADO : escrito == FICHERO_CAMBIADO ? CAMBIO_EN_DISCO : NO_GUARDADO;
}

} // namespace

bool guarda_records()
{
    if (ficheros_sin_sitio)
        return false;
    int cerrojo = toma_cerrojo("guarda_records", fichero_records);
    // Each new read is another copy's save come in between: a few are plenty.
    constexpr int MAX_LECTURAS = 5;
    resultado_guardado r = CAMBIO_EN_DISCO;
    for (int i = 0; i < MAX_LECTURAS && r == CAMBIO_EN_DISCO; i++)
        r = mezcla_y_guarda();
    suelta_cerrojo(cerrojo);
    return r == GUARDADO;
}

void guarda_record_nuevo(int posicion)
{
    if (posicion >= 0 && posicion < NUM_RECORDS)
        anota_propio(posicion);
    guarda_records();
}
