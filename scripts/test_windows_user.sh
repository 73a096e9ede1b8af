#!/usr/bin/env bash
# The permission cases, run as an ordinary user: as root, Wine ignores
# read-only and unreadable files, and this machine's build reads everything.
# The Windows build under Wine (tests/windows_permissions_test.cpp) and this
# machine's build (tests/unreadable_backup_test.cpp): a backup file that
# cannot be read is named with the reason, a read-only backup is exported,
# an output that cannot be written changes nothing.
#
# Run as root, it creates the user qmxwine (QMX_TEST_USER names another) and
# runs the tests as that user with a Wine prefix of its own; run as an
# ordinary user, it runs them as that user.
set -euo pipefail
source "$(dirname "$0")/wine_fixed_layout.sh"
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh libxlsxwriter-dev zlib1g-dev cmake g++ make libgtest-dev g++-mingw-w64-x86-64 wine64 passwd \
  util-linux

build=${BUILD_DIR:-build}
windows_build=${WINDOWS_BUILD_DIR:-build-windows}
wine=${WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
wineserver=${WINESERVER:-$(command -v wineserver || echo /usr/lib/wine/wineserver)}
user=${QMX_TEST_USER:-qmxwine}

if [ "$(id -u)" -eq 0 ]; then
  id -u "$user" >/dev/null 2>&1 || useradd --create-home --shell /usr/sbin/nologin "$user"
  home=$(getent passwd "$user" | cut -d: -f6)
  as_user() { runuser -u "$user" -- env HOME="$home" "$@"; }
else
  as_user() { "$@"; }
fi

build_all() {
  bash scripts/build_mingw_xlsxwriter.sh
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQMX_WERROR=ON >/dev/null
  cmake --build "$1" -j"$(nproc)" --target qmxexport wine_tests end_to_end_tests >/dev/null
  cmake -S . -B "$2" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DQMX_WERROR=ON >/dev/null
  cmake --build "$2" -j"$(nproc)" --target qmxexport hold_file >/dev/null
}
scratch=$(as_user mktemp -d "${TMPDIR:-/tmp}/qmx-user.XXXXXX")
build_all "$build" "$windows_build"
build=$(cd "$build" && pwd)
windows_build=$(cd "$windows_build" && pwd)
# The user must reach the programs; a checkout in a private folder is built
# again below the temporary folder.
if ! as_user test -x "$build/tests/wine_tests" -a -x "$windows_build/hold_file.exe"; then
  build="$scratch/build"
  windows_build="$scratch/build-windows"
  build_all "$build" "$windows_build"
  chmod -R a+rX "$scratch"
fi

prefix="$scratch/prefix"
user_env=(WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
  TMPDIR="$scratch" QMX_WINDOWS_PROGRAM="$windows_build/qmxexport.exe"
  QMX_WINDOWS_RUNNER="$wine")
cleanup() {
  as_user env "${user_env[@]}" "$wineserver" -k 2>/dev/null || true
  as_user rm -rf "$scratch" 2>/dev/null || rm -rf "$scratch"
}
trap cleanup EXIT

unset DISPLAY WAYLAND_DISPLAY
as_user mkdir -p "$prefix"
as_user env "${user_env[@]}" "$wineserver" -p
as_user env "${user_env[@]}" timeout 300 "$wine" wineboot -i >/dev/null 2>&1
as_user env "${user_env[@]}" timeout 600 "$build/tests/wine_tests" \
  --gtest_filter='WindowsPermissions.*'
as_user env "${user_env[@]}" timeout 300 "$build/tests/end_to_end_tests" \
  --gtest_filter='UnreadableBackup.*'
