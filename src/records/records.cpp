// records.cpp -- the table of best scores and the records file beside the
// executable it is read from at start-up and written to at shutdown.
#include "records/records.h"

#include "frame/frame.h"

#include <allegro.h>

int32_t records_puntos[NUM_RECORDS] = {666, 512, 440, 256, 192, 128, 64, 24};
char records_nombres[NUM_RECORDS][TAM_NOMBRE];

namespace {

constexpr const char *SECCION_RECORDS = "hiscore";
constexpr const char *NOMBRE_POR_DEFECTO = "Zoilo Trax";
constexpr int TAM_CLAVE = 256;

// Key n of the file is slot n - 1 of the table.
void forma_clave(char *clave, const char *base, int slot)
{
    uszprintf(clave, TAM_CLAVE, "%s%d", base, slot + 1);
}

} // namespace

void carga_records()
{
    // A damaged file that cannot be moved aside would hang the reader: keep the table.
    if (aparta_fichero_danado("carga_records", fichero_records) == 2)
        return;
    // The program's configuration stays untouched behind the records file.
    push_config_state();
    set_config_file(fichero_records);
    for (int i = 0; i < NUM_RECORDS; i++) {
        char clave[TAM_CLAVE];
        forma_clave(clave, "score", i);
        records_puntos[i] = get_config_int(SECCION_RECORDS, clave, records_puntos[i]);
        forma_clave(clave, "name", i);
        const char *nombre = get_config_string(SECCION_RECORDS, clave, NOMBRE_POR_DEFECTO);
        // Cut to 24 characters, whole, within the slot's bytes.
        ustrzncpy(records_nombres[i], sizeof records_nombres[i], nombre, LONG_NOMBRE);
    }
    pop_config_state();
}

void guarda_records()
{
    if (aparta_fichero_danado("guarda_records", fichero_records) == 2)
        return;
    push_config_state();
    set_config_file(fichero_records);
    for (int i = 0; i < NUM_RECORDS; i++) {
        char clave[TAM_CLAVE];
        forma_clave(clave, "score", i);
        set_config_int(SECCION_RECORDS, clave, records_puntos[i]);
        forma_clave(clave, "name", i);
        set_config_string(SECCION_RECORDS, clave, records_nombres[i]);
    }
    // Popping writes the records file.
    pop_config_state();
}
