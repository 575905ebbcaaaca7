// ficheros_sistema.h -- what the player's files ask of the system, one small call each.
// ficheros.cpp writes the reading, the safe save, the clean-up and the lock once on top
// of these; each half (ficheros_posix.cpp, ficheros_windows.cpp) answers them with its own
// calls. Native names throughout; descriptors are the C library's on both systems. Inside
// the platform layer only: the layers above see plataforma.h.
#pragma once

#include "plataforma.h"

#include <string>
#include <vector>

#if defined(_WIN32)
constexpr char SEPARADOR = '\\';
constexpr const char *SEPARADORES = "\\/";
#else
constexpr char SEPARADOR = '/';
constexpr const char *SEPARADORES = "/";
#endif

// Room for "<path>.danado.NNN" and "<path>.nuevo-XXXXXX".
constexpr int TAM_RUTA_DERIVADA = TAM_RUTA + 32;

// ---- Reading -------------------------------------------------------------------------
// Opens a file whole for reading, never blocking and never opening what is no regular
// file: the descriptor; FICHERO_NO_REGULAR for a FIFO or a device; -1 with errno (EISDIR
// a folder, ENOENT or ENOTDIR missing).
int abre_para_lectura(const char *nativa);
// The rest of the open file appended to texto: false with errno.
bool lee_todo(int fd, std::string *texto);
// At most n bytes at that position: how many, 0 at the end, -1 on failure.
long long lee_parte(int fd, long long posicion, unsigned char *buf, size_t n);
// What the open file is (existe stays false when the system cannot tell).
void anota_huella(int fd, huella_fichero *huella);
// What the file or folder a name leads to is now: 0, or -1 with errno (ENOENT missing).
int huella_de(const char *nativa, huella_fichero *huella);

// ---- Looking at a name -----------------------------------------------------------------
struct vistazo_fichero {
    bool existe = false;
    bool carpeta = false;
    bool regular = false;      // a plain file: no folder, device, FIFO or socket
    bool solo_lectura = false; // regular, and the player may not (or nobody may) write it
    unsigned modo = 0;         // POSIX permission bits, its own or a new file's
};
// The file a name leads to (links followed by the system), looked at.
vistazo_fichero mira_fichero(const char *nativa);
// One step of a link: true, with the link's own target as stored (relative to the
// link's folder, or absolute) in *objetivo, when the name itself is a link the save
// must see through; false for anything else, missing included.
bool lee_enlace(const std::string &nativa, std::string *objetivo);
#if defined(_WIN32)
// A file symbolic link's target from its reparse data (the `leidos` bytes that
// FSCTL_GET_REPARSE_POINT gave), as lee_enlace gives it; false for any other kind of
// reparse point or for data that does not hold a whole name.
bool objetivo_de_enlace(const unsigned char *datos, unsigned long leidos, std::string *objetivo);
#endif
// Whether a link's target names its file by itself, not from the link's folder.
bool es_ruta_absoluta(const std::string &nativa);
// Whether two names of files not there yet would be the same once links, "." and ".."
// are resolved, as the system compares names.
bool mismo_nombre(const std::string &a, const std::string &b);

// ---- Writing -------------------------------------------------------------------------------
// A new file named `prefijo` and six characters of its own, made now with that mode and
// open for writing: the descriptor, its name in *temporal; or -1 with errno.
int crea_temporal(const std::string &prefijo, unsigned modo, std::string *temporal);
bool escribe_todo(int fd, const std::string &texto); // false with errno
bool vacia_a_disco(int fd);                          // the written bytes on the disk
bool cierra_escrito(int fd); // false with errno when what was written may be lost
// Renames a file over another of the same folder, the rename made to last: 0, or -1.
int renombra_encima(const char *de, const char *a);
// Renames a file to a name that is free, never over one: 0, or -1 (errno EEXIST taken).
int renombra_sin_pisar(const char *de, const char *a);

// ---- Folders ---------------------------------------------------------------------------------
struct entrada_carpeta {
    std::string nombre;
    bool regular; // a plain file: no folder, no link
};
std::vector<entrada_carpeta> entradas_de(const std::string &carpeta);
// The folder of a native name ("." for a bare name), and the name joined to a folder.
std::string carpeta_de(const std::string &nativa);
std::string une(const std::string &carpeta, const std::string &nombre);

// ---- The lock between two copies ---------------------------------------------------------
// Opens what stands for the folder's lock: the descriptor, or -1.
int abre_cerrojo(const std::string &carpeta);
// The lock taken now or not at all: 0, or -1 with errno (EWOULDBLOCK another copy has it).
int intenta_cerrojo(int fd);
