#!/usr/bin/env bash
# Imports qmxexport's QIF files with GnuCash's own QIF importer, driven
# without its window by tests/gnucash_import.scm, and checks what it booked
# against the expected listings that the backup generators write: every
# transaction with its account, date, amount, payee, memo, number and
# reconcile mark, every account's balance, and that the importer warned of
# nothing. Runs on the example backup and on the tricky fixture of
# make_importer_fixture: all accounts; one account (the importer then asks
# which account the file is for); day-first and ISO dates, also where no day
# is above 12 (it then asks for the date order); transfers (-t); and the
# fixture's backup of amounts at and beyond what an importer can book.
# Usage: check_gnucash.sh BUILD_DIR (a configured and built tree with
# qmxexport, make_example_backup and make_importer_fixture).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: check_gnucash.sh BUILD_DIR}
bash scripts/install_deps.sh gnucash guile-3.0 perl libfinance-qif-perl
root=$PWD
qmxexport=$root/$build/qmxexport
[ -x "$qmxexport" ] || qmxexport=$build/qmxexport
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# GnuCash's libraries live in a folder of their own; its Guile modules
# find them through the library path.
gnucash_libs=$(dirname "$(dpkg -L gnucash | grep '/gnucash/libgnc-engine\.so$' | head -n 1)")
mkdir -p "$work/home"

# import QIF CURRENCY [--date-order ORDER] [--account NAME] > LISTING: one
# import into a fresh book, in a folder of its own (the engine writes its
# transaction logs into the working folder) with a throw-away home (GnuCash
# keeps saved QIF mappings there). GnuCash's own log goes to standard error;
# any line of it but the one noted below fails the check.
import() {
  local qif=$1 log=$work/gnucash.log status=0
  shift
  (cd "$work/home" && env -u DISPLAY HOME="$work/home" GSETTINGS_BACKEND=memory \
    LD_LIBRARY_PATH="$gnucash_libs" guile-3.0 --no-auto-compile -s \
    "$root/tests/gnucash_import.scm" "$qif" "$@") 2>"$log" || status=$?
  # Asked y-m-d or y-d-m, the importer tries each order on every date and
  # logs each date that does not fit one; that is its way of finding the
  # orders to offer, not a fault of the file.
  if grep -v 'qif-parse:parse-date/format: format is y-d-m but date is' "$log" | grep -q .; then
    echo "check_gnucash: GnuCash logged:" >&2
    cat "$log" >&2
    status=1
  fi
  return "$status"
}

# check NAME CURRENCY ORDER QMXEXPORT-ARGS... -- CHECK-ARGS...: exports
# $work/NAME.qif, imports it, answering the currency CURRENCY and the date
# order ORDER (when asked), and compares what GnuCash booked with the
# listing. For a one-account file (-a) the account question is answered
# with the name given after --account among the CHECK-ARGS (hex).
check() {
  local name=$1 currency=$2 order=$3 qif=$work/$1.qif listing=$work/$1.gnucash
  shift 3
  local export_args=() check_args=() answers=(--date-order "$order")
  while [ "$1" != "--" ]; do export_args+=("$1"); shift; done
  shift
  check_args=("$@")
  for ((i = 0; i < ${#check_args[@]}; ++i)); do
    if [ "${check_args[i]}" = --account ]; then
      answers+=(--account "$(perl -MEncode -e \
        'print encode("UTF-8", decode("cp1252", pack "H*", $ARGV[0]))' "${check_args[i + 1]}")")
    fi
  done
  echo "== $name: qmxexport ${export_args[*]}"
  if ! "$qmxexport" "${export_args[@]}" -q "$qif"; then
    echo "check_gnucash: qmxexport failed for $name" >&2
    failed=1
    return
  fi
  local start end
  start=$(date +%s%N)
  if ! import "$qif" "$currency" "${answers[@]}" >"$listing"; then
    echo "check_gnucash: GnuCash did not import $name" >&2
    failed=1
  fi
  end=$(date +%s%N)
  echo "check_gnucash: GnuCash imported $name in $(((end - start) / 1000000)) ms"
  perl tests/check_imports.pl --qif "$qif" --gnucash "$listing" "${check_args[@]}" || failed=1
}

source scripts/importer_inputs.sh
checking=$(perl -e 'print unpack "H*", "US Checking"')
visa=$(perl -e 'print unpack "H*", "Visa Card"')

# The example is plain ASCII, so it goes in the handheld's own bytes, as
# most users export; the fixture's accented texts need -u, since GnuCash
# reads QIF as UTF-8 (other bytes are converted by the locale, with a
# warning).
check example USD m-d-y -l examples -- "${example_expected[@]}" --qif-encoding cp1252
check example-one-account USD m-d-y -l examples -a "US Checking" -- "${example_expected[@]}" \
  --qif-encoding cp1252 --account "$checking"
check example-day-first USD d-m-y -l examples -d day -- "${example_expected[@]}" \
  --qif-encoding cp1252 --day-first
check example-ambiguous-dates USD d-m-y -l examples -d day -to 12/01/2025 -- \
  "${example_expected[@]}" --qif-encoding cp1252 --day-first --to 2025-01-12
check fixture EUR m-d-y -u -l "$fixture" -- "${fixture_expected[@]}"
# The category Gas/Fuel keeps both words (GnuCash would cut it at the '/').
if ! awk -F'\t' '$1 == "balance" { print $2 }' "$work/fixture.gnucash" \
  | perl -ne 'chomp; $_ = pack "H*", $_; $found = 1 if /^Gas.Fuel$/; END { exit !$found }'; then
  echo "check_gnucash: the category Gas/Fuel did not arrive whole" >&2
  failed=1
fi
check fixture-one-account EUR m-d-y -u -l "$fixture" -a "$main_name_utf8" -- \
  "${fixture_expected[@]}" --account "$main_account"
check fixture-european EUR d-m-y -u -l "$fixture" -d day -s . -D , -- "${fixture_expected[@]}" \
  --day-first --decimal-mark ,

# Stored negative amounts (a debit of -5.00 is T5.00), the largest amounts
# an importer can book, and amounts that are no number or too large, which
# the QIF leaves out: every other entry is booked.
check amounts EUR m-d-y -l "$fixture/amounts" -- --expected "$fixture/amounts/expected.tsv" \
  --qif-encoding cp1252

# -d iso: read without a question where a day is above 12; where none is,
# GnuCash 4.13 asks y-m-d or y-d-m.
check example-iso USD y-m-d -l examples -d iso -- "${example_expected[@]}" \
  --qif-encoding cp1252 --iso-dates
check example-iso-ambiguous USD y-m-d -l examples -d iso -to 2025-01-12 -- \
  "${example_expected[@]}" --qif-encoding cp1252 --iso-dates --to 2025-01-12

# -t: each stored pair of a transfer between two accounts in one currency
# becomes one transaction; the example's 29 entries are 28 transactions.
check example-transfers USD m-d-y -t -l examples -- "${example_expected[@]}" \
  --qif-encoding cp1252 --transfers
booked=$(awk -F'\t' '$1 == "split" { print $2 }' "$work/example-transfers.gnucash" | sort -u | wc -l)
if [ "$booked" -ne 28 ]; then
  echo "check_gnucash: -t booked $booked transactions from the example, not 28" >&2
  failed=1
fi
bank_balances() { awk -F'\t' '$1 == "balance" && $3 == "Bank"' "$work/$1.gnucash" | sort; }
if [ "$(bank_balances example)" != "$(bank_balances example-transfers)" ]; then
  echo "check_gnucash: -t changed the balances of the example's accounts" >&2
  failed=1
fi
check example-transfers-one-account USD m-d-y -t -l examples -a "Visa Card" -- \
  "${example_expected[@]}" --qif-encoding cp1252 --transfers --account "$visa"
check fixture-transfers EUR d-m-y -u -t -l "$fixture" -d day -- "${fixture_expected[@]}" \
  --transfers --day-first
check fixture-transfers-iso EUR y-m-d -u -t -l "$fixture" -d iso -a "$main_name_utf8" -- \
  "${fixture_expected[@]}" --transfers --iso-dates --account "$main_account"

if [ "$failed" -ne 0 ]; then
  echo "check_gnucash: FAILED" >&2
  exit 1
fi
echo "check_gnucash: GnuCash booked every transaction and balance exactly"
