// servidor_x_posix.cpp -- the game's window on the X server: what was drawn reaches the server at once.
#include <allegro.h>
// The library's own X11 state and lock; it must come after allegro.h.
#include <xalleg.h>

#include "plataforma.h"

#if defined(__clang__)
// The library's lock counts with ++ and -- on a volatile, which C++20 deprecates.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-volatile"
#endif

void envia_pantalla()
{
    // The library only queues its copies to the window; the server would get them
    // at the library's next look at its events, a frame or more later.
    XLOCK();
    if (_xwin.display)
        XFlush(_xwin.display);
    XUNLOCK();
}

// The input thread reads the events under this lock (a recursive one).
void detiene_entrada_x()
{
    XLOCK();
}

void reanuda_entrada_x()
{
    XUNLOCK();
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
