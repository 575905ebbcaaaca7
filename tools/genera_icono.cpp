// genera_icono.cpp -- build-time tool: turns the icon's PNG renderings into the C++ table
// the game hands the window manager, so that the running game reads no file for it.
//   genera_icono SALIDA.cpp ICONO.png...
// For each PNG in turn: its width, its height, then its pixels as non-premultiplied
// ARGB, row by row from the top: the layout of the _NET_WM_ICON property.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Appends one PNG to the table; false with a message when it cannot be read.
bool anade_png(const char *ruta, std::vector<uint32_t> *tabla)
{
    png_image imagen{};
    imagen.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&imagen, ruta)) {
        fprintf(stderr, "genera_icono: %s: %s\n", ruta, imagen.message);
        return false;
    }
    imagen.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(imagen));
    if (!png_image_finish_read(&imagen, nullptr, rgba.data(), 0, nullptr)) {
        fprintf(stderr, "genera_icono: %s: %s\n", ruta, imagen.message);
        return false;
    }
    tabla->push_back(imagen.width);
    tabla->push_back(imagen.height);
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        tabla->push_back(uint32_t(rgba[i + 3]) << 24 | uint32_t(rgba[i]) << 16 |
                         uint32_t(rgba[i + 1]) << 8 | rgba[i + 2]);
    return true;
}

bool escribe_tabla(const char *ruta, const std::vector<uint32_t> &tabla)
{
    FILE *f = fopen(ruta, "w");
    if (!f) {
        perror(ruta);
        return false;
    }
    fprintf(f, "// Made at build time by genera_icono from packaging/quimbelo.svg: do not edit.\n"
               "#include <cstddef>\n#include <cstdint>\n\n"
               "extern const uint32_t icono_ventana[] = {");
    for (size_t i = 0; i < tabla.size(); i++)
        fprintf(f, "%s0x%08x,", i % 8 ? " " : "\n    ", tabla[i]);
    fprintf(f, "\n};\nextern const size_t tam_icono_ventana = %zu;\n", tabla.size());
    return fclose(f) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "uso: genera_icono SALIDA.cpp ICONO.png...\n");
        return 2;
    }
    std::vector<uint32_t> tabla;
    for (int i = 2; i < argc; i++)
        if (!anade_png(argv[i], &tabla))
            return 1;
    return escribe_tabla(argv[1], tabla) ? 0 : 1;
}
