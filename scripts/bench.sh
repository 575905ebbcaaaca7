#!/usr/bin/env bash
# bench.sh [benchmark options] -- builds the benchmarks into build-bench/ (the game's own
# RelWithDebInfo flags) and runs them; options go to Google Benchmark, for example
# --benchmark_filter=BM_fotograma or --benchmark_repetitions=5.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/comun.sh
instala_paquetes "${PAQUETES_JUEGO[@]}" libbenchmark-dev
construye build-bench -DQUIMBELO_BENCH=ON -DQUIMBELO_TESTS=OFF -- bench_juego
exec build-bench/bench/bench_juego "$@"
