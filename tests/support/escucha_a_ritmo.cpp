// escucha_a_ritmo.cpp -- takes a WAV stream on standard input at the pace its header gives,
// as a sound card plays it, and keeps it in FILE (written as FILE.parcial, renamed at its
// end). ALSA's file plugin over its null device takes whatever it is given at once: a
// player that measures its playing by what the device took (Wine's sound) then runs ahead
// of the program that fills it, and the capture has holes. Through this pipe, which holds
// no more than a card's few milliseconds, it does not.
// Usage: escucha_a_ritmo FILE (as ALSA's file plugin runs it: file "|escucha_a_ritmo FILE").
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

double ahora()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

bool escribe_todo(FILE *f, const char *b, size_t n)
{
    return fwrite(b, 1, n, f) == n && fflush(f) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "uso: %s fichero\n", argv[0]);
        return 2;
    }
    const std::string destino = argv[1], parcial = destino + ".parcial";
    FILE *f = fopen(parcial.c_str(), "wb");
    if (!f) {
        perror(parcial.c_str());
        return 1;
    }
    // The header's first 44 bytes hold the bytes a second (at 28), then the data follow.
    char cabecera[44];
    size_t leidos = 0;
    while (leidos < sizeof cabecera) {
        ssize_t n = read(0, cabecera + leidos, sizeof cabecera - leidos);
        if (n <= 0)
            break;
        leidos += size_t(n);
    }
    uint32_t por_segundo = 0;
    if (leidos == sizeof cabecera)
        memcpy(&por_segundo, cabecera + 28, 4);
    if (!escribe_todo(f, cabecera, leidos) || por_segundo == 0) {
        fclose(f);
        return 1;
    }
    // The least the system allows: a pipe that held a third of a second let Wine write in
    // bursts, and its mixer still ran ahead now and then.
    fcntl(0, F_SETPIPE_SZ, 4096);
    const double inicio = ahora();
    double datos = 0;
    char b[1024];
    for (;;) {
        ssize_t n = read(0, b, sizeof b);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (!escribe_todo(f, b, size_t(n)))
            return 1;
        datos += double(n);
        const double adelanto = datos / por_segundo - (ahora() - inicio);
        if (adelanto > 0)
            usleep(useconds_t(adelanto * 1e6));
    }
    fclose(f);
    return rename(parcial.c_str(), destino.c_str()) == 0 ? 0 : 1;
}
