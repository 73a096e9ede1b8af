#!/usr/bin/env bash
# Builds the two packages users download, from a clean clone of this
# checkout's last commit (uncommitted changes are not in them):
#   qmxexport_VERSION_amd64.deb            (Debian, Ubuntu)
#   qmxexport-VERSION-windows-x64.zip      (Windows: qmxexport.exe and texts)
# and prints their paths and SHA-256 sums (also written to SHA256SUMS beside
# them). Two runs on the same commit give the same bytes: the packages are
# dated with the commit's time (SOURCE_DATE_EPOCH), and nothing in them
# depends on the build folder, the user or the clock.
# Usage: make_release.sh [OUTPUT_FOLDER]   (default: release/)
# Installs the compilers and tools when run as root on Debian or Ubuntu.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh cmake g++ make git gzip zip groff-base dpkg-dev \
  g++-mingw-w64-x86-64 libxlsxwriter-dev zlib1g-dev
output=${1:-release}
mkdir -p "$output"
output=$(cd "$output" && pwd)
jobs=${JOBS:-2}

if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "make_release: uncommitted changes are left out; building $(git rev-parse --short HEAD)" >&2
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/qmx-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
git clone --quiet --no-local . "$work/qmxexport"
source_dir="$work/qmxexport"

SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C.UTF-8
umask 022

cmake -S "$source_dir" -B "$work/build-linux" -DCMAKE_BUILD_TYPE=Release -DQMX_BUILD_TESTS=OFF \
  -DQMX_WERROR=ON >/dev/null
cmake --build "$work/build-linux" -j"$jobs" >/dev/null
cmake --build "$work/build-linux" --target package >/dev/null
# The Windows build's libxlsxwriter, built inside the clone where its CMake
# build looks for it.
bash "$source_dir/scripts/build_mingw_xlsxwriter.sh"
cmake -S "$source_dir" -B "$work/build-windows" \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DQMX_BUILD_TESTS=OFF -DQMX_WERROR=ON >/dev/null
cmake --build "$work/build-windows" -j"$jobs" >/dev/null
cmake --build "$work/build-windows" --target package >/dev/null

packages=()
for package in "$work"/build-linux/qmxexport_*_amd64.deb \
  "$work"/build-windows/qmxexport-*-windows-x64.zip; do
  [ -f "$package" ] || { echo "make_release: no package $package" >&2; exit 1; }
  cp "$package" "$output/"
  packages+=("$(basename "$package")")
done
(cd "$output" && sha256sum "${packages[@]}" >SHA256SUMS)
echo "make_release: commit $(git -C "$source_dir" rev-parse --short=12 HEAD)," \
  "dated $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC')"
while read -r sum name; do
  echo "$output/$name"
  echo "  SHA-256 $sum"
done <"$output/SHA256SUMS"
