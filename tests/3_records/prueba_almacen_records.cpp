// prueba_almacen_records.cpp -- the table of best scores read from and written
// to its own file, with the program's configuration left current.
#include "soporte.h"

#include "diagnostico.h"
#include "programa.h"
#include "records.h"

#include <allegro.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {


// Each test starts from the built-in table, with the records file in its directory.
class AlmacenRecords : public PruebaQuimbelo {
protected:
    void SetUp() override
    {
        PruebaQuimbelo::SetUp();
        memcpy(records_puntos, TABLA_INICIAL, sizeof records_puntos);
        memset(records_nombres, 0, sizeof records_nombres);
        rec_ = dir + "/quimbelo.rec";
        ustrzcpy(fichero_records, TAM_RUTA, rec_.c_str());
    }
    std::vector<int32_t> puntos() const
    {
        return std::vector<int32_t>(records_puntos, records_puntos + NUM_RECORDS);
    }
    std::vector<std::string> nombres() const
    {
        return std::vector<std::string>(records_nombres, records_nombres + NUM_RECORDS);
    }
    std::string rec_;
};

const std::vector<int32_t> INICIAL(TABLA_INICIAL, TABLA_INICIAL + NUM_RECORDS);
const std::vector<std::string> ZOILOS(NUM_RECORDS, "Zoilo Trax");

TEST_F(AlmacenRecords, FicheroQueFaltaDaLaTablaInicialYSeCreaAlGuardar)
{
    carga_records();
    EXPECT_EQ(puntos(), INICIAL);
    EXPECT_EQ(nombres(), ZOILOS);
    EXPECT_FALSE(existe_fichero(rec_));

    guarda_records();
    std::string texto = lee_fichero(rec_);
    EXPECT_EQ(texto.rfind("[hiscore]\n", 0), 0u) << texto;
    for (int n = 1; n <= NUM_RECORDS; n++) {
        EXPECT_NE(texto.find("score" + std::to_string(n) + " = " + std::to_string(INICIAL[n - 1])),
                  std::string::npos);
        EXPECT_NE(texto.find("name" + std::to_string(n) + " = Zoilo Trax"), std::string::npos);
    }
}

TEST_F(AlmacenRecords, IdaYVueltaPorUnFicheroReal)
{
    escribe_fichero(rec_, "[otra]\nclave = se queda\n[hiscore]\nscore1 = 5\nscore2 = 900\n"
                          "name1 = Ana\nscore8 = -3\nname8 = Luis Perez\n");
    carga_records();
    // Out of order stays out of order.
    EXPECT_EQ(puntos(), (std::vector<int32_t>{5, 900, 440, 256, 192, 128, 64, -3}));
    EXPECT_EQ(nombres()[0], "Ana");
    EXPECT_EQ(nombres()[7], "Luis Perez");

    // The save puts the new entry among the file's, best first, eight kept.
    records_puntos[3] = 1234;
    ustrzcpy(records_nombres[3], TAM_NOMBRE, "Nueva");
    guarda_records();
    EXPECT_NE(lee_fichero(rec_).find("clave = se queda"), std::string::npos);
    const std::vector<int32_t> guardados{1234, 900, 440, 256, 192, 128, 64, 5};
    const std::vector<std::string> con_nombre{"Nueva",      "Zoilo Trax", "Zoilo Trax",
                                              "Zoilo Trax", "Zoilo Trax", "Zoilo Trax",
                                              "Zoilo Trax", "Ana"};
    EXPECT_EQ(puntos(), guardados);

    memcpy(records_puntos, TABLA_INICIAL, sizeof records_puntos);
    memset(records_nombres, 0, sizeof records_nombres);
    carga_records();
    EXPECT_EQ(puntos(), guardados);
    EXPECT_EQ(nombres(), con_nombre);
}

TEST_F(AlmacenRecords, FicherosMalos)
{
    struct caso {
        const char *nombre;
        std::string contenido;
        std::vector<int32_t> puntos;
        std::vector<std::string> nombres;
    };
    std::vector<int32_t> solo_tercero = INICIAL;
    solo_tercero[2] = 7;
    std::vector<int32_t> no_numericos = INICIAL;
    no_numericos[0] = 0;  // "abc"
    no_numericos[1] = 12; // "12abc"
    // Clamped to a score's range, never wrapped round (-2147483649 once topped the table).
    std::vector<int32_t> fuera_de_rango = INICIAL;
    fuera_de_rango[0] = INT32_MIN;
    fuera_de_rango[1] = INT32_MAX;
    fuera_de_rango[2] = INT32_MAX;
    fuera_de_rango[3] = INT32_MIN;
    fuera_de_rango[4] = -7;
    std::vector<std::string> largo = ZOILOS;
    largo[0] = "ABCDEFGHIJKLMNOPQRSTUVWX";
    // 30 two-byte characters are cut to 24, whole, never overrun (in the last slot,
    // where an overrun leaves the table: a sanitized build reports it).
    std::string enies;
    for (int i = 0; i < 30; i++)
        enies += "\xC3\xB1";
    std::vector<std::string> multibyte = ZOILOS;
    multibyte[7] = enies.substr(0, 2 * LONG_NOMBRE);
    const std::vector<caso> casos = {
        {"empty", "", INICIAL, ZOILOS},
        {"garbage lines", "\x01\x02 basura\n====\n[hiscore\nscore1\n[]\n", INICIAL, ZOILOS},
        {"only the third score", "[hiscore]\nscore3 = 7\n", solo_tercero, ZOILOS},
        {"not numbers", "[hiscore]\nscore1 = abc\nscore2 = 12abc\n", no_numericos, ZOILOS},
        {"out of range",
         "[hiscore]\nscore1 = -2147483649\nscore2 = 99999999999999999999\nscore3 = 2147483648\n"
         "score4 = -99999999999999999999999\nscore5 = -7\n",
         fuera_de_rango, ZOILOS},
        {"another section", "[Proyecto_Quimbelo]\nscore1 = 1\nname1 = X\n", INICIAL, ZOILOS},
        {"30-character name", "[hiscore]\nname1 = ABCDEFGHIJKLMNOPQRSTUVWXYZ1234\n", INICIAL,
         largo},
        {"two-byte name", "[hiscore]\nname8 = " + enies + "\n", INICIAL, multibyte},
    };
    for (const auto &c : casos) {
        memcpy(records_puntos, TABLA_INICIAL, sizeof records_puntos);
        memset(records_nombres, 'Z', sizeof records_nombres);
        escribe_fichero(rec_, c.contenido);
        carga_records();
        EXPECT_EQ(puntos(), c.puntos) << c.nombre;
        EXPECT_EQ(nombres(), c.nombres) << c.nombre;
        for (const auto &n : records_nombres)
            EXPECT_NE(memchr(n, '\0', sizeof n), nullptr) << c.nombre; // ends inside its slot
    }
}

TEST_F(AlmacenRecords, LaConfiguracionDelProgramaSigueActual)
{
    set_config_string(SECCION_CONFIG, "fichero_log", "sin guardar");
    escribe_fichero(rec_, "[hiscore]\nscore1 = 1\n");
    carga_records();
    EXPECT_STREQ(get_config_string(SECCION_CONFIG, "fichero_log", ""), "sin guardar");
    EXPECT_EQ(get_config_int("hiscore", "score1", -1), -1);
    guarda_records();
    EXPECT_STREQ(get_config_string(SECCION_CONFIG, "fichero_log", ""), "sin guardar");
    EXPECT_EQ(lee_fichero(rec_).find("fichero_log"), std::string::npos);
}

// What cannot be read or written is said at exit, and the table is played as if the
// file were missing.
TEST_F(AlmacenRecords, FicheroQueNoSePuedeUsarSeDiceUnaVez)
{
    fs::create_directory(dir + "/carpeta");
    escribe_fichero(dir + "/normal", "");
    ASSERT_EQ(mkfifo((dir + "/tuberia").c_str(), 0644), 0);
    const std::vector<std::pair<std::string, std::string>> casos = {
        {dir + "/carpeta", "carga_records: no se pudo leer " + dir + "/carpeta: Is a directory"},
        {dir + "/tuberia",
         "carga_records: " + dir + "/tuberia no es un fichero regular; no se usa"},
        {"/dev/null", "carga_records: /dev/null no es un fichero regular; no se usa"},
        {"/proc/quimbelo.rec", "guarda_records: no se pudo guardar /proc/quimbelo.rec: "},
        {dir + "/normal/quimbelo.rec",
         "guarda_records: no se pudo guardar " + dir + "/normal/quimbelo.rec: Not a directory"},
    };
    for (const auto &[ruta, mensaje] : casos) {
        inicializa_cola_errores();
        ustrzcpy(fichero_records, TAM_RUTA, ruta.c_str());
        set_config_int(SECCION_CONFIG, "ancho_pantalla", 640);
        carga_records();
        EXPECT_EQ(puntos(), INICIAL) << ruta;
        EXPECT_EQ(nombres(), ZOILOS) << ruta;
        // A record named, then the shutdown: the same fault is not queued again.
        guarda_records();
        guarda_records();
        EXPECT_EQ(get_config_int(SECCION_CONFIG, "ancho_pantalla", 0), 640) << ruta;
        auto v = mensajes_cola();
        ASSERT_EQ(v.size(), 1u) << ruta;
        EXPECT_EQ(v[0].rfind("\n" + mensaje, 0), 0u) << v[0];
    }
    EXPECT_TRUE(fs::is_directory(dir + "/carpeta"));
    EXPECT_TRUE(fs::is_fifo(dir + "/tuberia"));
}

// A missing folder on the way is made (a player's data folder the first time).
TEST_F(AlmacenRecords, CarpetaQueFaltaSeCrea)
{
    const std::string hondo = dir + "/datos/quimbelo/quimbelo.rec";
    ustrzcpy(fichero_records, TAM_RUTA, hondo.c_str());
    carga_records();
    guarda_records();
    EXPECT_NE(lee_fichero(hondo).find("name8 = Zoilo Trax"), std::string::npos);
    EXPECT_EQ(fs::status(dir + "/datos").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(mensajes_cola().empty());
}

// Another copy of the game saved its record since this one loaded the file: both stay,
// each entry once, best first, eight kept. Entries loaded from the file are not new.
TEST_F(AlmacenRecords, GuardarMezclaConElFicheroEnDisco)
{
    guarda_records(rec_, {500, 400, 300, 200, 100, 100, 20, 10});
    carga_records();
    // This run: a second 100 by "Jugador 5" (the same entry twice is two records).
    records_puntos[7] = records_puntos[6];
    records_puntos[6] = records_puntos[5];
    records_puntos[5] = 100;
    ustrzcpy(records_nombres[7], LONG_NOMBRE + 1, records_nombres[6]);
    ustrzcpy(records_nombres[6], LONG_NOMBRE + 1, records_nombres[5]);
    ustrzcpy(records_nombres[5], LONG_NOMBRE + 1, "Jugador 5");
    // Meanwhile the other copy wrote its 450 by Ana over the same table.
    std::string otro = lee_fichero(rec_);
    otro.replace(otro.find("score2 = 400\nname2 = Jugador 2"), 30,
                 "score2 = 450\nname2 = Ana\nscore9 = 1");
    escribe_fichero(rec_, otro);

    guarda_records();
    const std::vector<int32_t> esperados{500, 450, 300, 200, 100, 100, 100, 20};
    const std::vector<std::string> nombres_esperados{"Jugador 1", "Ana",       "Jugador 3",
                                                     "Jugador 4", "Jugador 5", "Jugador 6",
                                                     "Jugador 5", "Jugador 7"};
    EXPECT_EQ(puntos(), esperados);
    EXPECT_EQ(nombres(), nombres_esperados);
    const std::string guardado = lee_fichero(rec_);
    EXPECT_NE(guardado.find("score9 = 1"), std::string::npos) << "other keys stay";

    // The shutdown's save adds nothing more and leaves the file as it is.
    guarda_records();
    EXPECT_EQ(puntos(), esperados);
    EXPECT_EQ(lee_fichero(rec_), guardado);
    memset(records_puntos, 0, sizeof records_puntos);
    carga_records();
    EXPECT_EQ(puntos(), esperados);
    EXPECT_EQ(nombres(), nombres_esperados);
}

// A record won in this run and saved, then lost from the file by another copy's save
// (one that merged without it): every later save of this run puts it back.
TEST_F(AlmacenRecords, RecordPropioQueOtraCopiaPerdioVuelveAlGuardar)
{
    guarda_records(rec_, {500, 400, 300, 200, 100, 50, 20, 10});
    const std::string antes = lee_fichero(rec_);
    carga_records();
    ustrzcpy(nombre_nuevo, sizeof nombre_nuevo, "Ana");
    ASSERT_EQ(inserta_record(450), 1);
    guarda_record_nuevo(1);
    ASSERT_NE(lee_fichero(rec_).find("name2 = Ana"), std::string::npos);
    // The other copy read the file before that save and renamed its own over it.
    std::string otro = antes;
    otro.replace(otro.find("score3 = 300\nname3 = Jugador 3"), 30, "score3 = 350\nname3 = Bea");
    escribe_fichero(rec_, otro);

    guarda_records();
    const std::vector<int32_t> esperados{500, 450, 400, 350, 200, 100, 50, 20};
    EXPECT_EQ(puntos(), esperados);
    EXPECT_EQ(nombres()[1], "Ana");
    EXPECT_EQ(nombres()[3], "Bea");
    // Once back, it is there once, however often the run saves.
    const std::string guardado = lee_fichero(rec_);
    guarda_records();
    EXPECT_EQ(lee_fichero(rec_), guardado);
}

// A save while another copy holds the lock waits for it, then merges what that copy
// wrote under it: neither record is lost, and no message says it saved unlocked.
TEST_F(AlmacenRecords, GuardarEsperaAlCerrojoDeOtraCopiaYLuegoEscribe)
{
    guarda_records(rec_, {500, 400, 300, 200, 100, 50, 20, 10});
    const std::string antes = lee_fichero(rec_);
    carga_records();
    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    pid_t hijo = fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        const int cerrojo = toma_cerrojo("prueba", rec_.c_str());
        if (write(tubo[1], "x", 1) != 1)
            _exit(2);
        usleep(200 * 1000);
        std::string otro = antes;
        otro.replace(otro.find("score2 = 400\nname2 = Jugador 2"), 30, "score2 = 450\nname2 = Ana");
        escribe_fichero(rec_, otro);
        suelta_cerrojo(cerrojo);
        _exit(cerrojo >= 0 ? 0 : 1);
    }
    char listo = 0;
    ASSERT_EQ(read(tubo[0], &listo, 1), 1);
    ustrzcpy(nombre_nuevo, sizeof nombre_nuevo, "Bea");
    ASSERT_EQ(inserta_record(350), 2);
    guarda_record_nuevo(2);
    int estado = 0;
    ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFEXITED(estado));
    ASSERT_EQ(WEXITSTATUS(estado), 0) << "the other copy had no lock";
    memset(records_puntos, 0, sizeof records_puntos);
    carga_records();
    // The other copy's table replaced Jugador 2's 400 with Ana's 450: loaded, not new,
    // it stays replaced.
    const std::vector<int32_t> esperados{500, 450, 350, 300, 200, 100, 50, 20};
    EXPECT_EQ(puntos(), esperados);
    EXPECT_EQ(nombres()[1], "Ana");
    EXPECT_EQ(nombres()[2], "Bea");
    EXPECT_TRUE(mensajes_cola().empty());
    close(tubo[0]);
    close(tubo[1]);
}

// A temporary file is another copy's while that copy holds the lock: the start's clean-up
// waits for it and so never takes a temporary about to be renamed into place.
TEST_F(AlmacenRecords, TemporalDeOtraCopiaQueEscribeNoSeBorra)
{
    const std::string temporal = rec_ + ".nuevo-Ab3xYz";
    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    pid_t hijo = fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        const int cerrojo = toma_cerrojo("prueba", rec_.c_str());
        escribe_fichero(temporal, "[hiscore]\nscore1 = 999\n");
        if (write(tubo[1], "x", 1) != 1)
            _exit(2);
        usleep(300 * 1000);
        const bool renombrado = rename(temporal.c_str(), rec_.c_str()) == 0;
        suelta_cerrojo(cerrojo);
        _exit(cerrojo >= 0 && renombrado ? 0 : 1);
    }
    char listo = 0;
    ASSERT_EQ(read(tubo[0], &listo, 1), 1);
    carga_records();
    int estado = 0;
    ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0) << "1: no lock, or the temporary was taken before its rename";
    EXPECT_EQ(records_puntos[0], 999);
    EXPECT_FALSE(existe_fichero(temporal));
    close(tubo[0]);
    close(tubo[1]);
}

// The old file stays byte for byte when the new one cannot be written whole: a full
// disk (a small tmpfs), and a folder the player cannot write.
TEST_F(AlmacenRecords, EscrituraFallidaDejaElFicheroAnterior)
{
    const std::string montaje = dir + "/lleno";
    fs::create_directory(montaje);
    if (mount("tmpfs", montaje.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << strerror(errno);
    const std::string rec = montaje + "/quimbelo.rec";
    guarda_records(rec, {50, 40, 30, 20, 10, 5, 2, 1});
    const std::string antes = lee_fichero(rec);
    ustrzcpy(fichero_records, TAM_RUTA, rec.c_str());
    carga_records();
    escribe_fichero(montaje + "/relleno", std::string(64 * 1024, 'x'));
    ASSERT_LT(fs::file_size(montaje + "/relleno"), 64u * 1024) << "the tmpfs is not full";
    records_puntos[0] = 900;
    guarda_records();
    EXPECT_EQ(lee_fichero(rec), antes);
    EXPECT_EQ(mensajes_cola(),
              std::vector<std::string>{"\nguarda_records: no se pudo guardar " + rec +
                                       ": No space left on device"});
    int ficheros = 0;
    for (const auto &e : fs::directory_iterator(montaje))
        ficheros += e.is_regular_file();
    EXPECT_EQ(ficheros, 2) << "the temporary file was left behind";
    umount(montaje.c_str());
}

TEST_F(AlmacenRecords, CarpetaSinPermisoDejaElFicheroAnterior)
{
    guarda_records(rec_, {50, 40, 30, 20, 10, 5, 2, 1});
    const std::string antes = lee_fichero(rec_);
    // The player may write the file but not its folder.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(rec_, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                             fs::perms::others_exec));
    pid_t hijo = fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        carga_records();
        records_puntos[0] = 900;
        guarda_records();
        const std::string esperado =
            "\nguarda_records: no se pudo guardar " + rec_ + ": Permission denied";
        _exit(records_puntos[0] == 900 && mensajes_cola() == std::vector<std::string>{esperado} ? 0
                                                                                              : 1);
    }
    int estado = 0;
    ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0) << "2: could not become nobody; 1: wrong table or message";
    EXPECT_EQ(lee_fichero(rec_), antes);
}

} // namespace

// Older files and Latin-1 editors: a file that is not UTF-8 is read as Latin-1, its names
// kept and written back in UTF-8. The byte runs that hang the library's reader never
// reach it. A file with zero bytes is no text: it is moved aside, never over an earlier copy.
TEST_F(AlmacenRecords, FicheroLatin1SeLeeYSeGuardaEnUtf8)
{
    escribe_fichero(rec_, "[hiscore]\nscore1 = 900\nname1 = Jos\xe9 Pe\xf1" "a\n"
                          "score2 = 800\nname2 = \xfe\xa5\xa5\xa5\xa5\xa5\xa5\n");
    carga_records();
    EXPECT_EQ(records_puntos[0], 900);
    EXPECT_EQ(records_puntos[1], 800);
    EXPECT_EQ(nombres()[0], "Jos\xc3\xa9 Pe\xc3\xb1" "a");
    EXPECT_EQ(nombres()[1], "\xc3\xbe\xc2\xa5\xc2\xa5\xc2\xa5\xc2\xa5\xc2\xa5\xc2\xa5");
    EXPECT_TRUE(mensajes_cola().empty());
    // Written back in UTF-8 even with nothing new.
    guarda_records();
    EXPECT_NE(lee_fichero(rec_).find("name1 = Jos\xc3\xa9 Pe\xc3\xb1" "a\n"), std::string::npos);
    EXPECT_FALSE(existe_fichero(rec_ + ".danado"));

    escribe_fichero(rec_, "[hiscore]\nscore1 = 900\nname1 = Jos\xc3\xa9 \xe2\x82\xac\n");
    carga_records();
    EXPECT_EQ(nombres()[0], "Jos\xc3\xa9 \xe2\x82\xac") << "UTF-8 is taken as it is";
    EXPECT_TRUE(mensajes_cola().empty());
}

TEST_F(AlmacenRecords, FicheroConCerosSeApartaSinPisarCopiasAnteriores)
{
    const std::vector<std::string> copias = {rec_ + ".danado", rec_ + ".danado.1",
                                             rec_ + ".danado.2"};
    std::vector<std::string> danados;
    for (size_t i = 0; i < copias.size(); i++) {
        inicializa_cola_errores();
        memcpy(records_puntos, TABLA_INICIAL, sizeof records_puntos);
        const std::string danado = "[hiscore]\nscore1 = 90" + std::to_string(i) +
                                   "\nname1 = A" + std::string(1, '\0') + "na\n";
        danados.push_back(danado);
        escribe_fichero(rec_, danado);
        carga_records();
        EXPECT_EQ(puntos(), INICIAL);
        EXPECT_EQ(nombres(), ZOILOS);
        EXPECT_EQ(mensajes_cola(), std::vector<std::string>{"\ncarga_records: el fichero " + rec_ +
                                                            " esta danado; se ha apartado como " +
                                                            copias[i]});
        EXPECT_FALSE(existe_fichero(rec_));
        guarda_records();
        EXPECT_NE(lee_fichero(rec_).find("name1 = Zoilo Trax"), std::string::npos);
    }
    for (size_t i = 0; i < copias.size(); i++)
        EXPECT_EQ(lee_fichero(copias[i]), danados[i]) << copias[i];
}

// The library's reader writes past its line buffer when a character of several bytes
// covers byte 255 of a line. Such a line is indented off it (the reader skips leading
// spaces) when read and when written; one that no indent mends sends the file aside.
TEST_F(AlmacenRecords, LineasLargasQueElLectorDesbordaria)
{
    const std::string largo = "# " + std::string(252, 'a') + "\xc3\xa9"; // 256 bytes
    escribe_fichero(rec_, "[hiscore]\nscore1 = 5\n" + largo + "\nname1 = Ana\n");
    carga_records();
    EXPECT_EQ(records_puntos[0], 5);
    EXPECT_EQ(nombres()[0], "Ana");
    guarda_records();
    // Two spaces: with one, the last byte of the character would cover byte 255.
    const std::string guardado = lee_fichero(rec_);
    EXPECT_NE(guardado.find("\n  " + largo + "\n"), std::string::npos) << guardado;
    EXPECT_TRUE(mensajes_cola().empty());
    EXPECT_FALSE(existe_fichero(rec_ + ".danado"));

    // Read with eight spaces in front; written back as "k = ..." the run of letters
    // starts nine bytes earlier, where no indent of up to 8 moves it off byte 255: the
    // file goes aside whole and the table is written alone.
    std::string cien_enies;
    for (int i = 0; i < 100; i++)
        cien_enies += "\xc3\xb1";
    const std::string reescrito_ilegible = "[hiscore]\nscore1 = 5\nk" + std::string(10, ' ') +
                                           "= " + std::string(235, 'a') + cien_enies + "\n";
    escribe_fichero(rec_, reescrito_ilegible);
    inicializa_cola_errores();
    carga_records();
    EXPECT_EQ(records_puntos[0], 5);
    EXPECT_TRUE(mensajes_cola().empty());
    guarda_records();
    EXPECT_EQ(lee_fichero(rec_ + ".danado"), reescrito_ilegible);
    EXPECT_EQ(mensajes_cola(), std::vector<std::string>{"\nguarda_records: el fichero " + rec_ +
                                                        " esta danado; se ha apartado como " +
                                                        rec_ + ".danado"});
    std::string solo_tabla;
    EXPECT_EQ(lee_fichero_texto("prueba", rec_.c_str(), &solo_tabla), FICHERO_LEIDO);
    EXPECT_EQ(solo_tabla.find("k = "), std::string::npos);
    EXPECT_NE(solo_tabla.find("score8 = 5\n"), std::string::npos) << solo_tabla;
    fs::remove(rec_ + ".danado");
    inicializa_cola_errores();

    std::string enies;
    for (int i = 0; i < 200; i++)
        enies += "\xc3\xb1";
    const std::string sin_arreglo = "[hiscore]\nscore1 = 5\n# " + enies + "\n";
    escribe_fichero(rec_, sin_arreglo);
    memcpy(records_puntos, TABLA_INICIAL, sizeof records_puntos);
    carga_records();
    EXPECT_EQ(puntos(), INICIAL);
    EXPECT_EQ(lee_fichero(rec_ + ".danado"), sin_arreglo);
    EXPECT_EQ(mensajes_cola().size(), 1u);
}
