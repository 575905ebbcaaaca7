#!/usr/bin/env bash
# run.sh [options] -- build Proyecto Quimbelo into build/ and play it.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/comun.sh
instala_paquetes "${PAQUETES_JUEGO[@]}"
construye build -DQUIMBELO_TESTS=OFF >/dev/null
exec build/quimbelo "$@"
