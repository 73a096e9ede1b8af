#!/usr/bin/env bash
# Builds libxlsxwriter for the Windows build: a static library for
# MinGW-w64 (64-bit), from Debian's own source package of the version that
# the Linux build uses, with zlib from libz-mingw-w64-dev. The source
# package is fetched through a private sources list (deb-src entries for
# the system's own suites), so the system's package lists stay as they are.
# Installs into PREFIX (default build-mingw-xlsxwriter/prefix), which the
# Windows CMake build takes as QMX_XLSXWRITER_PREFIX. Does nothing when the
# library is there already.
# Usage: build_mingw_xlsxwriter.sh [PREFIX]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
prefix=${1:-build-mingw-xlsxwriter/prefix}
case $prefix in /*) ;; *) prefix=$root/$prefix ;; esac
if [ -f "$prefix/lib/libxlsxwriter.a" ] && [ -f "$prefix/include/xlsxwriter.h" ]; then
  exit 0
fi
bash scripts/install_deps.sh cmake make dpkg-dev g++-mingw-w64-x86-64 libz-mingw-w64-dev

work=$(mktemp -d "${TMPDIR:-/tmp}/qmx-xlsxwriter.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The system's sources, as deb-src entries, in a list of this build's own.
sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || {
  echo "build_mingw_xlsxwriter: no $sources to take the suites from" >&2
  exit 1
}
sed 's/^Types: deb$/Types: deb-src/' "$sources" >"$work/src.sources"
mkdir -p "$work/lists/partial"
apt_private=(-o Dir::Etc::SourceList="$work/src.sources" -o Dir::Etc::SourceParts=/dev/null
  -o Dir::State::Lists="$work/lists")
apt-get "${apt_private[@]}" update -qq
# The source of the version installed for the Linux build, when it is known.
version=$(dpkg-query -W -f='${source:Version}' libxlsxwriter-dev 2>/dev/null || true)
package=libxlsxwriter${version:+=$version}
(cd "$work" && apt-get "${apt_private[@]}" source --download-only -qq "$package" 2>&1 \
  | grep -v 'unsandboxed as root' || true)
tarball=$(ls "$work"/libxlsxwriter_*.orig.tar.gz 2>/dev/null | head -n 1)
[ -n "$tarball" ] || {
  echo "build_mingw_xlsxwriter: apt-get source fetched no libxlsxwriter" >&2
  exit 1
}
tar -xzf "$tarball" -C "$work"
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libxlsxwriter*' | head -n 1)
# The library names its source files in its messages; they are named by the
# source package's own folder, not the temporary one they were built in, so
# that the program is the same bytes wherever it is built.
cmake -S "$source_dir" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_C_FLAGS="-ffile-prefix-map=$source_dir=$(basename "$source_dir")" \
  -DCMAKE_BUILD_TYPE=Release -DZLIB_ROOT=/usr/x86_64-w64-mingw32 -DBUILD_TESTS=OFF \
  -DBUILD_EXAMPLES=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$work/build" -j2 >/dev/null
cmake --install "$work/build" >/dev/null
echo "build_mingw_xlsxwriter: $(basename "$tarball") built into $prefix"
