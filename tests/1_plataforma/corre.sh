#!/usr/bin/env bash
# corre.sh EXE [wine] -- the platform layer's table (prueba_plataforma) run as a player
# runs the game: as `nobody` when started by root (whose writes no permission stops), in
# a fresh folder, beside an installed copy in a folder the player cannot write (owned by
# root, as Program Files or /usr/games). With "wine", the Windows build in a fresh Wine
# prefix of its own, the folders on its drive C:.
set -euo pipefail
exe=$1
sistema=${2:-linux}
if [ ! -f "$exe" ]; then
    echo "corre.sh: falta $exe (QUIMBELO_TESTS_WINDOWS=ON scripts/windows.sh lo construye)" >&2
    exit 1
fi
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
como=()
if [ "$(id -u)" = 0 ]; then
    chown nobody "$tmp"
    como=(runuser -u nobody --)
fi
como+=(env HOME="$tmp")

if [ "$sistema" = wine ]; then
    # Wine reads its Unix arguments in the locale's encoding: UTF-8, as the names here are.
    export WINEPREFIX=$tmp/prefijo WINEDEBUG=-all LC_ALL=C.UTF-8
    export WINEDLLOVERRIDES=winemenubuilder.exe=d
    unset DISPLAY
    "${como[@]}" WINEPREFIX="$WINEPREFIX" wineboot -i >/dev/null 2>&1
    raiz=$WINEPREFIX/drive_c
    pruebas='C:\pruebas' programa='C:\Juegos de Begoña\Quimbelo'
    copia=prueba_plataforma.exe
    lanza=(wine)
else
    raiz=$tmp
    pruebas=$tmp/pruebas programa="$tmp/Juegos de Begoña/Quimbelo"
    copia=prueba_plataforma
    lanza=()
fi
instalada="$raiz/Juegos de Begoña/Quimbelo"
mkdir -p "$raiz/pruebas" "$instalada/levels"
cp "$exe" "$instalada/$copia"
# The table runs from a copy of its own: the build tree may lie where the player cannot
# go (a checkout in a private temporary folder).
mkdir -p "$tmp/programa"
cp "$exe" "$tmp/programa/$copia"
chmod -R a+rX "$tmp/programa"
printf '\x0a\x05\x01\x08' >"$instalada/levels/mapa00.pcx"
if [ "$(id -u)" = 0 ]; then
    chown nobody "$raiz/pruebas"
else
    chmod -R a-w "$instalada"
fi
"${como[@]}" WINEPREFIX="${WINEPREFIX:-}" LC_ALL="${LC_ALL:-}" \
    "${lanza[@]}" "$tmp/programa/$copia" "$pruebas" "$programa"
