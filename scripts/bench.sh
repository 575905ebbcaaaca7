#!/usr/bin/env bash
# bench.sh [benchmark options] -- builds the benchmarks into build-bench/ (the game's own
# RelWithDebInfo flags) and runs them; options go to Google Benchmark, for example
# --benchmark_filter=BM_fotograma or --benchmark_repetitions=5.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/comun.sh
instala_paquetes "${PAQUETES_JUEGO[@]}" libbenchmark-dev
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIMBELO_BENCH=ON -DQUIMBELO_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target bench_juego
exec build-bench/bench/bench_juego "$@"
