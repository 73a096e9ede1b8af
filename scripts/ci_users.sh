#!/usr/bin/env bash
# The checks of the installation, the manual page and the real importers:
# builds the program (with the example and importer fixture generators) and
# runs check_manual.sh, check_importers.sh, check_journal.sh (hledger and
# Ledger on the journal), check_gnucash.sh, check_ofx.sh, check_gnucash_ofx.sh
# (GnuCash's own OFX import, driven through its window on a virtual display)
# and check_spreadsheets.sh (the workbook read back by openpyxl, LibreOffice
# and Gnumeric) on it. A failure of any fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh libxlsxwriter-dev zlib1g-dev cmake g++ make libgtest-dev groff-base man-db perl \
  hledger libfinance-qif-perl gnucash guile-3.0 ledger python3 ofx xvfb xdotool x11-apps
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DQMX_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target qmxexport package_files make_example_backup \
  make_importer_fixture make_generated_backup >/dev/null
bash scripts/check_manual.sh "$build"
bash scripts/check_importers.sh "$build"
bash scripts/check_journal.sh "$build"
bash scripts/check_gnucash.sh "$build"
bash scripts/check_ofx.sh "$build"
bash scripts/check_gnucash_ofx.sh "$build"
bash scripts/check_spreadsheets.sh "$build"
