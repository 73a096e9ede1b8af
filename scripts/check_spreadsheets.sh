#!/usr/bin/env bash
# Reads qmxexport's workbooks (-x) back with three real spreadsheet readers
# and checks every cell against the CSV that the same run wrote:
#  - openpyxl (tests/check_workbook.py): each cell's type, value and display
#    format, the header row, frozen pane and autofilter, no formula;
#  - LibreOffice headless and Gnumeric's ssconvert, each converting the
#    workbook to CSV as its cells are shown, in an English and a German
#    locale (tests/compare_converted.py): dates, times and texts as the CSV
#    has them, amounts with the locale's decimal symbol, and nothing printed
#    but LibreOffice's known note about Java.
# Runs on the example backup and on the tricky fixture of
# make_importer_fixture (also its backups of large and non-numeric amounts
# and of texts a spreadsheet would take for formulas, numbers and dates), in
# the default notation with -u, in day-first dates with a decimal comma and
# the handheld's own characters, and in two-digit years and ISO dates.
# Usage: check_spreadsheets.sh BUILD_DIR (a configured and built tree with
# qmxexport, make_example_backup and make_importer_fixture).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: check_spreadsheets.sh BUILD_DIR}
bash scripts/install_deps.sh python3-openpyxl libreoffice-calc-nogui gnumeric locales
root=$PWD
qmxexport=$root/$build/qmxexport
[ -x "$qmxexport" ] || qmxexport=$build/qmxexport
# openpyxl is installed for the system's interpreter, which need not be the
# first python3 on PATH.
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# The two locales the converters run in, built into a folder of their own.
locales=$work/locales
mkdir -p "$locales"
for locale in en_US de_DE; do
  # localedef reports harmless warnings with status 1; what counts is the result.
  localedef -c -i "$locale" -f UTF-8 "$locales/$locale.UTF-8" 2>/dev/null || true
  [ -f "$locales/$locale.UTF-8/LC_CTYPE" ] || {
    echo "check_spreadsheets: could not build the $locale.UTF-8 locale" >&2
    exit 1
  }
done
# LibreOffice keeps its profile in the home folder.
mkdir -p "$work/home"

source scripts/importer_inputs.sh

# export NAME NOTATION ARGS...: writes $work/NAME.csv and $work/NAME.xlsx in
# one run and checks the workbook with openpyxl. NOTATION is "default"
# (MM/DD/YYYY, HH:MM, decimal point, with -u), "european" (-d day -s . -h .
# -D , without -u: DD.MM.YYYY, HH.MM, decimal comma, Windows-1252 CSV),
# "short" (-y 2 -s - -h , with -u: MM-DD-YY, HH,MM) or "iso" (-d iso -u).
books=()
declare -A notation_of
export_book() {
  local name=$1 notation=$2
  shift 2
  local args=("$@") check=()
  case $notation in
    default) args+=(-u) ;;
    european)
      args+=(-d day -s . -h . -D ,)
      check=(--csv-encoding cp1252 --decimal , --date-format dd.mm.yyyy --time-separator .)
      ;;
    short)
      args+=(-u -y 2 -s - -h ,)
      check=(--date-format mm-dd-yy --time-separator ,)
      ;;
    iso)
      args+=(-u -d iso)
      check=(--date-format yyyy-mm-dd)
      ;;
  esac
  echo "== $name: qmxexport ${args[*]}"
  if ! "$qmxexport" "${args[@]}" -o "$work/$name.csv" -x "$work/$name.xlsx" >"$work/$name.out" \
    2>"$work/$name.err"; then
    # A backup with undated transactions ends with a warning and status 0;
    # any failure is reported.
    echo "check_spreadsheets: qmxexport failed for $name: $(cat "$work/$name.err")" >&2
    failed=1
    return
  fi
  [ -s "$work/$name.out" ] && { echo "check_spreadsheets: $name printed CSV lines" >&2; failed=1; }
  "$python" tests/check_workbook.py "$work/$name.xlsx" "$work/$name.csv" "${check[@]}" || failed=1
  books+=("$name")
  notation_of[$name]=$notation
}

export_book example default -l "$example"
export_book example-european european -l "$example"
export_book fixture default -l "$fixture"
export_book fixture-european european -l "$fixture"
export_book amounts default -l "$fixture/amounts"
export_book sheet default -l "$fixture/sheet"
export_book sheet-european european -l "$fixture/sheet"
export_book sheet-short short -l "$fixture/sheet"
export_book fixture-iso iso -l "$fixture"

# convert LOCALE DECIMAL: LibreOffice (all workbooks in one start) and
# ssconvert turn each workbook into CSV as its cells are shown, separated by
# semicolons; each is compared with the run's CSV.
convert() {
  local locale=$1 decimal=$2 out=$work/$1
  mkdir -p "$out/libreoffice" "$out/gnumeric"
  local paths=()
  for name in "${books[@]}"; do paths+=("$work/$name.xlsx"); done
  echo "== LibreOffice and Gnumeric in $locale"
  # Filter options: semicolons, double quotes, UTF-8, from line 1, cells as
  # shown.
  if ! HOME=$work/home LOCPATH=$locales LC_ALL=$locale.UTF-8 LANG=$locale.UTF-8 \
    timeout 600 soffice --headless \
    --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1,,0,false,true,true' \
    --outdir "$out/libreoffice" "${paths[@]}" >"$out/libreoffice.log" 2>&1; then
    echo "check_spreadsheets: LibreOffice failed in $locale:" >&2
    cat "$out/libreoffice.log" >&2
    failed=1
  fi
  # Its lines naming each conversion, and its note that Java is missing,
  # are all it may say.
  if grep -v -e '^convert ' -e 'failed to launch javaldx' "$out/libreoffice.log" | grep -q .; then
    echo "check_spreadsheets: LibreOffice warned in $locale:" >&2
    cat "$out/libreoffice.log" >&2
    failed=1
  fi
  for name in "${books[@]}"; do
    local run=(--separator ';' --decimal "$decimal")
    [ "${notation_of[$name]}" = european ] && run+=(--csv-encoding cp1252 --run-decimal ,)
    "$python" tests/compare_converted.py "$out/libreoffice/$name.csv" "$work/$name.csv" \
      "$work/$name.xlsx" "${run[@]}" || failed=1
    if ! LOCPATH=$locales LC_ALL=$locale.UTF-8 timeout 600 ssconvert \
      -T Gnumeric_stf:stf_assistant -O 'separator=; format=preserve' \
      "$work/$name.xlsx" "$out/gnumeric/$name.csv" >"$out/gnumeric-$name.log" 2>&1; then
      echo "check_spreadsheets: ssconvert failed on $name in $locale" >&2
      failed=1
    fi
    if [ -s "$out/gnumeric-$name.log" ]; then
      echo "check_spreadsheets: ssconvert warned on $name in $locale:" >&2
      cat "$out/gnumeric-$name.log" >&2
      failed=1
    fi
    "$python" tests/compare_converted.py "$out/gnumeric/$name.csv" "$work/$name.csv" \
      "$work/$name.xlsx" "${run[@]}" || failed=1
  done
}

convert en_US .
convert de_DE ,

if [ "$failed" -ne 0 ]; then
  echo "check_spreadsheets: FAILED" >&2
  exit 1
fi
echo "check_spreadsheets: openpyxl, LibreOffice and Gnumeric read every cell as the CSV says"
