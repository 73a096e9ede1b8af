#!/usr/bin/env bash
# Builds qmxexport with its tests and runs every unit and end-to-end test.
# Fails when a test fails, and when no test ran at all.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh libxlsxwriter-dev zlib1g-dev cmake g++ make libgtest-dev strace
build=${TEST_BUILD_DIR:-build-tests}
# The options are forced, whatever an earlier configuration of the folder said.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQMX_WERROR=ON -DQMX_BUILD_TESTS=ON \
  >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)"
