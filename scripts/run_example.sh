#!/usr/bin/env bash
# Builds qmxexport and converts the bundled example backup: the CSV lines on
# the terminal, and example.csv and example.qif in out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh libxlsxwriter-dev zlib1g-dev cmake g++ make
# A build folder of its own, so that the test command's build (which needs
# GoogleTest) is never configured without its tests.
build=${EXAMPLE_BUILD_DIR:-build-example}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQMX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target qmxexport
mkdir -p out
"$build/qmxexport" -l examples
"$build/qmxexport" -l examples -o out/example.csv -q out/example.qif
echo "Wrote out/example.csv and out/example.qif"
