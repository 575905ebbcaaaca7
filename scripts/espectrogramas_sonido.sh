#!/usr/bin/env bash
# espectrogramas_sonido.sh [DIR] -- the game's generated sounds as WAV files in DIR
# (build/sonidos/ unless given), with sox's spectrogram of each and two pictures of them
# all in a row: efectos.png (the effects, then the region sound for 1, 8, 64 and 1024
# cells) and melodias.png (the three jingles). Installs sox when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/comun.sh

dir=${1:-build/sonidos}
instala_paquetes "${PAQUETES_JUEGO[@]}" sox
construye build -- quimbelo-sonidos >/dev/null
mkdir -p "$dir"
build/quimbelo-sonidos "$dir"
cd "$dir"
for f in *.wav; do
    case $f in hueco.wav | efectos.wav | melodias.wav) continue ;; esac
    sox "$f" -n spectrogram -x 600 -y 257 -z 90 -t "${f%.wav}" -o "${f%.wav}.png"
done
sox -n -r 44100 -c 1 -b 16 hueco.wav trim 0 0.15
sox pared.wav hueco.wav raqueta.wav hueco.wav raqueta_dirigida.wav hueco.wav \
    pelota_perdida.wav hueco.wav menu_mueve.wav hueco.wav menu_elige.wav hueco.wav \
    region_00.wav hueco.wav region_03.wav hueco.wav region_06.wav hueco.wav region_10.wav efectos.wav
sox efectos.wav -n spectrogram -x 1400 -y 400 -z 90 \
    -t "pared, raqueta, raqueta dirigida, pelota perdida, menu (mover, elegir), region de 1, 8, 64 y 1024 celdas" -o efectos.png
sox nivel_superado.wav hueco.wav fin_partida.wav hueco.wav victoria.wav melodias.wav
sox melodias.wav -n spectrogram -x 1400 -y 400 -z 90 -t "nivel superado, fin de la partida, victoria" -o melodias.png
echo "$PWD"
