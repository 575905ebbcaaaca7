// pulsa_ctrl_c.cpp -- a console's Ctrl+C, for the Windows build's tests under Wine:
// starts a program in this console, as its command line would, and once the file MARCA
// exists sends every process of the console the Ctrl+C event, as the console does when
// the keys are pressed in it. Ends with the program's exit status (125: no console, 126:
// the program did not start).
//
//   pulsa_ctrl_c MARCA PROGRAMA [ARGUMENTO...]
#include <windows.h>

#include <shellapi.h>

#include <string>

int main()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 3)
        return 2;
    std::wstring linea;
    for (int i = 2; i < argc; i++)
        linea += std::wstring(i > 2 ? L" \"" : L"\"") + argv[i] + L"\"";
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION programa{};
    if (!CreateProcessW(nullptr, linea.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &inicio, &programa))
        return 126;
    // Only now: a child inherits the choice to ignore the event.
    SetConsoleCtrlHandler(nullptr, TRUE);
    bool enviado = false;
    while (WaitForSingleObject(programa.hProcess, 50) == WAIT_TIMEOUT)
        if (!enviado && GetFileAttributesW(argv[1]) != INVALID_FILE_ATTRIBUTES) {
            if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
                TerminateProcess(programa.hProcess, 125);
            }
            enviado = true;
        }
    DWORD estado = 1;
    GetExitCodeProcess(programa.hProcess, &estado);
    return static_cast<int>(estado);
}
