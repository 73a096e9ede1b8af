#!/usr/bin/env bash
# The OFX and QFX files (-f) read by libofx's ofxdump, the reader behind
# GnuCash's, KMyMoney's and HomeBank's OFX import: on the example backup,
# the tricky fixture of make_importer_fixture and its backup of large and
# non-numeric amounts, and random backups of make_generated_backup, in the
# stored characters and with -u, with and without -t, -a and a date range. Each file must be read with status 0 and no "LibOFX ERROR"
# line, and every value ofxdump printed, with what ofxdump lets through
# (allowed values, lengths, unique FITIDs, LEDGERBAL the sum), is compared
# with the CSV of the same run (tests/check_ofx.py). Then the file twice
# from one backup: the same bytes.
#
#   scripts/check_ofx.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: check_ofx.sh BUILD_DIR}
bash scripts/install_deps.sh ofx python3
root=$PWD
qmxexport=$root/$build/qmxexport
[ -x "$qmxexport" ] || qmxexport=$build/qmxexport
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
export TZ=UTC

source scripts/importer_inputs.sh

# check NAME EXTENSION ENCODING SWITCHES...: one run, its file read.
check() {
  local name=$1 extension=$2 encoding=$3
  shift 3
  local file=$work/$name.$extension extra=()
  echo "== $name: qmxexport $* -f $name.$extension"
  if ! "$qmxexport" "$@" -d iso -o "$work/$name.csv" -f "$file" >"$work/$name.out" \
    2>"$work/$name.err"; then
    echo "qmxexport failed:"
    cat "$work/$name.out" "$work/$name.err"
    failed=1
    return
  fi
  local status=0
  ofxdump "$file" >"$work/$name.dump" 2>"$work/$name.dump.err" || status=$?
  if [ "$status" != 0 ] || grep -q "LibOFX ERROR" "$work/$name.dump.err"; then
    echo "ofxdump: status $status"
    grep -A1 "LibOFX ERROR" "$work/$name.dump.err" || true
    failed=1
  fi
  case " $* " in *" -t "*) extra=(--transfers) ;; esac
  python3 tests/check_ofx.py "$file" "$work/$name.csv" "$work/$name.dump" "$encoding" \
    "${extra[@]}" || failed=1
  if [ "$extension" = qfx ] && ! grep -q "^<INTU.BID>" "$file"; then
    echo "$file: no INTU.BID"
    failed=1
  fi
}

check example ofx cp1252 -l "$example"
check example-utf8 qfx utf-8 -u -l "$example"
check example-transfers ofx utf-8 -u -t -l "$example"
check fixture ofx cp1252 -l "$fixture"
check fixture-utf8 ofx utf-8 -u -l "$fixture"
check fixture-transfers QFX cp1252 -t -l "$fixture"
check amounts ofx cp1252 -l "$fixture/amounts"
check amounts-utf8 ofx utf-8 -u -l "$fixture/amounts"
check sheet ofx utf-8 -u -l "$fixture/sheet"
for seed in 1 2 3; do
  mkdir -p "$work/random$seed"
  "$build/tests/make_generated_backup" "$work/random$seed" "$seed" 400
  check "random$seed" ofx cp1252 -l "$work/random$seed"
  check "random$seed-utf8" qfx utf-8 -u -t -l "$work/random$seed"
done
check random1-range ofx utf-8 -u -l "$work/random1" -from 2001-01-01 -to 2003-12-31
check random2-account ofx cp1252 -l "$work/random2" -a "$(printf 'Z\xfcrich \x80 Konto')"

# The same backup twice: the same bytes, so the same account IDs and FITIDs.
"$qmxexport" -l "$fixture" -f "$work/again.ofx" >/dev/null 2>&1
cmp "$work/fixture.ofx" "$work/again.ofx" || failed=1

if [ "$failed" != 0 ]; then
  echo "check_ofx: FAILED"
  exit 1
fi
echo "check_ofx: every OFX and QFX file read, every value as in the CSV"
