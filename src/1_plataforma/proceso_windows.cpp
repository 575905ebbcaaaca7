// proceso_windows.cpp -- the process on Windows: the console's Ctrl+C and close, a logout
// or a shutdown turned into close requests that end through the normal end, the console
// a --help or --version started from one prints to, and the end without a shutdown.
#include <allegro.h>
#include <winalleg.h>

#include "plataforma.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Set once the shutdown has written the records and the configuration.
HANDLE ficheros_escritos = nullptr;
// What a logout or shutdown may wait for them: Windows itself gives a program a few
// seconds before it offers to end it.
constexpr DWORD ESPERA_FIN_MS = 15000;

// Waits for the shutdown to write both files. The thread that waits may be the
// library's window thread, to which the shutdown sends messages as it leaves the
// graphics mode: those are answered meanwhile.
void espera_ficheros_escritos()
{
    const DWORD inicio = GetTickCount();
    for (;;) {
        const DWORD pasado = GetTickCount() - inicio;
        if (pasado >= ESPERA_FIN_MS)
            return;
        DWORD r = MsgWaitForMultipleObjects(1, &ficheros_escritos, FALSE, ESPERA_FIN_MS - pasado,
                                            QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1)
            return;
        MSG m;
        PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE); // answers the messages sent to it
    }
}

// Ctrl+C and Ctrl+Break ask to close, as SIGINT does. The console's close, a logout and
// a shutdown end the process as soon as this returns: it returns once the files are written.
BOOL WINAPI atiende_consola(DWORD suceso)
{
    pide_cierre();
    if (suceso == CTRL_C_EVENT || suceso == CTRL_BREAK_EVENT)
        return TRUE;
    espera_ficheros_escritos();
    return TRUE;
}

// The window's messages before the library's own: a logout or a shutdown asks every
// window whether it may end (yes: the game closes itself), then tells it that the
// session ends, after which the process may be ended at any moment.
int atiende_mensaje(HWND, UINT mensaje, WPARAM wparam, LPARAM, int *resultado)
{
    if (mensaje == WM_QUERYENDSESSION) {
        pide_cierre();
        *resultado = TRUE;
        return 0;
    }
    if (mensaje == WM_ENDSESSION) {
        if (wparam)
            pide_cierre(), espera_ficheros_escritos();
        *resultado = 0;
        return 0;
    }
    return 1; // the library's own handling
}

// The console the game was started from, when it was: standard output goes there.
bool consola = false;

} // namespace

void instala_senales_de_cierre()
{
    if (!ficheros_escritos)
        ficheros_escritos = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(atiende_consola, TRUE);
    win_set_msg_pre_proc(atiende_mensaje);
}

// Windows has no signal masks: its console handler runs in a thread of its own.
void retiene_senales_de_cierre() {}
void admite_senales_de_cierre() {}

void avisa_ficheros_escritos()
{
    if (ficheros_escritos)
        SetEvent(ficheros_escritos);
}

// No display server to lose: the window is the system's own.
void vigila_servidor_grafico(int (*)()) {}

void asegura_descriptores_estandar()
{
    // A window program has no standard output of its own: one it was given (a pipe, a
    // file) is kept, else the console of the command line it was started from is taken.
    HANDLE salida = GetStdHandle(STD_OUTPUT_HANDLE);
    if (salida && salida != INVALID_HANDLE_VALUE && GetFileType(salida) != FILE_TYPE_UNKNOWN) {
        DWORD modo;
        consola = GetConsoleMode(salida, &modo) != 0;
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    consola = true;
    // The texts go to the standard handles, not through the C library's streams, which a
    // window program starts without (and some C libraries cannot reopen on the console).
    for (DWORD cual : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE h = GetStdHandle(cual);
        if (!h || h == INVALID_HANDLE_VALUE)
            SetStdHandle(cual, CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    }
}

bool salida_en_terminal()
{
    return consola;
}

namespace {

void escribe_en(DWORD cual, const char *texto)
{
    HANDLE destino = GetStdHandle(cual);
    if (!destino || destino == INVALID_HANDLE_VALUE)
        return;
    DWORD modo;
    if (GetConsoleMode(destino, &modo)) {
        // The console shows UTF-8 text whatever its code page once it is wide.
        const int n = MultiByteToWideChar(CP_UTF8, 0, texto, -1, nullptr, 0);
        std::wstring ancho(n > 0 ? n : 0, L'\0');
        DWORD escritos;
        if (n > 1 && MultiByteToWideChar(CP_UTF8, 0, texto, -1, ancho.data(), n) == n &&
            WriteConsoleW(destino, ancho.data(), static_cast<DWORD>(n - 1), &escritos, nullptr))
            return;
    }
    for (size_t hecho = 0, largo = strlen(texto); hecho < largo;) {
        DWORD n = 0;
        if (!WriteFile(destino, texto + hecho, static_cast<DWORD>(largo - hecho), &n, nullptr) ||
            !n)
            return;
        hecho += n;
    }
}

} // namespace

void escribe_en_salida(const char *texto)
{
    escribe_en(STD_OUTPUT_HANDLE, texto);
}

void escribe_en_errores(const char *texto)
{
    escribe_en(STD_ERROR_HANDLE, texto);
}

void termina_en_seco(int estado)
{
    std::_Exit(estado);
}
