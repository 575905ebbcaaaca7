#!/usr/bin/env bash
# test.sh -- build Proyecto Quimbelo into build/ and run the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/comun.sh
# With the Debian tools the suite also builds the package, checks it with lintian and
# plays it unpacked (tests/packaging).
instala_paquetes "${PAQUETES_JUEGO[@]}" "${PAQUETES_PRUEBAS[@]}" "${PAQUETES_PAQUETE[@]}"
# The Windows build, cross-built here (scripts/windows.sh), which the suite also plays
# under Wine.
instala_paquetes "${PAQUETES_WINDOWS[@]}"
construye build -DQUIMBELO_TESTS=ON -DQUIMBELO_WINDOWS="$PWD/build-windows"
# With the platform layer's own table (tests/1_plataforma/prueba_plataforma.cpp), also run
# under Wine.
QUIMBELO_TESTS_WINDOWS=ON scripts/windows.sh

# Without a display, a private X server for the run.
termina() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap termina EXIT
if [ -z "${DISPLAY:-}" ]; then
    arranca_xvfb 1024x768
fi

# The Windows build under Wine runs alone after the rest: Wine beside the whole suite is
# slower than the tests' waits.
ctest --test-dir build --output-on-failure -j "$(nproc)" -E '^JuegoEnWine'
ctest --test-dir build --output-on-failure -R '^JuegoEnWine'

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer; the process
# tests run this build's own executable. Leaks inside X are not the game's.
construye build-asan -DQUIMBELO_TESTS=ON -DQUIMBELO_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1 \
LSAN_OPTIONS="suppressions=$PWD/tests/e2e/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

# Each libFuzzer target for a bounded time (about a minute each).
scripts/fuzz.sh "${QUIMBELO_FUZZ_SEGUNDOS:-60}"
