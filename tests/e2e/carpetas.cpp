// carpetas.cpp -- the game in a folder named with accents, spaces and other UTF-8
// letters, under each locale a Spanish-speaking player may have: the levels, mode and
// records it uses are that folder's real files.
#include "e2e.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// Sets (or, with no value, unsets) environment variables for the lifetime of the
// object, so that the game started meanwhile inherits them.
class entorno {
public:
    entorno(const std::vector<std::pair<std::string, std::optional<std::string>>> &valores)
    {
        for (const auto &[variable, valor] : valores) {
            const char *v = getenv(variable.c_str());
            antes_.emplace_back(variable, v ? std::optional<std::string>(v) : std::nullopt);
            pon(variable, valor);
        }
    }
    ~entorno()
    {
        for (const auto &[variable, valor] : antes_)
            pon(variable, valor);
    }
    entorno(const entorno &) = delete;
    entorno &operator=(const entorno &) = delete;

private:
    static void pon(const std::string &variable, const std::optional<std::string> &valor)
    {
        if (valor)
            setenv(variable.c_str(), valor->c_str(), 1);
        else
            unsetenv(variable.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> antes_;
};

// A Latin-1 Spanish locale compiled into a folder of the test's own (LOCPATH), so
// that the system's locales stay as they are. Empty when it could not be made.
std::string genera_locale_latin1(const std::string &carpeta)
{
    int estado = -1;
    salida_de("localedef -i es_ES -f ISO-8859-1 '" + carpeta +
                  "/es_ES.ISO-8859-1' >/dev/null 2>&1",
              &estado);
    // localedef warns with status 1 and still writes the locale.
    return estado == 0 || estado == 1 ? carpeta : "";
}

constexpr int ANCHO = 640, ALTO = 480;

} // namespace

TEST(Carpetas, CarpetaConAcentosEnCadaLocale)
{
    directorio_juego base(true);
    const std::string locales = base.ruta + "/locales";
    fs::create_directory(locales);
    ASSERT_FALSE(genera_locale_latin1(locales).empty())
        << "localedef could not compile es_ES.ISO-8859-1 (Debian package locales)";
    const std::string charmap =
        salida_de("LC_ALL= LOCPATH='" + locales + "' LANG=es_ES.ISO-8859-1 locale charmap");
    ASSERT_EQ(charmap, "ISO-8859-1\n");

    struct caso {
        const char *nombre;
        std::vector<std::pair<std::string, std::optional<std::string>>> variables;
    };
    const std::vector<caso> casos = {
        {"LANG unset", {{"LANG", std::nullopt}}},
        {"C.UTF-8", {{"LANG", "C.UTF-8"}}},
        {"es_ES.ISO-8859-1", {{"LANG", "es_ES.ISO-8859-1"}, {"LOCPATH", locales}}},
    };
    for (const caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The folder's name in UTF-8, as the player's system wrote it.
        const std::string carpeta = base.ruta + "/Jos\xC3\xA9 \xC3\x91" "and\xC3\xBA \xE2\x82\xAC";
        fs::remove_all(carpeta);
        fs::create_directory(carpeta);
        fs::copy_file(base.exe(), carpeta + "/quimbelo");
        fs::copy(base.ruta + "/levels", carpeta + "/levels", fs::copy_options::recursive);
        escribe_fichero(carpeta + "/quimbelo.cfg", config_tamano(ANCHO, ALTO));
        escribe_fichero(carpeta + "/quimbelo.rec", "[hiscore]\nscore1 = 900\nname1 = Ana\n");

        servidor_x x;
        ASSERT_FALSE(x.display.empty());
        entorno e(c.variables);
        entorno sin_todo(
            {{"LC_ALL", std::nullopt}, {"LC_CTYPE", std::nullopt}, {"LANGUAGE", std::nullopt}});
        const std::string log = carpeta + "/registro de juego.log";
        // The current folder is elsewhere: every file is found from the executable.
        proceso juego({carpeta + "/quimbelo", "-l", log}, x.display, base.ruta);
        // The stored mode opens at once (the dialog would come up at 320 x 200).
        juega_un_nivel_y_sale(x.display, ANCHO, ALTO, log);
        auto r = juego.espera(20);
        ASSERT_TRUE(r.a_tiempo) << r.salida << r.errores;
        EXPECT_EQ(r.estado, 0) << r.salida << r.errores;
        EXPECT_EQ(r.salida, "");

        EXPECT_NE(lee_fichero(log).find("cargando '" + carpeta + "//levels/mapa00.pcx'"),
                  std::string::npos)
            << lee_fichero(log);
        // Read: the stored record stays first. Written: the rest of the table was added.
        auto tabla = lee_records(carpeta + "/quimbelo.rec");
        EXPECT_EQ(tabla[0], (std::pair<int, std::string>{900, "Ana"}));
        EXPECT_EQ(tabla[7], (std::pair<int, std::string>{24, "Zoilo Trax"}));
        EXPECT_EQ(valor_config(carpeta + "/quimbelo.cfg", "fichero_log"), log);
        EXPECT_EQ(valor_config(carpeta + "/quimbelo.cfg", "ancho_pantalla"), "640");
        // Nothing landed under another name: the folder holds what it held, the log, and
        // the game's recording.
        EXPECT_TRUE(existe_fichero(carpeta + "/repeticiones/ultima.qrp"));
        std::vector<std::string> nombres;
        for (const auto &f : fs::directory_iterator(carpeta))
            nombres.push_back(f.path().filename().string());
        std::sort(nombres.begin(), nombres.end());
        EXPECT_EQ(nombres, (std::vector<std::string>{"levels", "quimbelo", "quimbelo.cfg",
                                                     "quimbelo.rec", "registro de juego.log",
                                                     "repeticiones"}));
    }
}
