#!/usr/bin/env bash
# windows.sh [DIR] -- the 64-bit Windows build, made here with Debian's MinGW-w64: the
# library from Debian's own source package, built static into DIR (build-windows/ by
# default, never system-wide), then the game cross-built against it into DIR/juego: one
# static quimbelo.exe with its icon and version information.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/comun.sh
instala_paquetes "${PAQUETES_JUEGO[@]}" "${PAQUETES_WINDOWS[@]}"

salida=$(realpath -m "${1:-build-windows}")
fuente=$PWD
toolchain=$fuente/packaging/windows/mingw64.cmake
mkdir -p "$salida"

# The library's source: an apt folder of our own, whose deb-src entries are the
# machine's own apt sources with "deb" read as "deb-src", so that nothing of the
# system's apt set-up changes.
trae_fuente_libreria() {
    local apt=$salida/apt
    rm -rf "$apt"
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
    : >"$apt/sources.list"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] || continue
        sed -E 's/^Types:.*\bdeb\b.*$/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$f" ] || continue
        sed -nE 's/^deb[[:space:]]+/deb-src /p' "$f" >>"$apt/sources.list"
    done
    apt_privado=(-o "Dir::Etc::SourceList=$apt/sources.list"
                 -o "Dir::Etc::SourceParts=$apt/sources.list.d"
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
                 -o "APT::Sandbox::User=root")
    apt-get "${apt_privado[@]}" -qq update
    (cd "$salida" && rm -rf allegro4.4-* allegro4.4_* && apt-get "${apt_privado[@]}" -qq source allegro4.4)
}

# The library asks DirectInput for the "emulated" keyboard and mouse, which Wine does
# not have: no key would ever arrive. The standard devices work on Windows as well.
parchea_libreria() {
    sed -i 's/GUID_SysKeyboardEm2/GUID_SysKeyboard/' "$1/src/win/wkeybd.c"
    sed -i 's/GUID_SysMouseEm2/GUID_SysMouse/' "$1/src/win/wmouse.c"
    grep -q '&GUID_SysKeyboard,' "$1/src/win/wkeybd.c"
    grep -q '&GUID_SysMouse,' "$1/src/win/wmouse.c"
    # The window thread also serves the requests to install and remove the keyboard,
    # mouse and sound. It peeked a message and then waited in GetMessage for it: when the
    # peek had already dealt with it (Wine, under load), it waited for a next message that
    # may never come, and the game hung at start or exit. The peek takes the message now.
    sed -i 's/while (PeekMessage(&msg, NULL, 0, 0, PM_NOREMOVE)) {/while (PeekMessage(\&msg, NULL, 0, 0, PM_REMOVE)) {/
            s/if (GetMessage(&msg, NULL, 0, 0)) {/if (msg.message != WM_QUIT) {/' "$1/src/win/wwnd.c"
    grep -q 'PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)' "$1/src/win/wwnd.c"
    grep -q 'if (msg.message != WM_QUIT) {' "$1/src/win/wwnd.c"
    ! grep -q 'GetMessage(&msg' "$1/src/win/wwnd.c"
    # Its timer and window threads were started with _beginthread, whose handle the C
    # library closes as the thread ends; the shutdown then waited on that handle, which
    # by then may be closed (the wait returns at once) or already another object's (the
    # wait may never return). They are started with _beginthreadex, whose handle stays
    # the library's until the shutdown has waited on it and closes it.
    sed -i 's/^static void \(tim_win32_[a-z]*_perf_thread\)(void \*unused)$/static unsigned __stdcall \1(void *unused)/
            /^static unsigned __stdcall tim_win32_/,/^}/ s/return;/return 0;/
            s/(void \*)_beginthread(\(tim_win32_[a-z]*_perf_thread\), 0, 0)/(HANDLE)_beginthreadex(NULL, 0, \1, NULL, 0, NULL)/
            s/^   while (WaitForSingleObject(timer_thread, 100) == WAIT_TIMEOUT);$/&\n   CloseHandle(timer_thread);\n   timer_thread = NULL;/' \
        "$1/src/win/wtimer.c"
    sed -i 's/^static void wnd_thread_proc(HANDLE setup_event)$/static unsigned __stdcall wnd_thread_proc(void *setup_event)/
            /^static unsigned __stdcall wnd_thread_proc/,/^}/ s/^   _win_thread_exit();$/&\n   return 0;/
            s/(HANDLE) _beginthread(wnd_thread_proc, 0, events\[0\])/(HANDLE) _beginthreadex(NULL, 0, wnd_thread_proc, events[0], 0, NULL)/
            s/^      WaitForSingleObject(wnd_thread, INFINITE);$/&\n      CloseHandle(wnd_thread);/' \
        "$1/src/win/wwnd.c"
    [ "$(grep -c '^static unsigned __stdcall tim_win32_[a-z]*_perf_thread' "$1/src/win/wtimer.c")" = 2 ]
    [ "$(sed -n '/^static unsigned __stdcall tim_win32_/,/^}/p' "$1/src/win/wtimer.c" | grep -c 'return 0;')" = 2 ]
    [ "$(grep -c '_beginthreadex(NULL, 0, tim_win32_' "$1/src/win/wtimer.c")" = 2 ]
    grep -q '^   CloseHandle(timer_thread);' "$1/src/win/wtimer.c"
    grep -q '_beginthreadex(NULL, 0, wnd_thread_proc, events\[0\], 0, NULL)' "$1/src/win/wwnd.c"
    grep -q '^      CloseHandle(wnd_thread);' "$1/src/win/wwnd.c"
    grep -A1 '^   _win_thread_exit();$' "$1/src/win/wwnd.c" | grep -q 'return 0;'
    ! grep -q '_beginthread(' "$1/src/win/wtimer.c" "$1/src/win/wwnd.c"
    # The GDI driver's exit removed its render timer while holding the drawing's critical
    # section, which that timer's callback takes while the timer thread holds the timer
    # mutex remove_int waits for: each waited for the other, for ever. The timer is
    # removed first now.
    sed -i '/^static void gfx_gdi_exit(struct BITMAP \*bmp)$/,/^}/ {
                /^   \/\* stop timer \*\/$/d
                /^   remove_int(render_proc);$/d
                s/^   _enter_critical();$/   \/* stop timer, before taking what its callback takes *\/\n   remove_int(render_proc);\n\n&/
            }' "$1/src/win/wgdi.c"
    sed -n '/^static void gfx_gdi_exit(struct BITMAP \*bmp)$/,/^}/p' "$1/src/win/wgdi.c" |
        grep -m1 'remove_int\|_enter_' | grep -q 'remove_int(render_proc);'
    [ "$(sed -n '/^static void gfx_gdi_exit(struct BITMAP \*bmp)$/,/^}/p' "$1/src/win/wgdi.c" |
         grep -c 'remove_int(render_proc);')" = 1 ]
    # Its lock, drawing in the background (the game runs on behind other windows), did
    # the same: it stopped and restarted that timer inside the section. It leaves the
    # section first, and touches the timer only when this thread held it no deeper.
    sed -i '/^static void gfx_gdi_lock(struct BITMAP \*bmp)$/,/^}/ {
                /^      \/\* stop timer \*\/$/d
                /^      remove_int(render_proc);$/d
                /^      \/\* restart timer \*\/$/d
                /^      install_int(render_proc, RENDER_DELAY);$/d
                s/^      if (GFX_CRITICAL_RELEASED)$/      if (GFX_CRITICAL_RELEASED) {\n         remove_int(render_proc);/
                s/^         _win_thread_switch_out();$/&\n         install_int(render_proc, RENDER_DELAY);\n      }/
            }' "$1/src/win/wgdi.c"
    sed -n '/^static void gfx_gdi_lock(struct BITMAP \*bmp)$/,/^}/p' "$1/src/win/wgdi.c" |
        grep '_exit_gfx_critical\|remove_int\|switch_out\|install_int\|_enter_gfx_critical' | tr -d ' ' |
        tr '\n' ' ' | grep -qx '_enter_gfx_critical(); _exit_gfx_critical(); remove_int(render_proc); _win_thread_switch_out(); install_int(render_proc,RENDER_DELAY); _enter_gfx_critical(); '
    # The DirectDraw window's exit held the drawing's section while it restored the
    # window's style, a message the window thread must answer; that thread, handling an
    # activation at that moment, waited for the same section: the game hung at its end
    # and stored nothing. The section covers the driver's own data now, and is left
    # before the style is restored (as the full-screen drivers' exit does).
    sed -i '/^static void gfx_directx_win_exit(struct BITMAP \*bmp)$/,/^}/ {
                /^   _exit_gfx_critical();$/d
                s/^   gfx_directx_exit(NULL);$/   _exit_gfx_critical();\n\n&/
            }' "$1/src/win/wddwin.c"
    sed -n '/^static void gfx_directx_win_exit(struct BITMAP \*bmp)$/,/^}/p' "$1/src/win/wddwin.c" |
        grep -A2 '_exit_gfx_critical();' | grep -q 'gfx_directx_exit(NULL);'
    [ "$(sed -n '/^static void gfx_directx_win_exit(struct BITMAP \*bmp)$/,/^}/p' "$1/src/win/wddwin.c" |
         grep -c '_exit_gfx_critical();')" = 1 ]
}

construye_libreria() {
    local raiz=$salida/allegro
    # Built once per set of patches: a library built before a patch is built again.
    local parches
    parches=$(declare -f parchea_libreria | sha256sum | cut -c1-16)
    if [ -f "$raiz/lib/liballeg.a" ] && [ "$(cat "$raiz/parches" 2>/dev/null)" = "$parches" ]; then
        return 0
    fi
    trae_fuente_libreria
    local codigo
    codigo=$(ls -d "$salida"/allegro4.4-*/ | head -1)
    parchea_libreria "$codigo"
    echo "Construyendo Allegro para Windows en $salida/allegro-obra"
    rm -rf "$salida/allegro-obra"
    if ! { cmake -S "$codigo" -B "$salida/allegro-obra" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
              -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$raiz" -DSHARED=OFF \
              -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_DOCS=OFF \
              -DWANT_ALLEGROGL=OFF -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF &&
           cmake --build "$salida/allegro-obra" -j "$(nproc)" &&
           cmake --install "$salida/allegro-obra"; } >"$salida/allegro.log" 2>&1; then
        tail -30 "$salida/allegro.log"
        echo "windows.sh: no se pudo construir la biblioteca: $salida/allegro.log" >&2
        exit 1
    fi
    echo "$parches" >"$raiz/parches"
}

# The library keeps addresses in 32-bit longs in places (its text and fill loops, its
# sound mixing): an executable that does not claim large addresses stays in the low 2 GB,
# where they fit. MinGW's linker cannot say so for 64 bits: the flag is cleared in the
# file's header.
sin_direcciones_altas() {
    local exe=$1 pe pos car
    pe=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
    pos=$((pe + 22)) # the COFF header's Characteristics, after "PE\0\0" and 18 bytes
    car=$(od -An -tu2 -j"$pos" -N2 "$exe" | tr -d ' ')
    car=$((car & ~0x20))
    printf "$(printf '\\%03o\\%03o' $((car & 255)) $((car >> 8)))" |
        dd of="$exe" bs=1 seek="$pos" conv=notrunc status=none
}

construye_juego() {
    cmake -S "$fuente" -B "$salida/juego" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DQUIMBELO_RAIZ_WINDOWS="$salida/allegro" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUIMBELO_TESTS="${QUIMBELO_TESTS_WINDOWS:-OFF}" >/dev/null
    cmake --build "$salida/juego" -j "$(nproc)"
    local exe
    for exe in "$salida"/juego/*.exe "$salida"/juego/tests/*/*.exe; do
        [ -e "$exe" ] && sin_direcciones_altas "$exe"
    done
    # The levels are made by the Linux build's level tool, the same files on both systems.
    construye build -- niveles >/dev/null
    rm -rf "$salida/juego/levels"
    mkdir -p "$salida/juego/levels"
    cp build/levels/mapa*.pcx "$salida/juego/levels/"
}

# What a Windows player downloads, in DIR/paquete: the zip (the executable, levels\, the
# licence and LEEME.txt, in a folder of the version's name) and the NSIS installer.
empaqueta() {
    local version
    version=$(sed -nE 's/^project\(quimbelo VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
    local paquete=$salida/paquete nombre=quimbelo-$version
    local origen=$paquete/$nombre
    rm -rf "$paquete"
    mkdir -p "$origen/levels"
    cp "$salida/juego/quimbelo.exe" "$origen/"
    cp "$salida"/juego/levels/mapa*.pcx "$origen/levels/"
    # Windows' own editors want CRLF; the accents are UTF-8 with its mark.
    sed 's/$/\r/' COPYING >"$origen/COPYING.txt"
    { printf '\xef\xbb\xbf'; sed "s/@VERSION@/$version/; s/\$/\r/" packaging/windows/LEEME.txt; } \
        >"$origen/LEEME.txt"
    (cd "$paquete" && cmake -E tar cf "$nombre-windows-x64.zip" --format=zip "$nombre")
    cp "$salida/juego/icono/quimbelo.ico" "$paquete/quimbelo.ico"
    makensis -V2 -DVERSION="$version" -DORIGEN="$origen" -DICONO="$paquete/quimbelo.ico" \
        -DSALIDA="$paquete/$nombre-instalar.exe" packaging/windows/quimbelo.nsi
    rm -rf "$origen" "$paquete/quimbelo.ico"
    ls "$paquete"
}

construye_libreria
construye_juego
empaqueta
echo "Juego para Windows: $salida/juego/quimbelo.exe"
