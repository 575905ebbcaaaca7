#!/usr/bin/env bash
# test.sh -- build Proyecto Quimbelo into build/ and run the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/comun.sh
instala_paquetes "${PAQUETES_JUEGO[@]}" "${PAQUETES_PRUEBAS[@]}"
construye build -DQUIMBELO_TESTS=ON

# Without a display, a private X server for the run.
xvfb_pid=
termina() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap termina EXIT
if [ -z "${DISPLAY:-}" ]; then
    numero_x=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numero_x" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$numero_x" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -1 "$numero_x")"
    rm -f "$numero_x"
fi

ctest --test-dir build --output-on-failure -j "$(nproc)"
