// hilos_libreria.cpp -- the library's shutdown on Windows waits for its window thread to
// end. Here that thread has already ended when the shutdown starts, as it may in a real
// shutdown when it is quicker than the wait, and other objects were made since: a handle
// the C library closed at the thread's end would be theirs by now, and the wait would
// never return. Ends with 0 once the shutdown is over.
#include <allegro.h>
#include <winalleg.h>

int main()
{
    if (allegro_init() != 0)
        return 2;
    const DWORD hilo = GetWindowThreadProcessId(win_get_window(), nullptr);
    HANDLE propio = OpenThread(SYNCHRONIZE, FALSE, hilo);
    if (!propio || !PostThreadMessageW(hilo, WM_QUIT, 0, 0))
        return 3;
    WaitForSingleObject(propio, INFINITE);
    // Events no one sets, taking the handles freed meanwhile.
    for (int i = 0; i < 64; i++)
        CreateEventW(nullptr, TRUE, FALSE, nullptr);
    allegro_exit();
    return 0;
}
END_OF_MAIN()
