// prueba_repeticion.cpp -- recordings: what the reader refuses and why, what it keeps
// through a write and a read, and the recordings of the records following the table.
#include "soporte.h"

#include "diagnostico.h"
#include "plataforma.h"
#include "juego_interno.h"
#include "records.h"

#include <allegro.h>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A short game: two serves, frames of every shape the writer makes.
repeticion una_partida(int32_t puntos = 123, const std::string &nombre = "Begoña")
{
    repeticion r;
    r.completa = true;
    r.nivel_inicial = 3;
    r.puntos = puntos;
    r.nombre = nombre;
    r.saques = {0, 63, 17};
    fotograma_grabado f;
    for (int32_t ticks : {1, 2, 3, 15, 16, 300, 100000}) {
        f.ticks = ticks;
        f.mov_x = static_cast<int8_t>(ticks % 3 == 0 ? -127 : ticks % 3 == 1 ? 127 : 0);
        r.fotogramas.push_back(f);
    }
    f = {};
    f.ticks = 2;
    f.mov_x = 40; // a value no key gives, as another input might
    f.raton = 60; // the mouse leading the paddle to column 60
    f.sucesos = SUCESO_SAQUE | SUCESO_ESCAPE | SUCESO_ABANDONO | SUCESO_FIN_NIVEL;
    r.fotogramas.push_back(f);
    return r;
}

bool iguales(const repeticion &a, const repeticion &b)
{
    if (a.completa != b.completa || a.deja_entre_niveles != b.deja_entre_niveles ||
        a.nivel_inicial != b.nivel_inicial || a.puntos != b.puntos ||
        a.nombre != b.nombre || a.saques != b.saques || a.fotogramas.size() != b.fotogramas.size())
        return false;
    for (size_t i = 0; i < a.fotogramas.size(); i++) {
        const auto &x = a.fotogramas[i], &y = b.fotogramas[i];
        if (x.ticks != y.ticks || x.mov_x != y.mov_x || x.raton != y.raton ||
            x.sucesos != y.sucesos)
            return false;
    }
    return true;
}

class Repeticion : public PruebaQuimbelo {
protected:
    void SetUp() override
    {
        PruebaQuimbelo::SetUp();
        ustrzcpy(fichero_records, TAM_RUTA, (dir + "/quimbelo.rec").c_str());
    }
    std::string ruta(const std::string &nombre) const { return dir + "/repeticiones/" + nombre; }
};

} // namespace

TEST_F(Repeticion, LoEscritoSeLeeIgualYEsPequeno)
{
    const repeticion r = una_partida();
    ASSERT_EQ(guarda_repeticion("prueba", ruta("r.qrp").c_str(), r), 0);
    repeticion leida;
    ASSERT_EQ(lee_repeticion("prueba", ruta("r.qrp").c_str(), &leida), 0) << mensajes_cola()[0];
    EXPECT_TRUE(iguales(r, leida));
    EXPECT_TRUE(mensajes_cola().empty());

    // Ten minutes at 37 frames a second (2 or 3 ticks each) and at 70 (1 or 2), an arrow
    // held now and then: a few tens of KB at most.
    for (int por_segundo : {37, 70}) {
        repeticion larga;
        larga.completa = true;
        int32_t ticks = 0;
        for (int i = 0; ticks < 60000; i++) {
            fotograma_grabado f;
            f.ticks = (100 * (i + 1)) / por_segundo - (100 * i) / por_segundo;
            f.mov_x = static_cast<int8_t>((i / 50) % 3 == 0 ? 127 : (i / 70) % 4 == 0 ? -127 : 0);
            ticks += f.ticks;
            larga.fotogramas.push_back(f);
        }
        const std::string bytes = codifica_repeticion(larga);
        EXPECT_LT(bytes.size(), 24u * 1024) << por_segundo;
        repeticion vuelta;
        int version;
        ASSERT_EQ(decodifica_repeticion(bytes, &vuelta, &version), REPETICION_BIEN);
        EXPECT_TRUE(iguales(larga, vuelta));
        std::printf("10 minutos a %d fotogramas por segundo: %zu bytes\n", por_segundo,
                    bytes.size());
    }
}

// Each fault is told apart, in the order a reader meets them; values no game makes are
// refused even in a well-sealed file.
TEST_F(Repeticion, CadaFalloConSuMotivo)
{
    const std::string buena = codifica_repeticion(una_partida());
    auto con = [](std::function<void(repeticion &)> cambia) {
        repeticion r = una_partida();
        cambia(r);
        return codifica_repeticion(r);
    };
    std::string otra_version = buena;
    otra_version[4] = 2;
    std::string danada = buena;
    danada[danada.size() / 2] ^= 0x10;
    const struct {
        const char *caso;
        std::string bytes;
        int codigo;
    } casos[] = {
        {"vacia", "", REPETICION_CORTA},
        {"solo la marca", buena.substr(0, 3), REPETICION_CORTA},
        {"cabecera cortada", buena.substr(0, 20), REPETICION_CORTA},
        {"sin su ultimo byte", buena.substr(0, buena.size() - 1), REPETICION_CORTA},
        {"ajena", "[hiscore]\nscore1 = 5\n", REPETICION_AJENA},
        {"PNG", "\x89PNG\r\n\x1a\n", REPETICION_AJENA},
        {"otra version", otra_version, REPETICION_VERSION},
        {"bytes de mas", buena + "x", REPETICION_SOBRANTE},
        {"un bit cambiado", danada, REPETICION_DANADA},
        {"nivel 0", con([](repeticion &r) { r.nivel_inicial = 0; }), REPETICION_IMPOSIBLE},
        {"nivel 52", con([](repeticion &r) { r.nivel_inicial = 52; }), REPETICION_IMPOSIBLE},
        {"saque 64", con([](repeticion &r) { r.saques.push_back(64); }), REPETICION_IMPOSIBLE},
        {"fotograma sin ticks", con([](repeticion &r) { r.fotogramas[0].ticks = 0; }),
         REPETICION_IMPOSIBLE},
        {"fotograma de mas de una hora",
         con([](repeticion &r) { r.fotogramas[0].ticks = 360001; }), REPETICION_IMPOSIBLE},
        {"suceso desconocido", con([](repeticion &r) { r.fotogramas[0].sucesos = 0x80; }),
         REPETICION_IMPOSIBLE},
        {"raton fuera del campo", con([](repeticion &r) { r.fotogramas[0].raton = -300; }),
         REPETICION_IMPOSIBLE},
        {"raton mas alla de la pared", con([](repeticion &r) { r.fotogramas[0].raton = 231; }),
         REPETICION_IMPOSIBLE},
        {"nombre que no es UTF-8", con([](repeticion &r) { r.nombre = "Bego\xf1" "a"; }),
         REPETICION_IMPOSIBLE},
    };
    for (const auto &c : casos) {
        repeticion r;
        int version = -1;
        EXPECT_EQ(decodifica_repeticion(c.bytes, &r, &version), c.codigo) << c.caso;
    }
    int version = 0;
    repeticion r;
    decodifica_repeticion(otra_version, &r, &version);
    EXPECT_EQ(version, 2);
}

// The message names the file and what is wrong; nothing is read from what is not a file.
TEST_F(Repeticion, LaLecturaNombraElFicheroYElFallo)
{
    fs::create_directories(dir + "/repeticiones");
    escribe_fichero(ruta("corta.qrp"), codifica_repeticion(una_partida()).substr(0, 40));
    std::string nueva = codifica_repeticion(una_partida());
    nueva[4] = 9;
    escribe_fichero(ruta("nueva.qrp"), nueva);
    ASSERT_EQ(mkfifo(ruta("fifo.qrp").c_str(), 0600), 0);
    repeticion r;
    for (const char *f : {"corta.qrp", "nueva.qrp", "fifo.qrp", "no_esta.qrp"})
        EXPECT_EQ(lee_repeticion("prueba", ruta(f).c_str(), &r), ESTADO_REPETICION_MALA) << f;
    EXPECT_EQ(mensajes_cola(),
              (std::vector<std::string>{
                  "\nprueba: la repeticion '" + ruta("corta.qrp") +
                      "' esta cortada: tiene menos bytes de los que declara",
                  "\nprueba: la repeticion '" + ruta("nueva.qrp") +
                      "' es de la version 9 del formato; este juego lee la 1",
                  "\nprueba: la repeticion '" + ruta("fifo.qrp") + "' no es un fichero regular",
                  "\nprueba: no se pudo leer la repeticion '" + ruta("no_esta.qrp") +
                      "': No such file or directory",
              }));
}

// A new record first: every recording moves down with its entry, the new game takes the
// first file, one whose entry left the table and a damaged one are removed.
TEST_F(Repeticion, LasRepeticionesSiguenALaTabla)
{
    const std::pair<int32_t, const char *> tabla[NUM_RECORDS] = {
        {900, "Eva"}, {500, "Ana"}, {500, "Ana"}, {300, "Luis"},
        {200, "Sin partida"}, {100, "Zoilo Trax"}, {50, "Zoilo Trax"}, {10, "Zoilo Trax"}};
    for (int i = 0; i < NUM_RECORDS; i++) {
        records_puntos[i] = tabla[i].first;
        ustrzcpy(records_nombres[i], TAM_NOMBRE, tabla[i].second);
    }
    // Before the new record: Ana twice, then Luis; Pedro has left the table.
    ASSERT_EQ(guarda_repeticion("prueba", ruta("record1.qrp").c_str(), una_partida(500, "Ana")), 0);
    repeticion segunda_de_ana = una_partida(500, "Ana");
    segunda_de_ana.nivel_inicial = 7;
    ASSERT_EQ(guarda_repeticion("prueba", ruta("record2.qrp").c_str(), segunda_de_ana), 0);
    ASSERT_EQ(guarda_repeticion("prueba", ruta("record3.qrp").c_str(), una_partida(300, "Luis")), 0);
    ASSERT_EQ(guarda_repeticion("prueba", ruta("record4.qrp").c_str(), una_partida(250, "Pedro")), 0);
    escribe_fichero(ruta("record5.qrp"), "danado");
    // An unfinished game is nobody's record.
    repeticion a_medias = una_partida(10, "Zoilo Trax");
    a_medias.completa = false;
    ASSERT_EQ(guarda_repeticion("prueba", ruta("record8.qrp").c_str(), a_medias), 0);

    const repeticion nueva = una_partida(900, "Eva");
    asocia_repeticiones_records(&nueva, true);

    const std::pair<int32_t, std::string> esperado[] = {
        {900, "Eva"}, {500, "Ana"}, {500, "Ana"}, {300, "Luis"}};
    for (int i = 0; i < 4; i++) {
        repeticion r;
        const std::string f = ruta("record" + std::to_string(i + 1) + ".qrp");
        ASSERT_EQ(lee_repeticion("prueba", f.c_str(), &r), 0) << f;
        EXPECT_EQ(r.puntos, esperado[i].first) << f;
        EXPECT_EQ(r.nombre, esperado[i].second) << f;
    }
    // The two games of Ana's equal entries kept apart, in their order.
    repeticion r;
    ASSERT_EQ(lee_repeticion("prueba", ruta("record3.qrp").c_str(), &r), 0);
    EXPECT_EQ(r.nivel_inicial, 7);
    for (int i = 5; i <= 8; i++)
        EXPECT_FALSE(existe_fichero(ruta("record" + std::to_string(i) + ".qrp"))) << i;
    EXPECT_TRUE(mensajes_cola().empty()) << mensajes_cola()[0];

    // Nothing changed: a second pass leaves every file as it is.
    const std::string antes = lee_fichero(ruta("record2.qrp"));
    asocia_repeticiones_records(nullptr, true);
    EXPECT_EQ(lee_fichero(ruta("record2.qrp")), antes);
    EXPECT_TRUE(existe_fichero(ruta("record1.qrp")));
}
