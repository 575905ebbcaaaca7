// prueba_repeticion.cpp -- recordings: what the reader refuses and why, what it keeps
// through a write and a read, and the recordings of the records following the table.
#include "soporte.h"

#include "diagnostico.h"
#include "plataforma.h"
#include "juego_interno.h"
#include "records.h"

#include <allegro.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A short game: two serves, frames of every shape the writer makes.
repeticion una_partida(int32_t puntos = 123, const std::string &nombre = "Begoña")
{
    repeticion r;
    r.completa = true;
    r.nivel_inicial = 3;
    r.saque = SAQUE_RAPIDO;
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
        a.nivel_inicial != b.nivel_inicial || a.saque != b.saque || a.reglas != b.reglas ||
        a.puntos != b.puntos ||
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
    // Each serve speed comes back as it was recorded: a replay serves as the game did.
    for (velocidad_saque v : {SAQUE_LENTO, SAQUE_NORMAL, SAQUE_RAPIDO}) {
        repeticion con_saque = una_partida(), vuelta;
        con_saque.saque = v;
        int version;
        ASSERT_EQ(decodifica_repeticion(codifica_repeticion(con_saque), &vuelta, &version),
                  REPETICION_BIEN);
        EXPECT_EQ(vuelta.saque, v);
    }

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

// A recording carries its rule set and its serve's speed. A classic game served at normal
// speed is written as version 1, the files the builds before read; any other as version 2,
// whose flags version 1 never holds. An old file is a classic game at normal speed.
TEST_F(Repeticion, LasReglasYElSaqueViajanEnLaRepeticion)
{
    // The header's version (offset 4) and flags (offsets 6 and 7), resealed.
    auto con_cabecera = [](const repeticion &r, int version, int banderas) {
        std::string b = codifica_repeticion(r);
        b[4] = static_cast<char>(version);
        b[6] = static_cast<char>(banderas & 0xFF);
        b[7] = static_cast<char>(banderas >> 8);
        sella_repeticion(&b);
        return b;
    };
    auto con = [](reglas_juego reglas, velocidad_saque saque) {
        repeticion r = una_partida();
        r.reglas = reglas;
        r.saque = saque;
        return r;
    };
    const repeticion clasica = con(REGLAS_CLASICAS, SAQUE_NORMAL);
    const int completa = 0x01, efecto = 0x04, rapido = SAQUE_RAPIDO << 8;
    const struct {
        const char *caso;
        std::string bytes;
        int version, codigo;
        reglas_juego reglas;
        velocidad_saque saque;
    } casos[] = {
        {"clasica", codifica_repeticion(clasica), 1, REPETICION_BIEN, REGLAS_CLASICAS,
         SAQUE_NORMAL},
        {"con efecto", codifica_repeticion(con(REGLAS_CON_EFECTO, SAQUE_NORMAL)), 2,
         REPETICION_BIEN, REGLAS_CON_EFECTO, SAQUE_NORMAL},
        {"saque lento", codifica_repeticion(con(REGLAS_CLASICAS, SAQUE_LENTO)), 2, REPETICION_BIEN,
         REGLAS_CLASICAS, SAQUE_LENTO},
        {"con efecto y rapido", codifica_repeticion(con(REGLAS_CON_EFECTO, SAQUE_RAPIDO)), 2,
         REPETICION_BIEN, REGLAS_CON_EFECTO, SAQUE_RAPIDO},
        {"version 1 con la bandera", con_cabecera(clasica, 1, completa | efecto), 1,
         REPETICION_IMPOSIBLE, REGLAS_CLASICAS, SAQUE_NORMAL},
        {"version 1 con saque", con_cabecera(clasica, 1, completa | rapido), 1,
         REPETICION_IMPOSIBLE, REGLAS_CLASICAS, SAQUE_NORMAL},
        {"version 2 sin saque", con_cabecera(clasica, 2, completa | (3 << 8)), 2,
         REPETICION_IMPOSIBLE, REGLAS_CLASICAS, SAQUE_NORMAL},
    };
    for (const auto &c : casos) {
        repeticion r;
        int version = 0;
        ASSERT_EQ(decodifica_repeticion(c.bytes, &r, &version), c.codigo) << c.caso;
        EXPECT_EQ(version, c.version) << c.caso;
        if (c.codigo == REPETICION_BIEN) {
            EXPECT_EQ(r.reglas, c.reglas) << c.caso;
            EXPECT_EQ(r.saque, c.saque) << c.caso;
            EXPECT_EQ(codifica_repeticion(r), c.bytes) << c.caso << ": not written back the same";
        }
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
    otra_version[4] = 3;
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
        {"velocidad de saque 3",
         con([](repeticion &r) { r.saque = static_cast<velocidad_saque>(3); }),
         REPETICION_IMPOSIBLE},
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
    EXPECT_EQ(version, 3);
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
                      "' es de la version 9 del formato; este juego lee hasta la 2",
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
    ASSERT_EQ(guarda_repeticion("prueba", ruta("record3.qrp").c_str(), una_partida(300, "Luis")),
              0);
    ASSERT_EQ(guarda_repeticion("prueba", ruta("record4.qrp").c_str(), una_partida(250, "Pedro")),
              0);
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

namespace {

struct entrada {
    int32_t puntos;
    std::string nombre;
};

void pon_tabla(const std::vector<entrada> &tabla)
{
    for (int i = 0; i < NUM_RECORDS; i++) {
        const entrada e = i < static_cast<int>(tabla.size()) ? tabla[i] : entrada{-i, "Zoilo Trax"};
        records_puntos[i] = e.puntos;
        ustrzcpy(records_nombres[i], TAM_NOMBRE, e.nombre.c_str());
    }
}

// Score and name of every game of this build kept in repeticiones/, by file name.
std::map<std::string, std::pair<int32_t, std::string>> partidas_en(const std::string &carpeta)
{
    std::map<std::string, std::pair<int32_t, std::string>> hay;
    if (!fs::is_directory(carpeta))
        return hay;
    for (const auto &e : fs::directory_iterator(carpeta)) {
        // A temporary is no place: the next start removes it.
        if (e.path().filename().string().find(".nuevo-") != std::string::npos)
            continue;
        repeticion r;
        int version;
        if (decodifica_repeticion(lee_fichero(e.path()), &r, &version) == REPETICION_BIEN)
            hay[e.path().filename()] = {r.puntos, r.nombre};
    }
    return hay;
}

bool esta_en(const std::map<std::string, std::pair<int32_t, std::string>> &hay, int32_t puntos,
             const std::string &nombre)
{
    for (const auto &[f, p] : hay)
        if (p == std::make_pair(puntos, nombre))
            return true;
    return false;
}

// The entries with a game to watch, as the records table finds them.
std::vector<int> entradas_con_partida()
{
    std::vector<int> v;
    for (int i = siguiente_record_visible(-1, 1); i >= 0 && (v.empty() || i > v.back());
         i = siguiente_record_visible(i, 1))
        v.push_back(i);
    return v;
}

} // namespace

// A kill at any moment of the games' move after a new record: at the creation or the
// rename of each file in turn. Every game of the table before it is still in some file,
// and the next start puts each with its entry.
TEST_F(Repeticion, UnaMuerteAlMoverLasRepeticionesNoPierdeNinguna)
{
    const std::vector<entrada> antes = {{900, "Ana"}, {500, "Bea"}, {300, "Cris"}, {300, "Dani"}};
    for (int evento = 1; evento <= 10; evento++) {
        SCOPED_TRACE("killed at event " + std::to_string(evento));
        fs::remove_all(dir + "/repeticiones");
        pon_tabla(antes);
        // Cris's and Dani's games one place down already, each in the other's: once the
        // new record moves them on, a ring to go round.
        const int fichero[] = {1, 2, 5, 4};
        for (int i = 0; i < 4; i++)
            ASSERT_EQ(guarda_repeticion(
                          "prueba", ruta("record" + std::to_string(fichero[i]) + ".qrp").c_str(),
                          una_partida(antes[i].puntos, antes[i].nombre)),
                      0);
        std::vector<entrada> despues = antes;
        despues.insert(despues.begin(), {1000, "Eva"});
        pon_tabla(despues);

        const int vigia = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(
            inotify_add_watch(vigia, (dir + "/repeticiones").c_str(), IN_CREATE | IN_MOVED_TO), 0);
        const pid_t hijo = fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            const repeticion nueva = una_partida(1000, "Eva");
            asocia_repeticiones_records(&nueva, false);
            _exit(0);
        }
        int vistos = 0;
        alignas(inotify_event) char eventos[4096];
        for (pollfd p{vigia, POLLIN, 0}; vistos < evento && poll(&p, 1, 2000) > 0;) {
            const ssize_t n = read(vigia, eventos, sizeof eventos);
            for (ssize_t i = 0; i < n && vistos < evento;
                 i += sizeof(inotify_event) + reinterpret_cast<inotify_event *>(eventos + i)->len)
                if (++vistos == evento)
                    kill(hijo, SIGKILL);
        }
        close(vigia);
        int estado;
        ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
        const auto hay = partidas_en(dir + "/repeticiones");
        for (const entrada &e : antes)
            EXPECT_TRUE(esta_en(hay, e.puntos, e.nombre)) << e.nombre;
        // The next start.
        limpia_repeticiones();
        asocia_repeticiones_records(nullptr, false);
        const auto luego = partidas_en(dir + "/repeticiones");
        for (int i = esta_en(luego, 1000, "Eva") ? 0 : 1; i < 5; i++)
            EXPECT_EQ(luego.at("record" + std::to_string(i + 1) + ".qrp"),
                      std::make_pair(despues[i].puntos, despues[i].nombre));
        if (WIFEXITED(estado))
            break; // the move was over before this event
    }
    EXPECT_TRUE(mensajes_cola().empty()) << mensajes_cola()[0];
}

// A temporary a kill left in repeticiones/ goes at the next start; nothing else does.
TEST_F(Repeticion, TemporalesDeRepeticionesSeBorranAlArrancar)
{
    fs::create_directories(dir + "/repeticiones");
    const std::vector<std::string> temporales = {
        "record1.qrp.nuevo-Ab3xYz", "ultima.qrp.nuevo-000000", "reserva.qrp.nuevo-q1w2e3"};
    const std::vector<std::string> ajenos = {"record1.qrp.nuevo-largo78", "record1.qrp",
                                             "notas.txt.nuevo-Ab3xYz", ".qrp.nuevo-Ab3xYz"};
    for (const auto &f : temporales)
        escribe_fichero(ruta(f), "a medias");
    for (const auto &f : ajenos)
        escribe_fichero(ruta(f), "de otro");
    limpia_repeticiones();
    for (const auto &f : temporales)
        EXPECT_FALSE(existe_fichero(ruta(f))) << f;
    for (const auto &f : ajenos)
        EXPECT_EQ(lee_fichero(ruta(f)), "de otro") << f;
}

// A recording of another version of the format is never removed nor written over, also in
// the place of an entry: that entry's game stays where it is and is still offered.
TEST_F(Repeticion, RepeticionDeOtraVersionNoSeBorraNiSePisa)
{
    std::string futura = codifica_repeticion(una_partida(500, "Bea"));
    futura[4] = 3; // a version after the newest this build reads
    pon_tabla({{900, "Ana"}, {500, "Bea"}});
    ASSERT_EQ(guarda_repeticion("prueba", ruta("record1.qrp").c_str(), una_partida(900, "Ana")), 0);
    ASSERT_EQ(guarda_repeticion("prueba", ruta("record2.qrp").c_str(), una_partida(500, "Bea")), 0);
    escribe_fichero(ruta("record3.qrp"), futura);
    escribe_fichero(ruta("record8.qrp"), futura);
    // A new first record: Ana's game would go where Bea's is, and Bea's over the other
    // version's.
    pon_tabla({{1000, "Eva"}, {900, "Ana"}, {500, "Bea"}});
    const repeticion nueva = una_partida(1000, "Eva");
    asocia_repeticiones_records(&nueva, true);
    asocia_repeticiones_records(nullptr, true);
    EXPECT_EQ(lee_fichero(ruta("record3.qrp")), futura);
    EXPECT_EQ(lee_fichero(ruta("record8.qrp")), futura);
    const auto hay = partidas_en(dir + "/repeticiones");
    for (const auto &[puntos, nombre] : std::vector<std::pair<int, std::string>>{
             {1000, "Eva"}, {900, "Ana"}, {500, "Bea"}})
        EXPECT_TRUE(esta_en(hay, puntos, nombre)) << nombre;
    permite_ver_records(reinterpret_cast<datos_juego *>(this));
    EXPECT_EQ(entradas_con_partida(), (std::vector<int>{0, 1, 2}));
    permite_ver_records(nullptr);
    EXPECT_TRUE(mensajes_cola().empty()) << mensajes_cola()[0];
}

// A full disk, or a folder the player may not write: the games that cannot move stay
// where they are and are still offered; one message for them all, naming the folder and
// the cause, however many files and passes meet it.
TEST_F(Repeticion, SinSitioLasRepeticionesSeDicenUnaVezYSiguenOfreciendose)
{
    const std::string montaje = dir + "/lleno";
    fs::create_directory(montaje);
    fs::permissions(dir, fs::perms::others_exec, fs::perm_options::add);
    if (mount("tmpfs", montaje.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << strerror(errno);
    const struct {
        const char *caso;
        bool nobody;
        const char *causa;
    } casos[] = {{"full disk", false, "No space left on device"},
                 {"read-only folder", true, "Permission denied"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const std::string carpeta = montaje + "/" + (c.nobody ? "ro" : "lleno");
        fs::create_directories(carpeta + "/repeticiones");
        fs::permissions(carpeta,
                        fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(carpeta + "/repeticiones",
                        fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        ustrzcpy(fichero_records, TAM_RUTA, (carpeta + "/quimbelo.rec").c_str());
        // Seven games: the move frees no file's room for the new one.
        std::vector<entrada> tabla;
        for (int i = 0; i < NUM_RECORDS - 1; i++) {
            tabla.push_back({800 - 100 * i, "Jugador " + std::to_string(i + 1)});
            pon_tabla(tabla);
            ASSERT_EQ(
                guarda_repeticion(
                    "prueba",
                    (carpeta + "/repeticiones/record" + std::to_string(i + 1) + ".qrp").c_str(),
                    una_partida(tabla[i].puntos, tabla[i].nombre)),
                0);
        }
        if (!c.nobody) {
            escribe_fichero(montaje + "/relleno", std::string(128 * 1024, 'x'));
            ASSERT_LT(fs::file_size(montaje + "/relleno"), 128u * 1024) << "the tmpfs is not full";
        }
        tabla.insert(tabla.begin(), {1000, "Eva"});
        pid_t hijo = fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            if (c.nobody && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(2);
            inicializa_cola_errores();
            pon_tabla(tabla);
            const repeticion nueva = una_partida(1000, "Eva");
            // A record named, then the exit's pass.
            asocia_repeticiones_records(&nueva, false);
            asocia_repeticiones_records(nullptr, true);
            permite_ver_records(reinterpret_cast<datos_juego *>(&hijo));
            const bool ofrecidas = entradas_con_partida() == std::vector<int>{1, 2, 3, 4, 5, 6, 7};
            const std::vector<std::string> mensaje = {
                "\nasocia_repeticiones_records: no se pudieron guardar las repeticiones en " +
                carpeta + "/repeticiones: " + c.causa};
            _exit(!ofrecidas ? 3 : mensajes_cola() != mensaje ? 4 : 0);
        }
        int estado = 0;
        ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
        ASSERT_TRUE(WIFEXITED(estado));
        EXPECT_EQ(WEXITSTATUS(estado), 0)
            << "2: could not become nobody; 3: games no longer offered; 4: not that one message";
        const auto hay = partidas_en(carpeta + "/repeticiones");
        for (int i = 1; i < NUM_RECORDS; i++)
            EXPECT_TRUE(esta_en(hay, tabla[i].puntos, tabla[i].nombre)) << tabla[i].nombre;
        EXPECT_FALSE(esta_en(hay, 1000, "Eva"));
        fs::remove(montaje + "/relleno");
    }
    umount(montaje.c_str());
}

// Another copy holds the folder's lock (stopped while it moved its games): this one moves
// nothing over what that copy may be moving; the games stay where they are, still offered.
TEST_F(Repeticion, SinElCerrojoNoSeMueveNada)
{
    pon_tabla({{900, "Ana"}, {500, "Bea"}});
    ASSERT_EQ(guarda_repeticion("prueba", ruta("record1.qrp").c_str(), una_partida(900, "Ana")), 0);
    ASSERT_EQ(guarda_repeticion("prueba", ruta("record2.qrp").c_str(), una_partida(500, "Bea")), 0);
    const std::string ana = lee_fichero(ruta("record1.qrp")),
                      bea = lee_fichero(ruta("record2.qrp"));
    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    const pid_t hijo = fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        const int cerrojo = toma_cerrojo("prueba", ruta("record1.qrp").c_str());
        if (write(tubo[1], "x", 1) != 1 || cerrojo < 0)
            _exit(1);
        pause();
        _exit(0);
    }
    char listo = 0;
    ASSERT_EQ(read(tubo[0], &listo, 1), 1);
    pon_tabla({{1000, "Eva"}, {900, "Ana"}, {500, "Bea"}});
    const repeticion nueva = una_partida(1000, "Eva");
    asocia_repeticiones_records(&nueva, true);
    kill(hijo, SIGKILL);
    waitpid(hijo, nullptr, 0);
    close(tubo[0]);
    close(tubo[1]);
    EXPECT_EQ(lee_fichero(ruta("record1.qrp")), ana);
    EXPECT_EQ(lee_fichero(ruta("record2.qrp")), bea);
    EXPECT_FALSE(existe_fichero(ruta("record3.qrp")));
    permite_ver_records(reinterpret_cast<datos_juego *>(this));
    EXPECT_EQ(entradas_con_partida(), (std::vector<int>{1, 2}));
    permite_ver_records(nullptr);
}
