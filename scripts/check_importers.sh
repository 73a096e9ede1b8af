#!/usr/bin/env bash
# Feeds qmxexport's outputs to independent importers and checks that they read
# every transaction exactly, as the expected listings of the backup
# generators say: hledger loads the CSV through examples/qmxexport.csv.rules,
# Perl's Finance::QIF parses the QIF. Runs on the example backup and on the
# tricky fixture of make_importer_fixture, in the default notation and in
# day-first dates with a decimal comma, and with -d iso, -header and -t.
# (scripts/check_gnucash.sh does the same with GnuCash's own QIF importer.)
# Usage: check_importers.sh BUILD_DIR (a configured and built tree).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: check_importers.sh BUILD_DIR}
bash scripts/install_deps.sh hledger libfinance-qif-perl perl
root=$PWD
qmxexport=$root/$build/qmxexport
[ -x "$qmxexport" ] || qmxexport=$build/qmxexport
rules=$root/examples/qmxexport.csv.rules
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# hledger's reports of a CSV: every transaction as JSON, the account balances.
load_with_hledger() {  # CSV RULES
  hledger -f "$1" --rules-file "$2" print -O json >"$1.json"
  hledger -f "$1" --rules-file "$2" balance assets --flat --no-total -O csv >"$1.balance"
}

# check NAME NOTATION QMXEXPORT-ARGS... -- CHECK-ARGS...: exports into
# $work/NAME.csv and $work/NAME.qif and compares what the importers read.
# NOTATION is "default" (MM/DD/YYYY, decimal point), "european" (-d day -s .
# -D ,: DD.MM.YYYY, decimal comma) or "iso" (-d iso: YYYY-MM-DD), with the
# rules file changed as its notes say; so it is for -header (skip 1) and -t
# (the QIF names transfers in brackets). Without -u the CSV is not UTF-8, so
# only the QIF is read.
check() {
  local name=$1 notation=$2 csv=$work/$1.csv qif=$work/$1.qif rules_for=$work/$1.rules
  shift 2
  local export_args=() check_args=()
  while [ "$1" != "--" ]; do export_args+=("$1"); shift; done
  shift
  check_args=("$@")
  cp "$rules" "$rules_for"
  case $notation in
    european)
      export_args+=(-d day -s . -D ,)
      check_args+=(--day-first --decimal-mark ,)
      sed -i 's|^date-format .*|date-format %d.%m.%Y\ndecimal-mark ,|' "$rules_for"
      ;;
    iso)
      export_args+=(-d iso)
      check_args+=(--iso-dates)
      sed -i '/^date-format /d' "$rules_for"
      ;;
  esac
  if printf '%s\n' "${export_args[@]}" | grep -qx -- '-header'; then
    printf 'skip 1\n' >>"$rules_for"
  fi
  if printf '%s\n' "${export_args[@]}" | grep -qx -- '-t'; then
    check_args+=(--transfers)
  fi
  echo "== $name: qmxexport ${export_args[*]}"
  if ! "$qmxexport" "${export_args[@]}" -o "$csv" -q "$qif"; then
    echo "check_importers: qmxexport failed for $name" >&2
    failed=1
    return
  fi
  local sources=(--qif "$qif")
  if printf '%s\n' "${export_args[@]}" | grep -qx -- '-u'; then
    if ! load_with_hledger "$csv" "$rules_for"; then
      echo "check_importers: hledger could not load $name" >&2
      failed=1
      return
    fi
    sources+=(--hledger-json "$csv.json" --hledger-balance "$csv.balance")
  else
    sources+=(--qif-encoding cp1252)
  fi
  perl tests/check_imports.pl "${sources[@]}" "${check_args[@]}" || failed=1
}

source scripts/importer_inputs.sh
main_name=$(perl -e 'print pack "H*", $ARGV[0]' "$main_account")

check example default -u -l examples -- "${example_expected[@]}"
check example-european european -u -l examples -- "${example_expected[@]}"
check fixture default -u -l "$fixture" -- "${fixture_expected[@]}"
check fixture-bytes default -l "$fixture" -- "${fixture_expected[@]}"
check fixture-european european -u -l "$fixture" -- "${fixture_expected[@]}"
check fixture-one-account default -u -l "$fixture" -a "$main_name_utf8" -- "${fixture_expected[@]}" \
  --account "$main_account"
check fixture-one-account-bytes default -l "$fixture" -a "$main_name" -- "${fixture_expected[@]}" \
  --account "$main_account"
check example-iso-header iso -u -header -l examples -- "${example_expected[@]}"
check fixture-iso-header iso -u -header -l "$fixture" -- "${fixture_expected[@]}"
check fixture-transfers default -u -t -l "$fixture" -- "${fixture_expected[@]}"
check fixture-transfers-bytes european -t -l "$fixture" -- "${fixture_expected[@]}"
# Amounts at and beyond what an importer can book: only the QIF is read
# (without -u), since the CSV keeps the amounts that are no number as stored.
check amounts default -l "$fixture/amounts" -- --expected "$fixture/amounts/expected.tsv"
check fixture-one-account-transfers iso -u -t -l "$fixture" -a "$main_name_utf8" -- \
  "${fixture_expected[@]}" --account "$main_account"

if [ "$failed" -ne 0 ]; then
  echo "check_importers: FAILED" >&2
  exit 1
fi
echo "check_importers: hledger and Finance::QIF read every transaction exactly"
