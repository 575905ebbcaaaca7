# comun.sh -- shared set-up of run.sh and test.sh: Debian packages, configure, build.
# Sourced, not run.

PAQUETES_JUEGO=(g++ cmake make pkg-config liballegro4-dev libx11-dev libpng-dev librsvg2-bin)
PAQUETES_PRUEBAS=(libgtest-dev xvfb xdotool x11-apps imagemagick valgrind locales)
# Building and checking the Debian package (scripts/paquete.sh).
PAQUETES_PAQUETE=(build-essential debhelper dpkg-dev fakeroot lintian desktop-file-utils appstream)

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

# construye DIR [cmake options...]: configures and builds the game into DIR.
construye() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}
