// cola_errores.cpp -- the error queue: failures the player must see, kept during
// the run and shown once the graphics mode has been left.
#include "diagnostics/diagnostics.h"

#include "frame/frame.h"

#include <allegro.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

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

} // namespace

void inicializa_cola_errores()
{
    for (int i = MAX_MENSAJES - 1; i >= 0; i--)
        cola_errores[i][0] = '\0';
    num_mensajes = 0;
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
        finaliza_programa();
        exit(ESTADO_DESBORDE);
    }
    return num_mensajes;
}

void muestra_cola_errores()
{
    if (num_mensajes < 1)
        return;
    for (int i = 0; i < num_mensajes; i++)
        allegro_message("%s\n", cola_errores[i]);
    allegro_message(" \n");
}

void escribe_cola_errores(int fd)
{
    if (num_mensajes < 1)
        return;
    auto escribe = [fd](const char *texto) {
        for (size_t hecho = 0, largo = strlen(texto); hecho < largo;) {
            ssize_t n = write(fd, texto + hecho, largo - hecho);
            if (n <= 0)
                return;
            hecho += static_cast<size_t>(n);
        }
    };
    for (int i = 0; i < num_mensajes; i++) {
        escribe(cola_errores[i]);
        escribe("\n");
    }
    escribe(" \n");
}
