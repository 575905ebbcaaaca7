# comun.sh -- shared set-up of test.sh and the scripts: Debian packages, configure, build,
# and the benchmarks' hands on a game's window.
# Sourced, not run.

PAQUETES_JUEGO=(g++ cmake make pkg-config liballegro4-dev libx11-dev libpng-dev librsvg2-bin)
PAQUETES_PRUEBAS=(libgtest-dev xvfb xdotool x11-apps imagemagick valgrind locales libxfixes-dev libxtst-dev)
# Building and checking the Debian package (scripts/paquete.sh).
PAQUETES_PAQUETE=(build-essential debhelper dpkg-dev fakeroot lintian desktop-file-utils appstream)
# The Windows build (scripts/windows.sh): the cross compiler, the library's source package
# (apt-get source needs dpkg-dev), the icon, the installer, and Wine to run it all under
# a window manager (the library's Windows window waits for the focus one gives).
PAQUETES_WINDOWS=(g++-mingw-w64-x86-64-posix dpkg-dev imagemagick nsis wine wine64 xvfb xdotool
                  x11-apps openbox)

# Installs the Debian packages that are not installed yet (through sudo when not root).
instala_paquetes() {
    local faltan=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            faltan+=("$p")
        fi
    done
    [ ${#faltan[@]} -eq 0 ] && return 0
    echo "Instalando paquetes: ${faltan[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${faltan[@]}"
}

# construye DIR [cmake options...] [-- targets...]: configures and builds the game into
# DIR (RelWithDebInfo), the whole of it or only the targets named after --.
construye() {
    local dir=$1
    shift
    local opciones=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        opciones+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${opciones[@]}" >/dev/null
    if [ $# -gt 0 ]; then
        cmake --build "$dir" -j "$(nproc)" --target "$@"
    else
        cmake --build "$dir" -j "$(nproc)"
    fi
}

# escribe_alsa_nulo FILE: an ALSA configuration (for ALSA_CONFIG_PATH) whose default
# device takes every sound and drops it: ALSA's own configuration, then a file plugin
# writing to /dev/null behind a plug that converts whatever format the game chose.
escribe_alsa_nulo() {
    cat >"$1" <<'FIN'
</usr/share/alsa/alsa.conf>
pcm.!default { type plug slave { pcm { type file slave.pcm "null" file "/dev/null" format "raw" } format S16_LE } }
FIN
}

# arranca_xvfb WxH: a private X server of that size (its own display number, found with
# -displayfd), in $xvfb_pid, and DISPLAY set to it. The caller stops it.
xvfb_pid=
arranca_xvfb() {
    local numero
    numero=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$numero" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$numero" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -1 "$numero")"
    rm -f "$numero"
}

# The benchmarks' hands on a game's window ----------------------------------------------
# busca_ventana XDOTOOL-SEARCH-ARGS...: the first visible window they find, within 10 s,
# into $ventana.
ventana=
busca_ventana() {
    ventana=
    for _ in $(seq 100); do
        ventana=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1 || true)
        [ -n "$ventana" ] && return 0
        sleep 0.1
    done
    echo "$(basename "$0"): no window for: $*" >&2
    return 1
}
# sostiene_flechas FILE [azar]: holds Left and Right in turn on $ventana until FILE is gone,
# half a second each, or 0.2 to 0.5 s each with 50 ms between them when asked for `azar`.
sostiene_flechas() {
    while [ -e "$1" ]; do
        for k in Left Right; do
            xdotool windowfocus "$ventana" keydown "$k" >/dev/null 2>&1 || true
            if [ "${2:-}" = azar ]; then
                sleep "0.$((RANDOM % 4 + 2))"
                xdotool keyup "$k" >/dev/null 2>&1 || true
                sleep 0.05
            else
                sleep 0.5
                xdotool keyup "$k" >/dev/null 2>&1 || true
            fi
        done
    done
}
