#!/usr/bin/env bash
# bench_latencia_sonido.sh [N] -- from a game event to its sound: N (200) wall sounds started
# at scattered moments through the game's own sound module, under a private Xvfb, on ALSA's
# file plugin (no card needed). Each is timed until the library's mixer has mixed its voice
# into the device's buffer; on a card the sound then waits for what that buffer holds ahead
# of it, at most two of its three 512-frame periods (23.2 ms at 44.1 kHz), and a pass of the
# mixer that finds no room waits one more pass (10 ms). The null device always has room,
# so the measured wait is the mixer's share alone.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/comun.sh

veces=${1:-200}
instala_paquetes "${PAQUETES_JUEGO[@]}" xvfb
construye build -- quimbelo-latencia-sonido >/dev/null

tmp=$(mktemp -d)
termina() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$tmp"
}
trap termina EXIT

arranca_xvfb 640x480
escribe_alsa_nulo "$tmp/asound.conf"
salida=$(ALSA_CONFIG_PATH=$tmp/asound.conf \
    build/quimbelo-latencia-sonido "$veces" 2>/dev/null)
echo "$salida"
# Ahead of a fresh fragment a card holds between one and two periods (17.4 ms on average).
echo "$salida" | awk '/mediana/ {
    printf "on a card: about %.0f ms typically, at most %.0f ms\n", $9 + 17.4, $13 + 10 + 23.2 }'
