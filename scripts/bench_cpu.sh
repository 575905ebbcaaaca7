#!/usr/bin/env bash
# bench_cpu.sh [--par] [seconds] -- the share of a core that the game takes on each of its
# screens, in a real 640 x 480 window under a private Xvfb: the menu, play with the arrows
# held (left and right in turn), the records table and name entry, each over a fixed
# window (10 s unless given), with the X server's share beside it. Play is measured three
# ways: with no sound device (none on a machine without a card), with a device and the
# sound turned off (sonido = 0), and with the sound on; the device is ALSA's file plugin
# writing into /dev/null, which takes a fragment at every pass of the library's mixer, a
# little faster than a card would. With --par, Debian's
# lbreakout2 is installed if missing; when it is installed its menu and play are measured
# in the same run and the ratios printed. QUIMBELO_EXE measures another build of the game
# (an older one, say); QUIMBELO_RONDAS repeats every figure and prints the median.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/comun.sh

par=no
if [ "${1:-}" = "--par" ]; then
    par=si
    shift
fi
segundos=${1:-10}
rondas=${QUIMBELO_RONDAS:-1}

instala_paquetes "${PAQUETES_JUEGO[@]}" xvfb xdotool
[ "$par" = si ] && instala_paquetes lbreakout2
construye build -- quimbelo niveles >/dev/null
exe=${QUIMBELO_EXE:-$PWD/build/quimbelo}
lbreakout2=$(PATH=$PATH:/usr/games command -v lbreakout2 || true)
niveles=$PWD/build/levels

tmp=$(mktemp -d)
juego_pid=
termina() {
    [ -n "$juego_pid" ] && kill "$juego_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$tmp"
}
trap termina EXIT

arranca_xvfb 1024x768
hz=$(getconf CLK_TCK)

# CPU time of a process so far, in clock ticks (user + system).
ticks_cpu() {
    sed 's/^.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'
}

# mide PID: "<share of PID> <share of the X server>", in % of a core over the window.
mide() {
    local a x0 t0 b x1 t1
    a=$(ticks_cpu "$1"); x0=$(ticks_cpu "$xvfb_pid"); t0=$(date +%s.%N)
    sleep "$segundos"
    b=$(ticks_cpu "$1"); x1=$(ticks_cpu "$xvfb_pid"); t1=$(date +%s.%N)
    awk -v a="$a" -v b="$b" -v x0="$x0" -v x1="$x1" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
        'BEGIN { s = (t1 - t0) * hz; printf "%.1f %.1f\n", 100 * (b - a) / s, 100 * (x1 - x0) / s }'
}

# Presses on the window found by busca_ventana; a press is held 100 ms, which older
# builds that read only held keys also see.
tecla() {
    xdotool windowfocus "$ventana" keydown "$1" sleep 0.1 keyup "$1" >/dev/null 2>&1 || true
    sleep 0.3
}
mide_jugando() {
    touch "$tmp/jugando"
    sostiene_flechas "$tmp/jugando" &
    local movedor=$!
    mide "$1"
    rm -f "$tmp/jugando"
    wait "$movedor"
}

# A game folder: the executable, quimbelo.cfg for 640 x 480 (with `sonido = $SONIDO` when
# set), the records given as scores.
prepara_juego() {
    local dir=$tmp/juego$1
    shift
    rm -rf "$dir"
    mkdir -p "$dir"
    cp "$exe" "$dir/quimbelo"
    printf '[Proyecto_Quimbelo]\nancho_pantalla = 640\nalto_pantalla = 480\n' >"$dir/quimbelo.cfg"
    [ -n "${SONIDO:-}" ] && echo "sonido = $SONIDO" >>"$dir/quimbelo.cfg"
    {
        echo "[hiscore]"
        local n=1
        for p in "$@"; do
            echo "score$n = $p"
            echo "name$n = Jugador $n"
            n=$((n + 1))
        done
    } >"$dir/quimbelo.rec"
    echo "$dir"
}
# The sound device of the measures with sound.
escribe_alsa_nulo "$tmp/asound.conf"
# With no xmessage on PATH, the messages shown at the end go to standard output instead
# of a window that waits for a click. ASOUND, when set, is the ALSA configuration.
arranca() {
    mkdir -p "$tmp/sin-programas"
    (cd "$1" && { [ -z "${ASOUND:-}" ] || export ALSA_CONFIG_PATH=$ASOUND; } &&
        PATH=$tmp/sin-programas exec ./quimbelo -l juego.log >/dev/null 2>&1) &
    juego_pid=$!
    busca_ventana --class Quimbelo
    sleep 2
}
sal() {
    kill "$juego_pid" 2>/dev/null || true
    wait "$juego_pid" 2>/dev/null || true
    juego_pid=
}

# Play on the shipped levels: "<game> <X server>". A game that ends inside the window (its
# records screen would count) is played again.
mide_partida() {
    local dir intento cifra
    for intento in 1 2 3 4 5; do
        dir=$(prepara_juego A 9000 8000 7000 6000 5000 4000 3000 2000)
        cp -r "$niveles" "$dir/levels"
        arranca "$dir"
        tecla Return; sleep 1
        cifra=$(mide_jugando "$juego_pid")
        # Read before the end: the game also leaves its loop when it is told to close.
        if ! grep -q "se salio del bucle de juego" "$dir/juego.log"; then
            sal
            echo "$cifra"
            return 0
        fi
        sal
    done
}

# One round: prints "menu records juego juego_mudo juego_sonido nombre" lines of
# "<game> <X server>".
ronda_juego() {
    # Menu and records table, with records that a score of 0 does not beat.
    local dir intento cifra
    dir=$(prepara_juego A 9000 8000 7000 6000 5000 4000 3000 2000)
    arranca "$dir"
    echo "menu $(mide "$juego_pid")"
    tecla Down; tecla Return; sleep 2
    echo "records $(mide "$juego_pid")"
    sal
    # Play on the shipped levels, with no device, with the sound off and with it on.
    echo "juego $(mide_partida)"
    echo "juego_mudo $(ASOUND=$tmp/asound.conf SONIDO=0 mide_partida)"
    echo "juego_sonido $(ASOUND=$tmp/asound.conf SONIDO=1 mide_partida)"
    # Name entry: with no level the game ends at once with 0 points, which beats these.
    dir=$(prepara_juego B -1 -2 -3 -4 -5 -6 -7 -8)
    arranca "$dir"
    tecla Return; sleep 2
    echo "nombre $(mide "$juego_pid")"
    sal
}

ronda_par() {
    mkdir -p "$tmp/casa"
    (HOME=$tmp/casa exec "$lbreakout2" >/dev/null 2>&1) &
    juego_pid=$!
    busca_ventana --class lbreakout2
    sleep 3
    echo "par_menu $(mide "$juego_pid")"
    # Local Game, then Start Original Set; SPACE serves the ball.
    tecla Down; tecla Return; tecla Down; tecla Down; tecla Return; sleep 2; tecla space
    echo "par_juego $(mide_jugando "$juego_pid")"
    sal
}

: >"$tmp/cifras"
for _ in $(seq "$rondas"); do
    ronda_juego >>"$tmp/cifras"
    if [ -n "$lbreakout2" ]; then
        ronda_par >>"$tmp/cifras"
    fi
done

# Median of the rounds for each figure.
mediana() {
    grep "^$1 " "$tmp/cifras" | awk -v c="$2" '{print $c}' | sort -n |
        awk '{v[NR] = $1} END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2); else print "-" }'
}
echo "CPU, % of one core, over ${segundos} s windows, median of $rondas round(s); $exe"
printf '%-28s %8s %10s\n' "screen" "game" "X server"
for f in menu:"main menu" records:"records table" juego:"play, arrows held" \
    juego_mudo:"play, device, sound off" juego_sonido:"play, device, sound on" nombre:"name entry"; do
    printf '%-28s %8s %10s\n' "${f#*:}" "$(mediana "${f%%:*}" 2)" "$(mediana "${f%%:*}" 3)"
done
if grep -q "^par_" "$tmp/cifras"; then
    printf '%-28s %8s %10s\n' "lbreakout2 menu" "$(mediana par_menu 2)" "$(mediana par_menu 3)"
    printf '%-28s %8s %10s\n' "lbreakout2 play" "$(mediana par_juego 2)" "$(mediana par_juego 3)"
    awk -v a="$(mediana menu 2)" -v b="$(mediana par_menu 2)" -v c="$(mediana juego 2)" \
        -v d="$(mediana par_juego 2)" 'BEGIN {
            if (b > 0) printf "menu: game / lbreakout2 = %.2f\n", a / b
            if (d > 0) printf "play: game / lbreakout2 = %.2f\n", c / d }'
fi
