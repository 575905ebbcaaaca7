// prueba_ficheros.cpp -- the writer of the player's files: the new text reaches the disk
// before it replaces the old file, a failed flush leaves the old one, and the file's
// mode and a link to it stay as they were.
#include "soporte.h"

#include "plataforma.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Every fsync of the program passes through here (linked with --wrap=fsync): a flushed
// regular file is noted with what it held then and what its destination held then, and
// the flush fails at will.
extern "C" int __real_fsync(int fd);

namespace {

struct vaciado {
    std::string nombre;     // the flushed file's path
    std::string contenido;  // its text when flushed
    std::string destino;    // the text of the file being replaced, at that moment
};
std::vector<vaciado> vaciados;
std::string destino_vigilado;
bool falla_vaciado = false;

std::string ruta_de_descriptor(int fd)
{
    char enlace[64], ruta[PATH_MAX];
    snprintf(enlace, sizeof enlace, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(enlace, ruta, sizeof ruta - 1);
    return n < 0 ? "" : std::string(ruta, static_cast<size_t>(n));
}

} // namespace

extern "C" int __wrap_fsync(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return __real_fsync(fd);
    std::string contenido(static_cast<size_t>(st.st_size), '\0');
    if (pread(fd, contenido.data(), contenido.size(), 0) != st.st_size)
        contenido = "(unreadable)";
    vaciados.push_back({ruta_de_descriptor(fd), contenido, lee_fichero(destino_vigilado)});
    if (falla_vaciado) {
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}

namespace {

class Escritor : public PruebaQuimbelo {
protected:
    void SetUp() override
    {
        PruebaQuimbelo::SetUp();
        vaciados.clear();
        falla_vaciado = false;
        fichero = dir + "/quimbelo.rec";
        destino_vigilado = fichero;
        escribe_fichero(fichero, "viejo\n");
    }
    void TearDown() override
    {
        falla_vaciado = false;
        destino_vigilado.clear();
        PruebaQuimbelo::TearDown();
    }
    int escribe(const std::string &ruta, const std::string &texto)
    {
        return escribe_fichero_texto("prueba", ruta.c_str(), texto);
    }
    static mode_t modo(const std::string &ruta)
    {
        struct stat st;
        return stat(ruta.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    std::vector<std::string> ficheros_en(const std::string &carpeta) const
    {
        std::vector<std::string> v;
        for (const auto &e : fs::directory_iterator(carpeta))
            v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    std::string fichero;
};

TEST_F(Escritor, ElTextoNuevoLlegaAlDiscoAntesDeReemplazarAlViejo)
{
    ASSERT_EQ(escribe(fichero, "nuevo\n"), 0);
    EXPECT_EQ(lee_fichero(fichero), "nuevo\n");
    ASSERT_EQ(vaciados.size(), 1u) << "one regular file flushed";
    EXPECT_EQ(vaciados[0].nombre.rfind(fichero + ".nuevo-", 0), 0u) << vaciados[0].nombre;
    EXPECT_EQ(vaciados[0].contenido, "nuevo\n");
    EXPECT_EQ(vaciados[0].destino, "viejo\n") << "flushed only after the rename";
    EXPECT_TRUE(mensajes_cola().empty());
}

TEST_F(Escritor, UnVaciadoFallidoDejaElFicheroViejo)
{
    falla_vaciado = true;
    EXPECT_EQ(escribe(fichero, "nuevo\n"), -1);
    EXPECT_EQ(lee_fichero(fichero), "viejo\n");
    EXPECT_EQ(ficheros_en(dir), std::vector<std::string>{"quimbelo.rec"})
        << "the temporary file was left behind";
    EXPECT_EQ(mensajes_cola(), std::vector<std::string>{"\nprueba: no se pudo guardar " +
                                                        fichero + ": Input/output error"});
    // Found again at the next save, the same fault is not queued twice.
    EXPECT_EQ(escribe(fichero, "nuevo\n"), -1);
    EXPECT_EQ(mensajes_cola().size(), 1u);
}

TEST_F(Escritor, ElModoDelFicheroSeConserva)
{
    for (mode_t m : {0600, 0640, 0604}) {
        ASSERT_EQ(chmod(fichero.c_str(), m), 0);
        ASSERT_EQ(escribe(fichero, "nuevo " + std::to_string(m) + "\n"), 0);
        EXPECT_EQ(modo(fichero), m);
    }
    // A new file gets what the player's umask allows.
    mode_t anterior = umask(027);
    EXPECT_EQ(escribe(dir + "/otro.cfg", "x\n"), 0);
    umask(anterior);
    EXPECT_EQ(modo(dir + "/otro.cfg"), 0640u);
}

// A player who keeps the file elsewhere through a link keeps the link: the file it
// names is the one replaced, there, with its own mode.
TEST_F(Escritor, UnEnlaceSeSigueYSeConserva)
{
    fs::create_directories(dir + "/otra");
    const std::string real = dir + "/otra/records";
    escribe_fichero(real, "viejo\n");
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    ASSERT_EQ(unlink(fichero.c_str()), 0);
    for (const std::string &destino : {real, std::string("otra/records")}) {
        fs::remove(fichero);
        fs::create_symlink(destino, fichero);
        destino_vigilado = real;
        vaciados.clear();
        ASSERT_EQ(escribe(fichero, "por " + destino + "\n"), 0);
        EXPECT_TRUE(fs::is_symlink(fichero)) << destino;
        EXPECT_EQ(fs::read_symlink(fichero), destino);
        EXPECT_EQ(lee_fichero(real), "por " + destino + "\n");
        EXPECT_EQ(modo(real), 0600u);
        ASSERT_EQ(vaciados.size(), 1u);
        EXPECT_EQ(vaciados[0].nombre.rfind(real + ".nuevo-", 0), 0u)
            << "the temporary file beside the real one: " << vaciados[0].nombre;
    }
    EXPECT_EQ(ficheros_en(dir + "/otra"), std::vector<std::string>{"records"});
}

TEST_F(Escritor, LoQueNoEsUnFicheroRegularNoSeReemplaza)
{
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(escribe(fifo, "x\n"), -1);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(mensajes_cola(), std::vector<std::string>{"\nprueba: " + fifo +
                                                        " no es un fichero regular; no se usa"});
    EXPECT_TRUE(vaciados.empty());
}

} // namespace
