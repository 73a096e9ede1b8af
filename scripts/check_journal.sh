#!/usr/bin/env bash
# Feeds qmxexport's journals (-j) to hledger and Ledger and compares them
# with the CSV of the same run (tests/check_journal.py): hledger check -s,
# every CSV row a posting with its date, amount, status and payee, every
# account's balance the sum of its CSV amounts, Ledger reading it, and a
# journal changed by hand failing. On the example, the importer fixture, its
# amounts fixture and random backups, with and without -u, with -a and a
# date range.
# Usage: check_journal.sh BUILD_DIR (a configured and built tree).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: check_journal.sh BUILD_DIR}
bash scripts/install_deps.sh hledger ledger python3
root=$PWD
qmxexport=$root/$build/qmxexport
[ -x "$qmxexport" ] || qmxexport=$build/qmxexport
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# check NAME QMXEXPORT-ARGS...: exports NAME.journal and NAME.csv (-d iso)
# in one run and compares them.
check() {
  local name=$1 encoding=--cp1252
  shift
  if printf '%s\n' "$@" | grep -qx -- '-u'; then
    encoding=
  fi
  echo "== $name: qmxexport $*"
  if ! "$qmxexport" "$@" -d iso -o "$work/$name.csv" -j "$work/$name.journal" 2>"$work/$name.err"; then
    # Amounts no importer can book draw a warning, not a failure.
    echo "check_journal: qmxexport failed for $name" >&2
    cat "$work/$name.err" >&2
    failed=1
    return
  fi
  python3 tests/check_journal.py "$work/$name.journal" "$work/$name.csv" $encoding || failed=1
}

source scripts/importer_inputs.sh
main_name=$(perl -e 'print pack "H*", $ARGV[0]' "$main_account")

check example -u -l "$example"
check example-bytes -l "$example"
check example-range -u -l "$example" -from 2025-02-01 -to 2025-12-31
check example-checking -u -l "$example" -a "US Checking"
check fixture -u -l "$fixture"
check fixture-bytes -l "$fixture"
check fixture-one-account -u -l "$fixture" -a "$main_name_utf8"
check fixture-one-account-bytes -l "$fixture" -a "$main_name"
check fixture-cleared -u -c -l "$fixture"
check amounts -l "$fixture/amounts"
check amounts-utf8 -u -l "$fixture/amounts"
for seed in 1 2 3 4 5; do
  mkdir -p "$work/random$seed"
  "$build/tests/make_generated_backup" "$work/random$seed" "$seed" 400
  check "random$seed" -l "$work/random$seed"
  check "random$seed-utf8" -u -l "$work/random$seed"
done
check random1-range -u -l "$work/random1" -from 2001-01-01 -to 2003-12-31
check random2-account -l "$work/random2" -a "$(printf 'Z\xfcrich \x80 Konto')"

if [ "$failed" -ne 0 ]; then
  echo "check_journal: FAILED" >&2
  exit 1
fi
echo "check_journal: hledger and Ledger read every journal, equal to the CSV"
