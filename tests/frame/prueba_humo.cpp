// prueba_humo.cpp -- temporary check that the harness runs the real executable.
#include "soporte.h"
TEST(Humo, ArrancaYTermina)
{
    servidor_x x;
    directorio_juego d;
    auto r = ejecuta({d.exe()}, x.display, d.ruta, 10);
    EXPECT_EQ(r.estado, 0);
}
