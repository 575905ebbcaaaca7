#!/usr/bin/env bash
# curva_dificultad.sh [REPORT] -- draws docs/dificultad.png, the difficulty of each shipped
# level in play order, from the headless player's level report. With no REPORT it builds
# the player into build/ and runs it over build/levels/ to get one.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/comun.sh
instala_paquetes gnuplot-nox

informe=${1:-}
if [ -z "$informe" ]; then
    instala_paquetes "${PAQUETES_JUEGO[@]}" libgtest-dev
    construye build -DQUIMBELO_TESTS=ON -- prueba_jugador_automatico niveles
    informe=$(mktemp)
    trap 'rm -f "$informe"' EXIT
    # The report is printed whether or not the test passes.
    build/tests/4_juego/prueba_jugador_automatico --gtest_filter='*CadaNivel*' >"$informe" || true
fi

# One row per level: position from 1, ticks, the lives' share, the difficulty.
datos=$(awk '$1 ~ /^mapa[0-9]+\.pcx$/ { n++; print n, $4, $6 - $4, $6 }' "$informe")
if [ -z "$datos" ]; then
    echo "curva_dificultad: no level rows in the report" >&2
    exit 1
fi
rho=$(sed -n 's/^rho de Spearman entre el puesto y la dificultad: //p' "$informe")

gnuplot <<EOF
set terminal png size 640,320 font ",9"
set output "docs/dificultad.png"
set title "Dificultad de cada nivel para el jugador automatico (rho de Spearman ${rho:-?})"
set xlabel "nivel (orden de juego)"
set ylabel "dificultad (miles de ticks)"
set key top left
set grid ytics
set style data histograms
set style histogram rowstacked
set style fill solid 0.8 border -1
set boxwidth 0.75
set yrange [0:*]
\$d << FIN
$datos
FIN
plot \$d using (\$2/1000):xtic(int(\$1) % 5 == 1 ? sprintf("%d", \$1) : "") title "ticks hasta superarlo" lc rgb "#4a7fb0", \
     '' using (\$3/1000) title "20 000 por vida perdida" lc rgb "#d9822b"
EOF
echo "docs/dificultad.png"
