#!/usr/bin/env bash
# Cross-compiles qmxexport.exe with MinGW-w64 and checks it under Wine, with
# no display (DISPLAY is cleared, so no dialog can wait for one):
#  - it asks for ASLR and DEP (scripts/check_pe_hardening.sh);
#  - its application manifest is embedded (resource 1 of type 24), declares
#    longPathAware and the supported Windows versions, and Wine parses it;
#  - against this machine's build (tests/windows_build_test.cpp and, on
#    generated backups through every switch, windows_switches_test.cpp):
#    same exit statuses, messages and outputs, with carriage return and line
#    feed line ends and Windows paths (Z:\...);
#  - alone (the other tests/windows_*_test.cpp): names in Cyrillic, CJK,
#    Greek and Polish and with emoji, messages redirected and on a console,
#    a missing, a locked and a broken backup, switch values as text, and
#    batch files run through cmd for the quoting; these once more as on a
#    Russian Windows (ANSI code page 1251, console code page 866), where
#    nothing may depend on the ANSI code page.
# Installs the cross compiler and Wine when run as root on Debian or Ubuntu.
# scripts/test_windows_user.sh runs the permission cases as an ordinary user.
set -euo pipefail
source "$(dirname "$0")/wine_fixed_layout.sh"
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh libxlsxwriter-dev zlib1g-dev cmake g++ make libgtest-dev g++-mingw-w64-x86-64 wine64 locales

build=${BUILD_DIR:-build}
windows_build=${WINDOWS_BUILD_DIR:-build-windows}
wine=${WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
wineserver=${WINESERVER:-$(command -v wineserver || echo /usr/lib/wine/wineserver)}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQMX_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target qmxexport wine_tests
bash scripts/build_mingw_xlsxwriter.sh
cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DQMX_WERROR=ON >/dev/null
cmake --build "$windows_build" -j"$(nproc)" --target qmxexport hold_file end_process
exe="$(cd "$windows_build" && pwd)/qmxexport.exe"

# The manifest: Wine does not enforce the 260-character limit, so what can
# be checked here is that the manifest is in the .exe and says the right
# things.
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
resources=$("$objdump" -p "$exe" | sed -n '/The .rsrc Resource Directory section/,$p')
grep -q 'Entry: ID: 0x000018' <<<"$resources" || {
  echo "test_windows: no manifest resource (type 24) in $exe" >&2
  exit 1
}
grep -A2 'Entry: ID: 0x000018' <<<"$resources" | grep -q 'Entry: ID: 0x000001' || {
  echo "test_windows: the manifest is not resource 1" >&2
  exit 1
}
resource_bytes=$(mktemp "${TMPDIR:-/tmp}/qmx-rsrc.XXXXXX")
"${OBJCOPY:-x86_64-w64-mingw32-objcopy}" -O binary -j .rsrc "$exe" "$resource_bytes"
manifest_text=$(tr -d '\0' <"$resource_bytes")
rm -f "$resource_bytes"
for expected in '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' \
  'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' \
  'supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"' \
  'supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"' \
  'supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"'; do
  grep -qF "$expected" <<<"$manifest_text" || {
    echo "test_windows: the manifest lacks $expected" >&2
    exit 1
  }
done

unset DISPLAY WAYLAND_DISPLAY
# Wine turns the arguments it is given into a Windows command line through
# the locale's character set: UTF-8, so that every name arrives.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/qmx-wine.XXXXXX")
export WINEPREFIX
# Wine takes the Windows locale from the Unix one; a Russian one is built
# into a folder of its own.
locales=$(mktemp -d "${TMPDIR:-/tmp}/qmx-locales.XXXXXX")
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$locales"
}
trap cleanup EXIT

# One Wine server for the whole check; the first start lays out the prefix.
"$wineserver" -p
timeout 300 "$wine" wineboot -i >/dev/null 2>&1

# Wine reads the manifest when it starts the program and reports any fault
# in it on its activation-context channel.
manifest_report=$(WINEDEBUG=err+actctx,fixme+actctx "$wine" "$exe" --version 2>&1 >/dev/null)
if grep -q actctx <<<"$manifest_report"; then
  echo "test_windows: Wine cannot read the manifest: $manifest_report" >&2
  exit 1
fi
echo "test_windows: manifest embedded, longPathAware, supported Windows versions, read by Wine"
bash scripts/check_pe_hardening.sh "$exe"

export QMX_WINDOWS_PROGRAM="$exe" QMX_WINDOWS_RUNNER="$wine"
timeout 900 "$build/tests/wine_tests"
# localedef reports harmless warnings with status 1; what counts is the result.
localedef -c -i ru_RU -f UTF-8 "$locales/ru_RU.UTF-8" || true
[ -f "$locales/ru_RU.UTF-8/LC_CTYPE" ] || {
  echo "test_windows: could not build the ru_RU.UTF-8 locale" >&2
  exit 1
}
LOCPATH="$locales" LC_ALL=ru_RU.UTF-8 timeout 900 "$build/tests/wine_tests" \
  --gtest_filter='WindowsNames.*:WindowsCmd.*'
