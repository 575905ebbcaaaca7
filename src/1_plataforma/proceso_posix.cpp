// proceso_posix.cpp -- the process on a POSIX system with X11: the close signals turned
// into close requests, the X server's loss, the standard descriptors, the terminal and
// the end without a shutdown.
#include "plataforma.h"

#include <allegro.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int SENALES_CIERRE[] = {SIGTERM, SIGHUP, SIGINT};

void atiende_senal_de_cierre(int)
{
    pide_cierre();
}

// SIG_BLOCK or SIG_UNBLOCK the close signals on the calling thread.
void enmascara_senales_de_cierre(int como)
{
    sigset_t senales;
    sigemptyset(&senales);
    for (int senal : SENALES_CIERRE)
        sigaddset(&senales, senal);
    pthread_sigmask(como, &senales, nullptr);
}

// Xlib calls this in whichever thread found the X connection gone, and would end the
// process with status 1 when it returned. The other threads may go on meanwhile, but
// they only wait for the X connection or a tick.
std::atomic<bool> sin_servidor_x{false};
int (*fin_sin_servidor)() = nullptr;

int atiende_cierre_de_x(Display *)
{
    // A second thread that meets it waits for the first to end the process.
    if (sin_servidor_x.exchange(true))
        for (;;)
            pause();
    enmascara_senales_de_cierre(SIG_BLOCK);
    termina_en_seco(fin_sin_servidor ? fin_sin_servidor() : 1);
}

} // namespace

void retiene_senales_de_cierre()
{
    enmascara_senales_de_cierre(SIG_BLOCK);
}

void admite_senales_de_cierre()
{
    enmascara_senales_de_cierre(SIG_UNBLOCK);
}

void instala_senales_de_cierre()
{
    struct sigaction accion = {};
    accion.sa_handler = atiende_senal_de_cierre;
    sigemptyset(&accion.sa_mask);
    accion.sa_flags = SA_RESTART;
    for (int senal : SENALES_CIERRE)
        sigaction(senal, &accion, nullptr);
}

// The session's end waits for no one here: SIGTERM, SIGHUP only ask to close.
void avisa_ficheros_escritos() {}

void vigila_servidor_grafico(int (*fin)())
{
    fin_sin_servidor = fin;
    XSetIOErrorHandler(atiende_cierre_de_x);
}

bool salida_en_terminal()
{
    return isatty(STDOUT_FILENO);
}

namespace {

void escribe_en(int fd, const char *texto)
{
    for (size_t hecho = 0, largo = strlen(texto); hecho < largo;) {
        ssize_t n = write(fd, texto + hecho, largo - hecho);
        if (n <= 0)
            return;
        hecho += static_cast<size_t>(n);
    }
}

} // namespace

void escribe_en_salida(const char *texto)
{
    escribe_en(STDOUT_FILENO, texto);
}

void escribe_en_errores(const char *texto)
{
    escribe_en(STDERR_FILENO, texto);
}

void asegura_descriptores_estandar()
{
    // open(2) takes the lowest free number: in this order each closed one is filled.
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int nulo = open("/dev/null", O_RDWR);
        if (nulo >= 0 && nulo != fd)
            close(nulo);
    }
}

void termina_en_seco(int estado)
{
    _exit(estado);
}
