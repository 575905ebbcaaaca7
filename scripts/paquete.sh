#!/usr/bin/env bash
# paquete.sh [DIR] -- builds the Debian package, source and binary, from a copy of the
# source tree and checks it: lintian on both (no error, no warning), desktop-file-validate,
# appstreamcli. The .deb, .dsc, source tarball, .changes, .buildinfo and build log land
# in DIR (build-deb/ by default).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/comun.sh
instala_paquetes "${PAQUETES_JUEGO[@]}" "${PAQUETES_PAQUETE[@]}"

salida=$(realpath -m "${1:-build-deb}")
trabajo=$(mktemp -d /tmp/quimbelo-paquete-XXXXXX)
trap 'rm -rf "$trabajo"' EXIT
rm -rf "$salida"
mkdir -p "$salida" "$trabajo/quimbelo"

# dpkg-buildpackage writes beside the tree and leaves its build folders inside it: it
# works on a copy of the tracked and new files, never on the checkout.
git ls-files -z --cached --others --exclude-standard |
    tar --null -T - -cf - | tar -xf - -C "$trabajo/quimbelo"
echo "Construyendo el paquete en $trabajo"
if ! (cd "$trabajo/quimbelo" &&
      DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc) \
        >"$salida/construccion.log" 2>&1; then
    tail -40 "$salida/construccion.log"
    echo "dpkg-buildpackage ha fallado: $salida/construccion.log" >&2
    exit 1
fi
mv "$trabajo"/*.deb "$trabajo"/*.dsc "$trabajo"/*.tar.* "$trabajo"/*.changes "$trabajo"/*.buildinfo "$salida"/
cambios=$(ls "$salida"/quimbelo_*.changes)
ls "$salida"/*.deb

lintian --fail-on error,warning --info "$cambios"

# The installed desktop entry and AppStream file, as the package holds them.
raiz="$trabajo/raiz"
dpkg-deb -x "$(ls "$salida"/quimbelo_*.deb)" "$raiz"
desktop-file-validate "$raiz/usr/share/applications/quimbelo.desktop"
appstreamcli validate --no-net "$raiz"/usr/share/metainfo/*.metainfo.xml
echo "Paquete correcto: $(ls "$salida"/quimbelo_*.deb)"
