#!/usr/bin/env bash
# bench_fotogramas.sh [WxH...] -- instructions (callgrind) that drawing a frame costs in a
# real window under a private Xvfb, and the time it takes in a second run without
# valgrind: a steady frame, a frame with a new score, a full repaint, a serve and the frame
# after a 1999-cell region is removed, at 640x480 and 1280x1024 unless other sizes are
# given. Builds into build-bench/ like bench.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/comun.sh
instala_paquetes "${PAQUETES_JUEGO[@]}" libbenchmark-dev valgrind xvfb
construye build-bench -DQUIMBELO_BENCH=ON -DQUIMBELO_TESTS=OFF -- fotogramas_ventana >/dev/null
programa=$PWD/build-bench/bench/fotogramas_ventana

[ $# -gt 0 ] || set -- 640x480 1280x1024
tmp=$(mktemp -d)
termina() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$tmp"
}
trap termina EXIT

# The cost per frame of each dump: "<kind>/<frames>" in its description, totals below.
por_fotograma() {
    local f desc total
    for f in "$1"/callgrind.out.*; do
        desc=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
        [ -n "$desc" ] || continue
        total=$(sed -n 's/^summary: //p' "$f")
        echo "${desc%/*} $(( total / ${desc#*/} ))"
    done
}

printf '%-10s %-26s %14s %12s %10s\n' tamanio fotograma instrucciones 'x completo' microsegundos
for tam in "$@"; do
    arranca_xvfb "$tam"
    salida=$tmp/$tam
    mkdir -p "$salida"
    (cd "$salida" && valgrind --tool=callgrind -q \
        --collect-atstart=no --toggle-collect='dibuja_pantalla*' \
        --toggle-collect='dibuja_marco_pantalla*' "$programa" "$salida/quimbelo.cfg" "$tam")
    (cd "$salida" && "$programa" "$salida/quimbelo.cfg" "$tam") \
        > "$salida/tiempos"
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
    por_fotograma "$salida" > "$salida/cifras"
    completo=$(awk '$1 == "repintado_completo" { print $2 }' "$salida/cifras")
    awk -v tam="$tam" -v c="$completo" '
        NR == FNR { us[$1] = $2; next }
        { printf "%-10s %-26s %14d %12.3f %10d\n", tam, $1, $2, $2 / c, us[$1] }' \
        "$salida/tiempos" "$salida/cifras"
done
