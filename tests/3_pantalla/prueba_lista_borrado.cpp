// prueba_lista_borrado.cpp -- erase lists: marks kept as given, in one list or both, and
// the lists freed with the engine.
#include "soporte.h"

#include "diagnostico.h"
#include "pantalla.h"

#include <allegro.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Each test starts with both lists built and ends with them freed, even when its body has already
// called finaliza_motor_grafico.
class ListasBorrado : public PruebaQuimbelo {
protected:
    void SetUp() override
    {
        PruebaQuimbelo::SetUp();
        // A fatal failure here skips the test body, so no test marks into lists that were not
        // built.
        ASSERT_EQ(inicializa_lista_borrado(), 0);
    }
    void TearDown() override
    {
        finaliza_motor_grafico();
        PruebaQuimbelo::TearDown();
    }
};

} // namespace

TEST_F(ListasBorrado, MarcarGuardaLosValoresTalCualEnUnaODosListas)
{
    marca_zona_borrado(lista_volcado, 1, 2, 3, 4);
    EXPECT_EQ(zonas_de(lista_volcado), (std::vector<zona>{{1, 2, 3, 4}}));
    EXPECT_TRUE(zonas_de(lista_repintado).empty());

    // A mark on lista_repintado also lands in lista_volcado, ahead of the older {1, 2, 3, 4}: the
    // newest comes first. The negative and zero values check that marking neither clips nor
    // rejects.
    marca_zona_borrado(lista_repintado, -3, 400, 0, -9);
    EXPECT_EQ(zonas_de(lista_repintado), (std::vector<zona>{{-3, 400, 0, -9}}));
    EXPECT_EQ(zonas_de(lista_volcado), (std::vector<zona>{{-3, 400, 0, -9}, {1, 2, 3, 4}}));

    limpia_lista_borrado(lista_volcado);
    EXPECT_TRUE(zonas_de(lista_volcado).empty());
    EXPECT_TRUE(mensajes_cola().empty());
}

TEST_F(ListasBorrado, ListasNulasSeInformanSinEfecto)
{
    marca_zona_borrado(nullptr, 0, 0, 1, 1);
    limpia_lista_borrado(nullptr);
    EXPECT_EQ(mensajes_cola(), (std::vector<std::string>{"\nmarca_zona_borrado: puntero nulo",
                                                         "\nlimpia_lista_borrado: puntero nulo"}));
}

TEST_F(ListasBorrado, FinalizarDejaAmbasListasNulas)
{
    // One mark on lista_repintado puts an entry in each list, so both have something to free.
    marca_zona_borrado(lista_repintado, 0, 0, 5, 5);
    finaliza_motor_grafico();
    EXPECT_EQ(lista_repintado, nullptr);
    EXPECT_EQ(lista_volcado, nullptr);
    finaliza_motor_grafico(); // a second call finds nothing to free
    EXPECT_TRUE(mensajes_cola().empty());
}
