// cola_errores.cpp -- the error queue: failures the player must see, kept during
// the run and shown once the graphics mode has been left.
#include "diagnostico.h"

#include <allegro.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

char cola_errores[MAX_MENSAJES][TAM_MENSAJE];
int32_t num_mensajes = 0;

namespace {

// The ninth message ends the run: one slot stays for the overflow notice.
constexpr int MENSAJES_DESBORDE = MAX_MENSAJES - 1;
constexpr int TAM_TRABAJO = 1024;
constexpr int MAX_CARACTERES = TAM_MENSAJE - 1;

// Marks the message as a paragraph of its own by a newline in front, unless it
// already ends with one; the last characters make room when the slot is full.
void separa_mensaje(char *hueco)
{
    if (ugetat(hueco, -1) == '\n')
        return;
    while (ustrsizez(hueco) + ucwidth('\n') > TAM_MENSAJE)
        uremove(hueco, -1);
    uinsert(hueco, 0, '\n');
}

void (*fin_por_desborde)() = nullptr;
bool sellada = false;

// The ground's reports, in the two channels.
void error_del_suelo(const char *texto)
{
    eprintf("%s", texto);
}

void error_del_suelo_una_vez(const char *funcion, const char *cuerpo)
{
    eprintf_una_vez(funcion, "%s", cuerpo);
}

void traza_del_suelo(const char *texto)
{
    lprintf("%s", texto);
}

} // namespace

void inicializa_cola_errores()
{
    for (int i = MAX_MENSAJES - 1; i >= 0; i--)
        cola_errores[i][0] = '\0';
    num_mensajes = 0;
    sellada = false;
    fija_canales_aviso({error_del_suelo, error_del_suelo_una_vez, traza_del_suelo});
}

void fija_fin_por_desborde(void (*fin)())
{
    fin_por_desborde = fin;
}

void sella_cola_errores()
{
    sellada = true;
}

int eprintf(const char *formato, ...)
{
    if (num_mensajes >= MAX_MENSAJES)
        return MAX_MENSAJES;

    char texto[TAM_TRABAJO];
    va_list argumentos;
    va_start(argumentos, formato);
    uvszprintf(texto, sizeof texto, formato, argumentos);
    va_end(argumentos);

    char *hueco = cola_errores[num_mensajes];
    hueco[0] = '\0';
    ustrzncat(hueco, TAM_MENSAJE, texto, MAX_CARACTERES);
    separa_mensaje(hueco);
    num_mensajes++;

    if (num_mensajes == MENSAJES_DESBORDE) {
        eprintf("\neprintf: Desborde, %d mensajes pendientes en la cola de errores.",
                MENSAJES_DESBORDE);
        if (sellada)
            return num_mensajes;
        if (fin_por_desborde)
            fin_por_desborde();
        exit(ESTADO_DESBORDE);
    }
    return num_mensajes;
}

void eprintf_una_vez(const char *funcion, const char *formato, ...)
{
    char cuerpo[TAM_MENSAJE * 2];
    va_list argumentos;
    va_start(argumentos, formato);
    vsnprintf(cuerpo, sizeof cuerpo, formato, argumentos);
    va_end(argumentos);
    for (int i = 0; i < num_mensajes && i < MAX_MENSAJES; i++) {
        const char *guardado = strstr(cola_errores[i], ": ");
        if (!guardado)
            continue;
        guardado += 2;
        size_t largo = strlen(guardado);
        // A slot holds the message whole, or cut when it filled the slot.
        bool entero = largo == strlen(cuerpo) || strlen(cola_errores[i]) + 8 >= TAM_MENSAJE;
        if (largo > 0 && entero && strncmp(guardado, cuerpo, largo) == 0)
            return;
    }
    eprintf("%s: %s", funcion, cuerpo);
}

void muestra_cola_errores()
{
    if (num_mensajes < 1)
        return;
    for (int i = 0; i < num_mensajes; i++)
        allegro_message("%s\n", cola_errores[i]);
}

void escribe_cola_errores()
{
    if (num_mensajes < 1)
        return;
    for (int i = 0; i < num_mensajes; i++) {
        escribe_en_salida(cola_errores[i]);
        escribe_en_salida("\n");
    }
}

void escribe_cola_errores_en_terminal()
{
    for (int i = 0; i < num_mensajes; i++) {
        // Each text begins with its own newline: one line each in a terminal.
        const char *texto = cola_errores[i][0] == '\n' ? cola_errores[i] + 1 : cola_errores[i];
        escribe_en_errores(texto);
        escribe_en_errores("\n");
    }
}
