#!/usr/bin/env bash
# GnuCash's own OFX import (File, Import, Import OFX/QFX), driven through its
# window on a virtual display (Xvfb) with xdotool, books the OFX file of the
# example backup and of the tricky fixture of make_importer_fixture (-u:
# accented, quoted and long texts, EUR, USD and JPY accounts): every account
# in its own currency (the yen accounts in JPY), every transaction, every
# balance; and importing the same file a second time adds nothing.
#
# The book is prepared beforehand (tests/check_gnucash_ofx.py book): one bank
# account per statement, named and kept in its currency as the CSV of the same
# run says, with the online ID that GnuCash matches a statement's account by,
# so that GnuCash books without asking for accounts. GnuCash is started on that
# book; a key bound to the OFX import (an accelerator map in a throw-away home)
# opens the file dialog, the file's path is typed, and every window of the
# import is answered: the transaction matcher with OK, the note "found N
# previously imported transactions, no new transactions" with Close. GnuCash
# logs (--log gnc.import=debug) one "N transactions remaining" line for each
# round of its matcher (transactions that may be the other half of a transfer
# wait for the next round) and shows one window per round; the import is over
# when as many windows have been answered as rounds logged and the last round
# left 0 (the log may reach its file after the round's window has appeared,
# so the two are counted, not ordered). Any other window (such as GnuCash
# asking which account a statement goes into) fails the check. Then the
# book is saved (Ctrl+S; the title loses its "*") and GnuCash quit (Ctrl+Q;
# the process ends). Every wait polls for its condition, with a bound.
#
# The saved book is read back and every split compared with the CSV (account,
# currency, date, amount, description, number, online ID = FITID; each
# balance the sum of the CSV's amounts). Then the same file again into that
# book: GnuCash must call every transaction previously imported, and the book
# must hold exactly the transactions it held.
#
#   scripts/check_gnucash_ofx.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: check_gnucash_ofx.sh BUILD_DIR}
bash scripts/install_deps.sh gnucash xvfb xdotool x11-apps python3
root=$PWD
qmxexport=$root/$build/qmxexport
[ -x "$qmxexport" ] || qmxexport=$build/qmxexport
work=$(mktemp -d)
xvfb_pid="" gnucash_pid=""
cleanup() {
  [ -z "$gnucash_pid" ] || kill "$gnucash_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
start=$(date +%s%N)
# A bound on each wait: long enough for GnuCash on a loaded 2-core machine.
limit=${GNUCASH_WAIT_LIMIT:-180}

# fail MESSAGE: says why, keeps the screen, GnuCash's log and its standard
# error in a folder of their own (printed), and ends the check.
fail() {
  echo "check_gnucash_ofx: $*" >&2
  local keep
  keep=$(mktemp -d -t check_gnucash_ofx.XXXXXX)
  if [ -n "${DISPLAY:-}" ]; then
    if command -v import >/dev/null; then
      import -window root "$keep/screen.png" 2>/dev/null || true
    else
      xwd -root -silent >"$keep/screen.xwd" 2>/dev/null || true
    fi
  fi
  cp "$work"/*.trace "$work/gnucash.err" "$keep/" 2>/dev/null || true
  echo "check_gnucash_ofx: the screen and GnuCash's logs are in $keep" >&2
  if [ -s "$work/gnucash.err" ]; then
    echo "check_gnucash_ofx: GnuCash's standard error (without libofx's notes):" >&2
    grep -v -e "^LibOFX " -e "^(Above message" "$work/gnucash.err" | tail -n 20 >&2
  fi
  exit 1
}

# wait_until WHAT COMMAND...: polls COMMAND until it succeeds, at most $limit s.
wait_until() {
  local what=$1 deadline=$((SECONDS + limit))
  shift
  until "$@" >/dev/null; do
    ((SECONDS < deadline)) || fail "no $what after $limit s"
    if [ -n "$gnucash_pid" ] && ! kill -0 "$gnucash_pid" 2>/dev/null && ! "$@" >/dev/null; then
      fail "GnuCash ended while waiting for $what"
    fi
    sleep 0.1
  done
}

# press WINDOW KEYS...: gives WINDOW the keyboard (there is no window manager
# to do it), then presses KEYS.
press() {
  local window=$1
  shift
  timeout "$limit" xdotool windowfocus --sync "$window" 2>/dev/null \
    || fail "could not give the keyboard to the window \"$(xdotool getwindowname "$window" 2>/dev/null)\""
  xdotool key --clearmodifiers "$@" || fail "could not press $*"
}

# A display of our own: Xvfb picks a free number and writes it. -noreset:
# without it the server starts afresh whenever its last client leaves (each
# xdotool call is a client of its own), and a program connecting meanwhile
# is refused: on a loaded machine 31 of 300 connections failed, and GnuCash
# then ends with "could not initialize graphical user interface".
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
display_ready() {
  [ -s "$work/display" ] && return 0
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
  return 1
}
wait_until "virtual display" display_ready
display=:$(head -n 1 "$work/display")
export DISPLAY=$display
# The pointer where no window is, so that no tooltip opens.
xdotool mousemove 1279 1023

# A throw-away home: no tip of the day, no first-run assistant, the file
# dialog opening in the OFX file's folder, and Ctrl+Shift+F12 bound to
# File, Import, Import OFX/QFX.
home=$work/home
mkdir -p "$home/.config/glib-2.0/settings" "$home/.local/share/gnucash"
cat >"$home/.config/glib-2.0/settings/keyfile" <<EOF
[org/gnucash/GnuCash/dialogs/tip-of-the-day]
show-at-startup=false

[org/gnucash/GnuCash/dialogs/new-user]
first-startup=false

[org/gnucash/GnuCash/dialogs/import/ofx]
last-path='$work/ofx'
EOF
echo '(gtk_accel_path "<Actions>/gnc-plugin-ofx-actions/OfxImportAction" "<Primary><Shift>F12")' \
  >"$home/.local/share/gnucash/accelerator-map"

# GnuCash's visible windows, one id a line.
windows() { xdotool search --onlyvisible --pid "$gnucash_pid" 2>/dev/null || true; }
main_window() {
  local w
  for w in $(windows); do
    case "$(xdotool getwindowname "$w" 2>/dev/null)" in
      *"$(basename "$book") - "*" - GnuCash") echo "$w"; return 0 ;;
    esac
  done
  return 1
}
title() { xdotool getwindowname "$main" 2>/dev/null; }
# Saved: the title has lost the "*" of unsaved changes.
saved() {
  local text
  text=$(title) && [ -n "$text" ] && [[ "$text" != "*"* ]]
}
gone() { ! windows | grep -qx "$1"; }
ended() { ! kill -0 "$gnucash_pid" 2>/dev/null; }
rounds() { grep -c 'transactions remaining to process' "$trace" || true; }
# The first window other than the main window and those already answered.
new_window() {
  local w
  for w in $(windows); do
    [ "$w" = "$main" ] || [[ " $answered " == *" $w "* ]] || { echo "$w"; return 0; }
  done
  return 1
}
has_new_window() { new_window >/dev/null; }
# The import is over: as many windows answered as rounds logged, the last
# round leaving 0 transactions. The log is the engine's and may reach the
# file after the round's window is on the screen, so neither is waited for
# before the other.
import_over() {
  local logged
  logged=$(rounds)
  ((logged > 0 && logged == answered_rounds)) || return 1
  grep 'transactions remaining to process' "$trace" | tail -n 1 | grep -q '\] 0 transactions remaining'
}
import_progress() { has_new_window || import_over; }

# import RUN: starts GnuCash on the book, imports the OFX file, answers every
# window of the import, saves and quits. Counts the matcher windows in
# $matchers.
import_ofx() {
  local run=$1
  trace=$work/${run//[^a-z]/-}.trace
  echo "== $run: GnuCash imports $(basename "$ofx") into $(basename "$book")"
  (cd "$(dirname "$book")" && exec env -u DBUS_SESSION_BUS_ADDRESS HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" GSETTINGS_BACKEND=keyfile \
    NO_AT_BRIDGE=1 TZ=America/Los_Angeles LANG=C.UTF-8 \
    gnucash --log gnc.import=debug --logto "$trace" "$book") >"$work/gnucash.out" 2>"$work/gnucash.err" &
  gnucash_pid=$!
  answered="" answered_rounds=0 matchers=0
  wait_until "GnuCash window on the book" main_window
  main=$(main_window)
  press "$main" ctrl+shift+F12
  wait_until "OFX file dialog" has_new_window
  local dialog
  dialog=$(new_window)
  [[ "$(xdotool getwindowname "$dialog")" == *"OFX/QFX file"* ]] \
    || fail "a window \"$(xdotool getwindowname "$dialog")\" instead of the OFX file dialog"
  answered="$answered $dialog"
  press "$dialog" ctrl+l
  xdotool type --delay 20 "$ofx" || fail "could not type the file's name"
  xdotool key Return || fail "could not press Return"
  wait_until "file dialog to close" gone "$dialog"
  # One window per round of the matcher, answered as it comes, until the
  # import is over.
  local name
  while wait_until "window of round $((answered_rounds + 1))" import_progress && dialog=$(new_window); do
    answered_rounds=$((answered_rounds + 1))
    name=$(xdotool getwindowname "$dialog")
    case "$name" in
      "Generic import transaction matcher")
        matchers=$((matchers + 1))
        press "$dialog" alt+o ;;
      "")
        press "$dialog" Return ;;
      *) fail "GnuCash shows a window \"$name\" (round $answered_rounds of the import)" ;;
    esac
    answered="$answered $dialog"
    wait_until "window of round $answered_rounds to close" gone "$dialog"
  done
  grep -q "Filename found: $ofx\$" "$trace" || fail "GnuCash did not read $ofx: $(grep 'Filename found' "$trace")"
  press "$main" ctrl+s
  wait_until "saved book (a title without \"*\")" saved
  press "$main" ctrl+q
  wait_until "GnuCash to quit" ended
  wait "$gnucash_pid" || fail "GnuCash ended with status $?"
  gnucash_pid=""
  echo "$run: $answered_rounds rounds, $matchers with the matcher"
}

# check_backup NAME ENCODING QMXEXPORT-ARGS...: exports NAME.ofx and the CSV
# of the same run (in ENCODING), prepares a book, imports the file twice and
# checks the book after each import.
check_backup() {
  local name=$1 encoding=$2
  shift 2
  ofx=$work/ofx/$name.ofx csv=$work/$name.csv book=$work/book-$name/$name.gnucash
  "$qmxexport" "$@" -d iso -o "$csv" -f "$ofx" 2>"$work/$name.warnings" \
    || fail "qmxexport failed: $(cat "$work/$name.warnings")"
  local transactions duplicates
  transactions=$(grep -c '^<STMTTRN>' "$ofx")
  mkdir -p "$(dirname "$book")"
  python3 tests/check_gnucash_ofx.py book "$ofx" "$csv" "$encoding" "$book"

  import_ofx "$name, first import"
  [ "$matchers" -gt 0 ] || fail "the first import showed no transactions to book"
  cp "$book" "$work/$name.first"
  python3 tests/check_gnucash_ofx.py check "$book" "$ofx" "$csv" "$encoding" \
    || fail "the first import of $name booked wrong"

  import_ofx "$name, second import"
  [ "$matchers" -eq 0 ] || fail "the second import of $name offered transactions to book again"
  duplicates=$(grep -c 'Transaction with same online ID exists' "$trace" || true)
  [ "$duplicates" -eq "$transactions" ] || fail \
    "the second import of $name found $duplicates of the $transactions transactions imported before"
  python3 tests/check_gnucash_ofx.py check "$book" "$ofx" "$csv" "$encoding" --same-as "$work/$name.first" \
    || fail "the second import changed the book of $name"
  cmp -s "$book" "$work/$name.first" || echo "(GnuCash wrote the book again, with the same transactions)"
  echo "check_gnucash_ofx: $name: GnuCash booked all $transactions transactions; the second import added nothing"
}

mkdir -p "$work/ofx"
source scripts/importer_inputs.sh
# The example in the handheld's own characters, as most users export; the
# fixture's accented, quoted and long texts, currencies and names with -u.
check_backup example cp1252 -l "$example"
check_backup fixture utf-8 -u -l "$fixture"

end=$(date +%s%N)
echo "check_gnucash_ofx: GnuCash's OFX import booked every account in its currency, every" \
  "transaction and balance, and a second import added nothing ($(((end - start) / 1000000)) ms)"
