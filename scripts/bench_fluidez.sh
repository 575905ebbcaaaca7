#!/usr/bin/env bash
# bench_fluidez.sh [WxH...] -- how smoothly the game plays in a real window under a private
# Xvfb, measured with perf uprobes on one CLOCK_MONOTONIC clock: frames a second and the
# gaps between frames (median, p95, max, share within 11.5 ms), and the time from a key
# going down (the library's key handler) to the moved paddle's pixels reaching the X server
# (the server's first copy after that frame's copy to the screen). 640x480 and 1280x1024
# unless other sizes are given; the arrows are held in turn (0.2 to 0.5 s) for 10 s
# (QUIMBELO_SEGUNDOS). QUIMBELO_EXE measures another build of the game (an older one,
# say). Needs root, for the probes.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/comun.sh

segundos=${QUIMBELO_SEGUNDOS:-10}
instala_paquetes "${PAQUETES_JUEGO[@]}" xvfb xdotool linux-perf
construye build -- quimbelo niveles >/dev/null
exe=$(readlink -f "${QUIMBELO_EXE:-$PWD/build/quimbelo}")
niveles=$PWD/build/levels
liballeg=$(ldd "$exe" | awk '$1 ~ /^liballeg\.so/ { print $3 }')
liballeg=$(readlink -f "$liballeg")
xvfb=$(command -v Xvfb)
[ "$(id -u)" -eq 0 ] || { echo "bench_fluidez.sh: the probes need root" >&2; exit 1; }

[ $# -gt 0 ] || set -- 640x480 1280x1024
tmp=$(mktemp -d)
grupo=fluidez$$ # probes are machine-wide: a group of this run's own
juego_pid=
perf_pid=
termina() {
    [ -n "$perf_pid" ] && kill -INT "$perf_pid" 2>/dev/null || true
    [ -n "$juego_pid" ] && kill "$juego_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    perf probe -q -d "$grupo:*" 2>/dev/null || true
    rm -rf "$tmp"
}
trap termina EXIT

# sonda EVENT BINARY SYMBOL: a uprobe on the symbol's own address (not on its PLT entry).
sonda() {
    local dir
    local busca='$3 == s && $2 ~ /^[Tt]$/ && !d { d = $1 } END { print d }'
    dir=$( (nm "$2" 2>/dev/null || true) | awk -v s="$3" "$busca")
    [ -n "$dir" ] || dir=$(nm -D "$2" | awk -v s="$3" "$busca")
    [ -n "$dir" ] || { echo "bench_fluidez.sh: no symbol $3 in $2" >&2; exit 1; }
    perf probe -q -x "$2" -a "$grupo:$1=0x$dir" >/dev/null
}
# The game runs from a folder of its own, where its files land; a uprobe belongs to the
# file it was put on, so the probes go on that copy.
juego=$tmp/juego
mkdir -p "$juego" "$tmp/sin-programas"
cp "$exe" "$juego/quimbelo"
cp -r "$niveles" "$juego/levels"
sonda fotograma "$juego/quimbelo" _Z15dibuja_pantallaP11datos_juego
sonda lectura "$juego/quimbelo" _Z22recoge_entrada_usuarioP11datos_juego
sonda volcado "$juego/quimbelo" _Z12vuelca_zonasP6BITMAPP11datos_juego
sonda tecla "$liballeg" _handle_key_press
# The server copies an image put into the window with one of these, shared memory or not.
sonda copia_imagen "$xvfb" fbPutImage
sonda copia_area "$xvfb" fbCopyArea

# One server large enough for every size; the game's window is the size asked for.
arranca_xvfb 2048x1536

# juega WxH: one game on the shipped levels with the probes recording; the raw events
# into $tmp/WxH.eventos. Non-zero when the game ended inside the window.
juega() {
    local dir=$juego
    rm -f "$dir/quimbelo.rec" "$dir/juego.log"
    printf '[Proyecto_Quimbelo]\nancho_pantalla = %s\nalto_pantalla = %s\n' "${1%x*}" "${1#*x}" \
        >"$dir/quimbelo.cfg"
    (cd "$dir" && PATH=$tmp/sin-programas exec ./quimbelo -l juego.log >/dev/null 2>&1) &
    juego_pid=$!
    busca_ventana --name '^Proyecto Quimbelo$'
    sleep 1
    xdotool windowfocus "$ventana" key Return >/dev/null 2>&1
    for _ in $(seq 100); do grep -q "mapa obtenido correctamente" "$dir/juego.log" 2>/dev/null && break; sleep 0.1; done
    perf record -q -k CLOCK_MONOTONIC -a -o "$tmp/perf.data" -e "$grupo:*" >/dev/null 2>&1 &
    perf_pid=$!
    sleep 1
    touch "$tmp/jugando"
    sostiene_flechas "$tmp/jugando" azar &
    local movedor=$!
    sleep "$segundos"
    rm -f "$tmp/jugando"
    wait "$movedor"
    kill -INT "$perf_pid"
    wait "$perf_pid" 2>/dev/null || true
    perf_pid=
    local terminada=0 pid=$juego_pid
    grep -q "se salio del bucle de juego" "$dir/juego.log" && terminada=1
    kill "$juego_pid" 2>/dev/null || true
    wait "$juego_pid" 2>/dev/null || true
    juego_pid=
    # "<seconds> <event>" lines, oldest first: only this game's and this server's, since
    # other programs on the machine run the same library and the same server.
    perf script -i "$tmp/perf.data" -F pid,time,event 2>/dev/null |
        sed -E "s/^ *([0-9]+) +([0-9.]+): *$grupo:([a-z_]+).*/\1 \2 \3/" |
        awk -v juego="$pid" -v x="$xvfb_pid" '($3 ~ /^copia/ ? $1 == x : $1 == juego) { print $2, $3 }' \
            >"$tmp/$1.eventos"
    return "$terminada"
}

# cifras WxH: the figures of one run's events, in one line.
cifras() {
    awk -v tam="$1" '
        function ordena(v, n,   i, j, t) {
            for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
        }
        function cuantil(v, n, q,   k) { k = int(q * (n - 1) + 0.5) + 1; return v[k] }
        $2 == "fotograma" {
            if (nf++) { g = ($1 - ultimo) * 1000; gaps[++ng] = g; if (g <= 11.5) cortos++ }
            else primero = $1
            ultimo = $1; lectura_del_fotograma = ultima_lectura
            # The first frame whose reading came after the key went down draws the move.
            if (pendiente && lectura_del_fotograma > tecla) { espera_volcado = 1; pendiente = 0 }
        }
        $2 == "lectura" { ultima_lectura = $1 }
        $2 == "volcado" { if (espera_volcado == 1) espera_volcado = 2 }
        $2 ~ /^copia/ {
            if (espera_volcado == 2) { lat[++nl] = ($1 - tecla) * 1000; espera_volcado = 0 }
        }
        $2 == "tecla" { if (!pendiente && !espera_volcado) { tecla = $1; pendiente = 1 } }
        END {
            if (ng < 2) { printf "%-10s no frames\n", tam; exit }
            ordena(gaps, ng); ordena(lat, nl)
            printf "%-10s %7.1f %7.2f %7.2f %7.2f %7.1f%% %5d %7.2f %7.2f %7.2f\n", tam,
                (nf - 1) / (ultimo - primero), cuantil(gaps, ng, 0.5), cuantil(gaps, ng, 0.95),
                gaps[ng], 100 * cortos / ng, nl,
                nl ? cuantil(lat, nl, 0.5) : 0, nl ? cuantil(lat, nl, 0.9) : 0, nl ? lat[nl] : 0
        }' "$tmp/$1.eventos"
}

echo "$segundos s of play per size, arrows held in turn; $exe"
printf '%-10s %7s %7s %7s %7s %8s %5s %7s %7s %7s\n' tamanio fps 'gap50' 'gap95' 'gapmax' \
    '<=11.5ms' teclas 'lat50' 'lat90' 'latmax'
for tam in "$@"; do
    # A game that ends inside the window (its end screens would count) is played again.
    for intento in 1 2 3 4 5; do
        if juega "$tam"; then break; fi
        [ "$intento" -lt 5 ] || echo "(the game ended inside every window)" >&2
    done
    cifras "$tam"
done
echo "gaps and latencies in ms; lat = key handler to the server's copy of the moved paddle"
