#!/usr/bin/env bash
# fuzz.sh [seconds] -- builds the libFuzzer targets with clang into build-fuzz/ and runs each
# for a bounded time (60 s by default): the level loader, seeded with the shipped levels,
# then the records file, quimbelo.cfg and a recording. Findings land in build-fuzz/hallazgos/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/comun.sh
instala_paquetes clang libclang-rt-dev "${PAQUETES_JUEGO[@]}"
segundos=${1:-60}

construye build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUIMBELO_FUZZ=ON -DQUIMBELO_TESTS=OFF \
    -- fuzz_mapa_ladrillos

# New inputs go to a working corpus in the build tree, never into fuzz/corpus.
corpus=build-fuzz/corpus/fuzz_mapa_ladrillos
mkdir -p "$corpus" build-fuzz/hallazgos
cp build-fuzz/levels/*.pcx fuzz/corpus/fuzz_mapa_ladrillos/* "$corpus"/
build-fuzz/fuzz/fuzz_mapa_ladrillos -max_total_time="$segundos" -max_len=8192 \
    -rss_limit_mb=2048 -timeout=10 -artifact_prefix=build-fuzz/hallazgos/ "$corpus"

# The records file, quimbelo.cfg and a recording, each from a copy of its seeds in
# fuzz/corpus/<target>/.
# -malloc_limit_mb turns any single allocation above it into a finding. The output goes to
# build-fuzz/<target>.log (the library prints a line per input without a display); its end
# is shown on a finding.
construye build-fuzz -- fuzz_records fuzz_configuracion fuzz_repeticion
for objetivo in fuzz_records fuzz_configuracion fuzz_repeticion; do
    # Absolute: the configuration target works from a folder of its own.
    corpus=$PWD/build-fuzz/corpus/$objetivo
    mkdir -p "$corpus"
    cp fuzz/corpus/$objetivo/* "$corpus"/
    echo "fuzz.sh: $objetivo for $segundos s"
    if ! build-fuzz/fuzz/datos/$objetivo -max_total_time="$segundos" -max_len=4096 \
            -rss_limit_mb=1024 -malloc_limit_mb=256 -timeout=10 \
            -artifact_prefix="$PWD/build-fuzz/hallazgos/$objetivo-" "$corpus" >build-fuzz/$objetivo.log 2>&1; then
        grep -v '^Fatal error: unable to set GFX_SAFE' build-fuzz/$objetivo.log | tail -n 60 >&2
        echo "fuzz.sh: $objetivo found a fault, input in build-fuzz/hallazgos/" >&2
        exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units)' build-fuzz/$objetivo.log || true
done
