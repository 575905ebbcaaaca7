#!/usr/bin/env bash
# bench_inundacion.sh [seconds] [taps-a-second] -- the game's memory under a flood of keys:
# in a real 640 x 480 window under a private Xvfb, Up tapped with no time held (the test
# tool toca_teclas, ten taps to a write) at 5000 taps a second for 10 s unless given, on the
# menu; prints the resident size before, after the flood and a flood later again, in KB.
# QUIMBELO_EXE measures another build of the game (an older one, say).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/comun.sh

segundos=${1:-10}
ritmo=${2:-5000}
instala_paquetes "${PAQUETES_JUEGO[@]}" xvfb xdotool libxtst-dev
construye build -DQUIMBELO_TESTS=ON -- quimbelo toca_teclas >/dev/null
exe=${QUIMBELO_EXE:-$PWD/build/quimbelo}
toca=$PWD/build/tests/toca_teclas

tmp=$(mktemp -d)
juego_pid=
termina() {
    [ -n "$juego_pid" ] && kill "$juego_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$tmp"
}
trap termina EXIT
arranca_xvfb 1024x768

cp "$exe" "$tmp/quimbelo"
printf '[Proyecto_Quimbelo]\nancho_pantalla = 640\nalto_pantalla = 480\ntarjeta_grafica = ventana\n' \
    >"$tmp/quimbelo.cfg"
(cd "$tmp" && exec ./quimbelo) >/dev/null 2>&1 &
juego_pid=$!
busca_ventana --name "Proyecto Quimbelo"
xdotool windowfocus --sync "$ventana" >/dev/null 2>&1 || true
sleep 1

rss() { awk '/^VmRSS/ {print $2}' "/proc/$juego_pid/status"; }
# Ten taps in one write, then the pause that keeps the rate.
inunda() {
    local lote pausa_us fin
    lote=$(printf 'Up:0 %.0s' $(seq 9); printf 'Up:%d' $((10000 / ritmo)))
    fin=$(($(date +%s) + segundos))
    while [ "$(date +%s)" -lt "$fin" ]; do
        # shellcheck disable=SC2086
        "$toca" $lote $lote $lote $lote $lote $lote $lote $lote $lote $lote >/dev/null 2>&1 || true
    done
}
antes=$(rss)
inunda
despues=$(rss)
inunda
otra=$(rss)
echo "resident KB: before $antes, after ${segundos} s at ${ritmo} taps/s $despues, after another $otra"
