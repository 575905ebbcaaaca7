#!/usr/bin/env bash
# run.sh [options] -- build Proyecto Quimbelo into build-juego/ and play it. A folder of its
# own: build/ is the tests' (./test.sh), whose test programs never fall behind the code.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/comun.sh
instala_paquetes "${PAQUETES_JUEGO[@]}"
construye build-juego -DQUIMBELO_TESTS=OFF -- quimbelo niveles >/dev/null
exec build-juego/quimbelo "$@"
