#!/usr/bin/env bash
# The packages as users get them, checked by continuous integration:
#  - scripts/make_release.sh twice, each from its own clean clone: the two
#    .deb files and the two zips must be the same bytes;
#  - lintian reports no error on the .deb, and with --pedantic no missing
#    hardening (fortified functions, full RELRO, immediate binding, PIE);
#  - the .exe asks for ASLR and DEP (scripts/check_pe_hardening.sh);
#  - the .deb installs with dpkg -i; from an unrelated folder the installed
#    program converts the example backup to the expected CSV, byte for byte;
#    man finds the manual page; dpkg -r leaves no file of the package behind;
#  - the zip holds exactly qmxexport.exe, README.txt, LICENSE.txt and
#    MANUAL.txt, the texts with Windows line ends; unzipped into a Wine
#    prefix, the .exe converts the example there to the expected CSV with
#    Windows line ends.
# Run as root (dpkg); installs lintian and Wine on Debian or Ubuntu.
set -euo pipefail
source "$(dirname "$0")/wine_fixed_layout.sh"
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh lintian man-db unzip wine64 binutils-mingw-w64-x86-64
repo=$(pwd)
wine=${WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
wineserver=${WINESERVER:-$(command -v wineserver || echo /usr/lib/wine/wineserver)}
fail() { echo "ci_release: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root: the .deb is installed with dpkg"

work=$(mktemp -d "${TMPDIR:-/tmp}/qmx-ci-release.XXXXXX")
installed=no
cleanup() {
  if [ "$installed" = yes ]; then dpkg -r qmxexport >/dev/null 2>&1 || true; fi
  if [ -d "$work/wine" ]; then "$wineserver" -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

bash scripts/make_release.sh "$work/first"
bash scripts/make_release.sh "$work/second" >/dev/null
deb=$(ls "$work"/first/qmxexport_*_amd64.deb)
zip=$(ls "$work"/first/qmxexport-*-windows-x64.zip)
for package in "$deb" "$zip"; do
  cmp "$package" "$work/second/$(basename "$package")" \
    || fail "two builds of one commit differ: $(basename "$package")"
done
echo "ci_release: two builds from clean clones gave the same bytes"

lintian --fail-on error "$deb" || fail "lintian reports errors on $(basename "$deb")"
echo "ci_release: lintian reports no error"
# Hardening: fortified functions, full RELRO with immediate binding, PIE.
# lintian names what is missing in tags beginning with hardening-, some of
# them only among its pedantic and informational tags.
lintian_report=$(lintian --pedantic --display-info "$deb" 2>&1 || true)
if grep -E '^[A-Z]: [^ ]+: hardening-' <<<"$lintian_report"; then
  fail "lintian reports missing hardening on $(basename "$deb")"
fi
echo "ci_release: lintian --pedantic shows no hardening tag"

# The .deb, installed, used from an unrelated folder, and removed.
if dpkg-query -W -f='${Status}' qmxexport 2>/dev/null | grep -q "installed"; then
  fail "qmxexport is installed on this machine already; remove it first"
fi
mapfile -t paths < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^$')
new_paths=()
for path in "${paths[@]}"; do
  [ -e "$path" ] || new_paths+=("$path")
done
installed=yes
dpkg -i "$deb" >/dev/null
elsewhere="$work/elsewhere"
mkdir -p "$elsewhere"
(cd "$elsewhere" && qmxexport -l "$repo/examples" -o x.csv)
cmp "$elsewhere/x.csv" examples/expected/example.csv \
  || fail "the installed program's CSV differs from examples/expected/example.csv"
[ "$(man -w qmxexport)" = /usr/share/man/man1/qmxexport.1.gz ] || fail "man does not find the page"
MANPAGER=cat MANWIDTH=80 man qmxexport 2>/dev/null | grep -q 'QMXListDB.pdb' \
  || fail "man does not show the page"
dpkg -r qmxexport >/dev/null
installed=no
dpkg-query -W -f='${Status}' qmxexport 2>/dev/null | grep -q "installed" \
  && fail "dpkg -r left qmxexport installed"
for path in "${new_paths[@]}"; do
  [ ! -e "$path" ] || fail "dpkg -r left $path behind"
done
echo "ci_release: the .deb installs, converts the example from any folder, shows its manual" \
  "and removes without a trace (${#new_paths[@]} paths)"

# The zip: what it holds, and the .exe run where it was unzipped.
names=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$names" = "LICENSE.txt MANUAL.txt README.txt qmxexport.exe " ] \
  || fail "the zip holds $names"
for text in LICENSE.txt MANUAL.txt README.txt; do
  unzip -p "$zip" "$text" | grep -q $'[^\r]$' && fail "$text has a line without Windows line end"
  unzip -p "$zip" "$text" | grep -q $'\r$' || fail "$text is empty"
done
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
WINEPREFIX="$work/wine"
export WINEPREFIX
mkdir -p "$WINEPREFIX"
"$wineserver" -p
timeout 300 "$wine" wineboot -i >/dev/null 2>&1
unzip -q "$zip" -d "$WINEPREFIX/drive_c/qmxexport"
bash scripts/check_pe_hardening.sh "$WINEPREFIX/drive_c/qmxexport/qmxexport.exe"
mkdir -p "$WINEPREFIX/drive_c/example" "$WINEPREFIX/drive_c/out"
cp examples/QMXListDB.pdb examples/QMXTransDB.pdb "$WINEPREFIX/drive_c/example/"
(cd "$WINEPREFIX/drive_c/out" \
  && "$wine" 'C:\qmxexport\qmxexport.exe' -l 'C:\example' -o 'C:\out\x.csv' </dev/null)
sed 's/$/\r/' examples/expected/example.csv >"$work/expected-windows.csv"
cmp "$WINEPREFIX/drive_c/out/x.csv" "$work/expected-windows.csv" \
  || fail "the unzipped .exe's CSV differs from the expected CSV with Windows line ends"
echo "ci_release: the unzipped .exe converts the example under Wine, byte for byte"
