#!/usr/bin/env bash
# Builds qmxexport and the benchmark programs in Release, writes backups of
# 1,000, 8,000 and 65,535 transaction records with 10 accounts, one of
# 65,535 records with 30,000 accounts and one at the largest both databases
# can be (65,535 records, 65,482 accounts), and times each way of writing the
# export (CSV file, QIF file, both, CSV on standard output to /dev/null and
# to a pipe) against the floor program, which reads the same backup and
# writes the same bytes, already made, the way the export has to write them
# (bench/floor_writer.cpp). The two run in pairs, alternating which goes
# first; printed are the median wall times, the peak memory of each, the
# median of the paired ratios export / floor, and the median processor time
# (user and system) of each, which a busy machine disturbs less than the
# wall time. Then the workbook (-x) in pairs with the CSV file, and with
# what a user without -x would do: convert the same CSV file into a workbook
# with Gnumeric's ssconvert or with LibreOffice headless (fewer pairs: they
# take seconds each). Then the OFX file (-f) and the journal (-j), each in
# pairs with the CSV file.
# Figures only: nothing here passes or fails.
#
#   bench/run_benchmark.sh [PAIRS]      (default 11)
# BENCH_PROGRAM names another qmxexport to time (an earlier build, say);
# BENCH_CONVERTER_PAIRS the pairs with the converters (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh libxlsxwriter-dev cmake make g++ gnumeric libreoffice-calc-nogui
build=${BENCH_BUILD_DIR:-build-bench}
pairs=${1:-11}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQMX_BUILD_TESTS=OFF -DQMX_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target qmxexport make_bench_backup floor_writer measure >/dev/null
build=$(realpath "$build")
program=$(realpath "${BENCH_PROGRAM:-$build/qmxexport}")
floor="$build/bench/floor_writer"
measure="$build/bench/measure"

# measure_pair LABEL STDOUT -- EXPORT_ARGS... -- FLOOR_ARGS...
measure_pair() {
  local label=$1 console=$2
  shift 3
  local export_args=()
  while [ "$1" != "--" ]; do export_args+=("$1"); shift; done
  shift
  read -r export_ms export_kib floor_ms floor_kib ratio export_cpu floor_cpu < <("$measure" "$pairs" "$console" \
    "$program" "${export_args[@]}" -- "$floor" "$@")
  awk -v l="$label" -v em="$export_ms" -v ek="$export_kib" -v fm="$floor_ms" \
    -v fk="$floor_kib" -v r="$ratio" -v ec="$export_cpu" -v fc="$floor_cpu" 'BEGIN {
      printf "%-30s %9.1f %7.1f %9.1f %7.1f %6.2f %9.1f %9.1f\n",
        l, em, ek / 1024, fm, fk / 1024, r, ec, fc }'
}

printf "%-30s %9s %7s %9s %7s %6s %9s %9s\n" "backup / output" "export" "peak" "floor" "peak" \
  "ratio" "export" "floor"
printf "%-30s %9s %7s %9s %7s %6s %9s %9s\n" "" "ms" "MiB" "ms" "MiB" "" "cpu ms" "cpu ms"
for backup in "1000 10" "8000 10" "65535 10" "65535 30000" "65535 65482"; do
  read -r records accounts <<<"$backup"
  folder="$build/bench-data/${records}x${accounts}"
  out="$folder/out"
  mkdir -p "$out"
  [ -f "$folder/QMXTransDB.pdb" ] ||
    "$build/bench/make_bench_backup" "$folder" "$records" "$accounts"
  "$program" -l "$folder/" -o "$folder/reference.csv" -q "$folder/reference.qif"
  name="$records txn, $accounts acc:"
  measure_pair "$name csv" /dev/null -- -l "$folder/" -o "$out/a.csv" \
    -- "$folder" -o "$folder/reference.csv" "$out/b.csv"
  measure_pair "$name qif" /dev/null -- -l "$folder/" -q "$out/a.qif" \
    -- "$folder" -q "$folder/reference.qif" "$out/b.qif"
  measure_pair "$name both" /dev/null -- -l "$folder/" -o "$out/a.csv" -q "$out/a.qif" \
    -- "$folder" -o "$folder/reference.csv" "$out/b.csv" -q "$folder/reference.qif" "$out/b.qif"
  measure_pair "$name stdout" /dev/null -- -l "$folder/" \
    -- "$folder" -s "$folder/reference.csv"
  measure_pair "$name stdout pipe" "|" -- -l "$folder/" \
    -- "$folder" -s "$folder/reference.csv"
  cmp -s "$out/a.csv" "$folder/reference.csv" && cmp -s "$out/b.csv" "$folder/reference.csv" &&
    cmp -s "$out/a.qif" "$folder/reference.qif" && cmp -s "$out/b.qif" "$folder/reference.qif" ||
    echo "  (the outputs of the timed runs differ from the reference run)"
done

# measure_two LABEL PAIRS -- COMMAND... -- COMMAND...: the same figures for
# any two commands, the first one's over the second one's.
measure_two() {
  local label=$1 count=$2
  shift 3
  read -r first_ms first_kib second_ms second_kib ratio first_cpu second_cpu < <("$measure" \
    "$count" /dev/null "$@")
  awk -v l="$label" -v em="$first_ms" -v ek="$first_kib" -v fm="$second_ms" \
    -v fk="$second_kib" -v r="$ratio" -v ec="$first_cpu" -v fc="$second_cpu" 'BEGIN {
      printf "%-30s %9.1f %7.1f %9.1f %7.1f %6.2f %9.1f %9.1f\n",
        l, em, ek / 1024, fm, fk / 1024, r, ec, fc }'
}

# beside_csv LABEL SWITCH FILE: the output that SWITCH writes into FILE in
# pairs with the CSV file of the same selection: its cost over the CSV's.
beside_csv() {
  local label=$1 switch=$2 file=$3
  echo
  printf "%-30s %9s %7s %9s %7s %6s %9s %9s\n" "$label beside" "$switch" "peak" "csv" "peak" \
    "ratio" "$switch" "csv"
  printf "%-30s %9s %7s %9s %7s %6s %9s %9s\n" "" "ms" "MiB" "ms" "MiB" "" "cpu ms" "cpu ms"
  for backup in "8000 10" "65535 10" "65535 65482"; do
    read -r records accounts <<<"$backup"
    folder="$build/bench-data/${records}x${accounts}"
    out="$folder/out"
    measure_two "$records txn, $accounts acc: csv" "$pairs" \
      -- "$program" -l "$folder/" "$switch" "$out/$file" -- "$program" -l "$folder/" -o "$out/a.csv"
  done
}
beside_csv "OFX file (-f)" -f a.ofx
beside_csv "journal (-j)" -j a.journal

converter_pairs=${BENCH_CONVERTER_PAIRS:-3}
ssconvert=$(command -v ssconvert)
soffice=$(command -v soffice)
# LibreOffice keeps its profile in the home folder; a first start lays it
# out. Its note that Java is missing goes nowhere.
export HOME="$build/bench-home"
mkdir -p "$HOME"
"$soffice" --headless --terminate_after_init >/dev/null 2>&1 || true
echo
printf "%-30s %9s %7s %9s %7s %6s %9s %9s\n" "workbook (-x) beside" "-x" "peak" "other" "peak" \
  "ratio" "-x" "other"
printf "%-30s %9s %7s %9s %7s %6s %9s %9s\n" "" "ms" "MiB" "ms" "MiB" "" "cpu ms" "cpu ms"
for backup in "8000 10" "65535 10" "65535 65482"; do
  read -r records accounts <<<"$backup"
  folder="$build/bench-data/${records}x${accounts}"
  out="$folder/out"
  name="$records txn, $accounts acc:"
  measure_two "$name csv" "$pairs" -- "$program" -l "$folder/" -x "$out/a.xlsx" \
    -- "$program" -l "$folder/" -o "$out/a.csv"
  measure_two "$name ssconvert" "$converter_pairs" -- "$program" -l "$folder/" -x "$out/a.xlsx" \
    -- "$ssconvert" "$folder/reference.csv" "$out/ssconvert.xlsx"
  measure_two "$name libreoffice" "$converter_pairs" -- "$program" -l "$folder/" -x "$out/a.xlsx" \
    -- /bin/sh -c 'exec "$0" --headless --convert-to xlsx --outdir "$1" "$2" 2>/dev/null' \
    "$soffice" "$out/libreoffice" "$folder/reference.csv"
done
