#!/usr/bin/env bash
# Drives the Windows build's dialogs for real: qmxexport.exe under Wine on a
# virtual display (Xvfb), typed at with xdotool, started where the backup
# files are missing. Scenarios: the folder dialog cancelled; a folder without
# the backup files (the error message box); a good folder and a new file name
# in the save dialog; an existing file kept (No at the overwrite prompt, then
# the save dialog cancelled: CSV on the console); an existing file replaced;
# a relative -q file that stays where the program started while the CSV file
# is saved in another folder; a name typed without its extension while
# NAME.csv exists (the program's own question: kept, then replaced); a
# Cyrillic folder chosen and a Cyrillic file name pasted; a workbook saved
# by a name ending in .xlsx, and by the dialog's third filter; a QIF file by
# its name and by the second filter; a second workbook refused when -x names
# one; a double-click beside the backups asks where to save.
#
#   bash scripts/test_dialogs_wine.sh          # each scenario once
#   RUNS=10 bash scripts/test_dialogs_wine.sh  # each scenario ten times
#   SCENARIOS="cancel new_file" bash scripts/test_dialogs_wine.sh  # only these
#
# Ends with "N passed, N failed"; exit status 0 only when nothing failed.
set -euo pipefail
source "$(dirname "$0")/wine_fixed_layout.sh"
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh libxlsxwriter-dev zlib1g-dev cmake g++ make g++-mingw-w64-x86-64 wine64 xvfb xdotool xclip \
  python3

runs=${RUNS:-1}
build=${BUILD_DIR:-build}
windows_build=${WINDOWS_BUILD_DIR:-build-windows}
wine=${WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
wineserver=${WINESERVER:-$(command -v wineserver || echo /usr/lib/wine/wineserver)}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target qmxexport make_example_backup >/dev/null
bash scripts/build_mingw_xlsxwriter.sh
cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$windows_build" -j"$(nproc)" --target qmxexport >/dev/null
exe="$(cd "$windows_build" && pwd)/qmxexport.exe"
linux_program="$(cd "$build" && pwd)/qmxexport"

# Wine's desktop folder is $HOME/Desktop: a folder put there is a child of the
# folder dialog's Desktop node, chosen by typing its name.
work=$(mktemp -d "${TMPDIR:-/tmp}/qmxdialogs.XXXXXX")
work=$(cd "$work" && pwd -P)
desktop="$work/home/Desktop"
export HOME="$work/home" WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=
clip_pid=
cleanup() {
  [ -n "$clip_pid" ] && kill "$clip_pid" 2>/dev/null
  "$wineserver" -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The desktop folders begin with different letters: each is chosen by typing
# its first letter (see choose_folder), in ASCII, as the folder tree's search
# does not take typed Cyrillic under Xvfb.
cyrillic=$'qmx \xd0\x94\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5'  # a folder name
report=$'\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82.csv'          # a file name
mkdir -p "$desktop/backup" "$desktop/listonly" "$desktop/$cyrillic" "$work/start" \
  "$work/elsewhere"
"$build/examples/make_example_backup" "$desktop/backup" >/dev/null
cp "$desktop/backup/"*.pdb "$desktop/$cyrillic/"
cp "$desktop/backup/QMXListDB.pdb" "$desktop/listonly/"
"$linux_program" -l "$desktop/backup" -o "$work/expected.csv"
sed 's/$/\r/' "$work/expected.csv" >"$work/expected-windows.csv"
"$linux_program" -l "$desktop/backup" -x "$work/expected.xlsx"
"$linux_program" -l "$desktop/backup" -q "$work/expected.qif"
sed 's/$/\r/' "$work/expected.qif" >"$work/expected-windows.qif"

# Every wait for the program is for something it does (a window shown, its
# end) and ends as soon as that happens; the bound only stops a program that
# hangs, and is far above what the slowest run under load takes.
hang=${HANG_SECONDS:-60}

# -noreset: without it Xvfb starts afresh whenever its last client leaves
# (each xdotool call is one), and under load refuses the next connections.
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
deadline=$((SECONDS + hang))
until [ -s "$work/display" ]; do
  kill -0 "$xvfb_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] \
    || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"

# One Wine server for all runs; without a window manager, Wine must not wait
# for one when a window closes.
mkdir -p "$WINEPREFIX"
"$wineserver" -p
timeout 300 "$wine" wineboot -i >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

pid=
problem=
fail() { problem="${problem:+$problem; }$*"; }

# Starts the program in $work/start as a direct child of this script. The
# window-text trace shows the texts the dialogs display.
start() {
  cd "$work/start"
  WINEDEBUG=-all,trace+win "$wine" "$exe" "$@" >"$work/out" 2>"$work/trace" &
  pid=$!
  cd - >/dev/null
}

# The names of the windows the program shows.
shown() {
  local id
  for id in $(xdotool search --all --onlyvisible --pid "$pid" --name . 2>/dev/null); do
    printf '"%s" ' "$(xdotool getwindowname "$id" 2>/dev/null)"
  done
}

# Waits until the program shows the window of that name and gives it the
# keyboard focus; false (and a failure noted) when the program ends first or
# hangs. A window is looked for only once it is shown (mapped): a dialog's X
# window exists, with its title, before the dialog has filled itself in and
# can take the focus. The program's keys are handled in the order they are
# typed, each by the window that has the focus when its turn comes, so keys
# for the next window may follow at once. A second argument names a window
# that does not count (one of the same name that is still closing); the
# window found is left in `found`.
found=
window() {
  local id deadline=$((SECONDS + hang))
  while :; do
    # A search can fail at once when another window vanishes while it looks
    # (an X error); it is simply looked at again.
    id=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null \
      | grep -vxF "${2:-none}" | head -1)
    [ -n "$id" ] && timeout 5 xdotool windowfocus --sync "$id" 2>/dev/null && found=$id && return 0
    if ! kill -0 "$pid" 2>/dev/null; then
      local status=0
      wait "$pid" || status=$?
      fail "the program ended (status $status) without showing $1"
      return 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      fail "no $1 window in ${hang}s; the program shows $(shown)"
      return 1
    fi
    sleep 0.1
  done
}

shows() {
  grep -qF "set_window_text L\"$1\"" "$work/trace" || fail "not shown: $1"
}

# Waits for the program to end and checks its exit status.
finish() {
  local deadline=$((SECONDS + hang))
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      fail "still running after ${hang}s, showing $(shown)"
      kill "$pid" 2>/dev/null
      break
    fi
    sleep 0.1
  done
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq "$1" ] || fail "exit status $status, not $1"
}

# In the folder dialog: into the tree, then the first letter of a desktop
# folder selects it; Return confirms. One letter: the tree's type-ahead
# search starts afresh when the dialog handles two letters more than 0.45 s
# apart, which a loaded machine can make it do.
choose_folder() {
  xdotool key shift+Tab "$1" Return
}

# Text with letters that have no key in the X keymap is pasted, not typed:
# `xdotool type` binds a spare key to each such letter for a moment, and Wine
# may read the key after the binding has changed (a letter lost or wrong).
#
# Puts the text on the X clipboard, served by an xclip of this script until
# the next call, and waits until the clipboard gives it back. Called before
# the program starts: Wine's desktop process reads the new clipboard's list
# of formats when told of the change, and the paste then fetches the text
# from xclip while Ctrl+V is handled, before the next key.
clipboard() {
  if [ -n "$clip_pid" ]; then
    kill "$clip_pid" 2>/dev/null
    wait "$clip_pid" 2>/dev/null
  fi
  printf '%s' "$1" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
  clip_pid=$!
  local deadline=$((SECONDS + hang))
  until [ "$(xclip -selection clipboard -t UTF8_STRING -o 2>/dev/null)" = "$1" ]; do
    if ! kill -0 "$clip_pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      fail "the clipboard does not take the text"
      return 1
    fi
    sleep 0.1
  done
}


windows_path() { printf 'Z:%s' "${1//\//\\}"; }

scenario_cancel() {
  start
  window "Browse for Folder" || return 0
  shows "Select the folder where you QMX backup files (QMXListDB.pdb and QMXTransDB.pdb) are located."
  xdotool key Escape
  finish 1
  [ ! -s "$work/out" ] || fail "console output after a cancel"
}

scenario_wrong_folder() {
  start
  window "Browse for Folder" || return 0
  choose_folder l
  window "Error" || return 0
  xdotool key Return
  finish 1
  shows "Unable to locate QMX's backup files"
  [ ! -s "$work/out" ] || fail "console output after a wrong folder"
}

# Chooses the good folder and types `name` into the save dialog.
save_as() {
  window "Browse for Folder" || return 1
  choose_folder b
  window "Save As" || return 1
  xdotool type --delay 20 "$(windows_path "$work/start/$1")"
  xdotool key Return
}

scenario_new_file() {
  rm -f "$work/start/chosen.csv"
  start
  save_as chosen.csv || return 0
  finish 0
  cmp -s "$work/start/chosen.csv" "$work/expected-windows.csv" || fail "chosen.csv differs"
  [ ! -s "$work/out" ] || fail "console output besides the file"
}

scenario_keep_existing() {
  echo "keep me" >"$work/start/kept.csv"
  start
  save_as kept.csv || return 0
  window "Error" || return 0  # the save dialog's overwrite prompt
  xdotool key n
  window "Save As" || return 0
  xdotool key Escape
  finish 0
  [ "$(cat "$work/start/kept.csv")" = "keep me" ] || fail "kept.csv was changed"
  cmp -s "$work/out" "$work/expected-windows.csv" || fail "console CSV differs"
}

scenario_replace_existing() {
  echo "old" >"$work/start/replaced.csv"
  start
  save_as replaced.csv || return 0
  window "Error" || return 0
  xdotool key y
  finish 0
  cmp -s "$work/start/replaced.csv" "$work/expected-windows.csv" || fail "replaced.csv differs"
}

# A name typed with .xlsx under the CSV filter writes the workbook, the
# same bytes as this machine's build writes, and no CSV file.
scenario_workbook_named() {
  rm -f "$work/start/book.xlsx"
  start
  save_as book.xlsx || return 0
  finish 0
  cmp -s "$work/start/book.xlsx" "$work/expected.xlsx" || fail "book.xlsx differs"
  [ ! -e "$work/start/book.xlsx.csv" ] || fail "a CSV file book.xlsx.csv appeared"
  [ ! -s "$work/out" ] || fail "console output besides the workbook"
}

# The third filter of the save dialog, chosen by keyboard (from the name
# into the file type list, two down), writes a workbook under a name typed
# without extension.
scenario_workbook_filter() {
  rm -f "$work/start/filtered.xlsx" "$work/start/filtered.csv"
  start
  window "Browse for Folder" || return 0
  choose_folder b
  window "Save As" || return 0
  xdotool type --delay 20 "$(windows_path "$work/start/filtered")"
  xdotool key Tab Down Down Return
  finish 0
  cmp -s "$work/start/filtered.xlsx" "$work/expected.xlsx" || fail "filtered.xlsx differs"
  [ ! -e "$work/start/filtered.csv" ] && [ ! -e "$work/start/filtered" ] \
    || fail "a CSV file appeared beside filtered.xlsx"
  [ ! -s "$work/out" ] || fail "console output besides the workbook"
}

# The second filter, QIF for finance programs, writes a QIF file under a
# name typed without extension; a name typed with .qif does so under any
# filter.
scenario_qif_filter() {
  rm -f "$work/start/chosen.qif" "$work/start/typed.qif" "$work/start/chosen.csv"
  start
  save_as typed.qif || return 0
  finish 0
  cmp -s "$work/start/typed.qif" "$work/expected-windows.qif" || fail "typed.qif differs"
  start
  window "Browse for Folder" || return 0
  choose_folder b
  window "Save As" || return 0
  xdotool type --delay 20 "$(windows_path "$work/start/chosen")"
  xdotool key Tab Down Return
  finish 0
  cmp -s "$work/start/chosen.qif" "$work/expected-windows.qif" || fail "chosen.qif differs"
  [ ! -e "$work/start/chosen" ] && [ ! -e "$work/start/chosen.csv" ] \
    && [ ! -e "$work/start/typed.qif.csv" ] || fail "a CSV file beside the QIF files"
  [ ! -s "$work/out" ] || fail "console output besides the QIF file"
  rm -f "$work/start/chosen.qif" "$work/start/typed.qif"
}

# With -x naming the workbook, a name typed with .xlsx would be a second
# one: the program says so and shows the dialog again.
scenario_second_workbook() {
  rm -f "$work/start/named.xlsx" "$work/start/second.xlsx" "$work/start/second.xlsx.csv"
  start -x named.xlsx
  save_as second.xlsx || return 0
  # The program's message, with the dialog's caption: not the dialog, which
  # may still be closing.
  local dialog=$found
  window "Save As" "$dialog" || return 0
  local message=$found
  # The trace writes the path's backslashes doubled.
  local typed
  typed=$(windows_path "$work/start/second.xlsx")
  shows "${typed//\\/\\\\} would be a second workbook: -x names one already."
  xdotool key Return
  # The dialog comes again once the message has gone.
  local deadline=$((SECONDS + hang))
  while xdotool search --all --onlyvisible --pid "$pid" --name '^Save As$' 2>/dev/null \
    | grep -qx "$message"; do
    [ "$SECONDS" -lt "$deadline" ] || { fail "the message stays"; return 0; }
    sleep 0.1
  done
  window "Save As" || return 0
  xdotool key Escape
  finish 0
  cmp -s "$work/start/named.xlsx" "$work/expected.xlsx" || fail "named.xlsx differs"
  [ ! -e "$work/start/second.xlsx" ] && [ ! -e "$work/start/second.xlsx.csv" ] \
    || fail "a file for the second workbook appeared"
  rm -f "$work/start/named.xlsx"
}

# Started by a double-click (a console of its own: here Wine on a
# pseudo-terminal of its own, raw from the start as Wine's console wants it)
# beside the backups, with nothing named: the save dialog comes up instead
# of CSV lines in a window that closes, the file is written, and the window
# waits for Enter, which is pressed once the prompt shows. The launcher ends
# with the program's exit status, and keeps what the terminal showed.
on_own_console() {
  python3 - "$@" <<'PY'
import os, pty, sys, tty
out = open(os.environ["QMX_CONSOLE_OUT"], "wb")
child, terminal = pty.fork()
if child == 0:
    tty.setraw(0)
    os.execvp(sys.argv[1], sys.argv[1:])
shown, prompted = b"", False
while True:
    try:
        chunk = os.read(terminal, 4096)
    except OSError:
        break
    if not chunk:
        break
    out.write(chunk)
    out.flush()
    shown += chunk
    if not prompted and shown.rstrip(b"\x1b[?25h").endswith(b"Press Enter to close."):
        prompted = True
        os.write(terminal, b"\r")
_, status = os.waitpid(child, 0)
sys.exit(os.waitstatus_to_exitcode(status))
PY
}

scenario_double_click() {
  local beside="$work/beside"
  rm -rf "$beside"
  mkdir "$beside"
  cp "$desktop/backup/"*.pdb "$beside/"
  cd "$beside"
  QMX_CONSOLE_OUT="$work/out" on_own_console "$wine" "$exe" &
  pid=$!
  cd - >/dev/null
  # The program runs under the launcher: its window is found by name alone.
  local id="" deadline=$((SECONDS + hang))
  until [ -n "$id" ]; do
    id=$(xdotool search --all --onlyvisible --name '^Save As$' 2>/dev/null | head -1)
    if [ -z "$id" ] && { ! kill -0 "$pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; }; then
      fail "no Save As window; the console shows: $(tr -d '\r' <"$work/out" | head -c 300)"
      return 0
    fi
    sleep 0.1
  done
  timeout 5 xdotool windowfocus --sync "$id" 2>/dev/null
  xdotool type --delay 20 "$(windows_path "$beside/clicked.csv")"
  xdotool key Return
  finish 0
  grep -q "Done: 29 transactions exported to .*clicked.csv" "$work/out" \
    || fail "the closing lines do not name clicked.csv: $(tr -d '\r' <"$work/out")"
  grep -q '"01/02/2025"' "$work/out" && fail "CSV lines shown on the console"
  cmp -s "$beside/clicked.csv" "$work/expected-windows.csv" || fail "clicked.csv differs"
}

# The scenarios note failures instead of stopping the script.
set +e
# A relative -q name keeps meaning the folder the program was started in,
# though browsing to another folder in the save dialog moves the current
# directory.
scenario_qif_stays() {
  rm -f "$work/start/side.qif" "$work/elsewhere/chosen.csv"
  start -q side.qif
  window "Browse for Folder" || return 0
  choose_folder b
  window "Save As" || return 0
  # The dialog opens the typed folder while it handles Return, before it
  # takes the next key.
  xdotool type --delay 20 "$(windows_path "$work/elsewhere")"
  xdotool key Return
  xdotool type --delay 20 chosen.csv
  xdotool key Return
  finish 0
  [ -s "$work/start/side.qif" ] || fail "side.qif is not in the starting folder"
  cmp -s "$work/elsewhere/chosen.csv" "$work/expected-windows.csv" || fail "chosen.csv differs"
}

# The export completes a name typed without its extension; the save dialog
# only asked about the name as typed, so the program asks about NAME.csv.
# No asks for a name again (cancelled here: CSV on the console).
scenario_completed_name_kept() {
  echo "keep me" >"$work/start/typed.csv"
  rm -f "$work/start/typed"
  start
  save_as typed || return 0
  window "Confirm Save As" || return 0
  xdotool key n
  window "Save As" || return 0
  xdotool key Escape
  finish 0
  grep -qF "typed.csv already exists." "$work/trace" || fail "the question does not name typed.csv"
  [ "$(cat "$work/start/typed.csv")" = "keep me" ] || fail "typed.csv was changed"
  [ ! -e "$work/start/typed" ] || fail "a file without extension appeared"
  cmp -s "$work/out" "$work/expected-windows.csv" || fail "console CSV differs"
}

scenario_completed_name_replaced() {
  echo "old" >"$work/start/typed.csv"
  start
  save_as typed || return 0
  window "Confirm Save As" || return 0
  xdotool key y
  finish 0
  cmp -s "$work/start/typed.csv" "$work/expected-windows.csv" || fail "typed.csv differs"
}

# Names outside the ANSI code page, picked in the folder dialog and pasted
# into the save dialog, into an empty folder: the file must come out under
# exactly that name.
scenario_cyrillic_names() {
  local folder="$work/named"
  rm -rf "$folder"
  mkdir "$folder"
  clipboard "$(windows_path "$folder/$report")" || return 0
  start
  window "Browse for Folder" || return 0
  choose_folder q
  window "Save As" || return 0
  xdotool key ctrl+v Return
  finish 0
  local names
  names=$(ls -A "$folder")
  [ "$names" = "$report" ] || fail "the folder holds \"${names//$'\n'/\", \"}\", not \"$report\""
  cmp -s "$folder/$report" "$work/expected-windows.csv" || fail "$report differs"
}

passed=0
failed=0
for run in $(seq "$runs"); do
  for scenario in ${SCENARIOS:-cancel wrong_folder new_file keep_existing replace_existing \
    qif_stays completed_name_kept completed_name_replaced cyrillic_names workbook_named \
    workbook_filter qif_filter second_workbook double_click}; do
    problem=
    began=$(date +%s.%N)
    "scenario_$scenario"
    # A program left by a failed step is stopped before the next scenario.
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
    seconds=$(awk -v a="$began" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
    if [ -z "$problem" ]; then
      passed=$((passed + 1))
      echo "ok   run $run $scenario (${seconds}s)"
    else
      failed=$((failed + 1))
      echo "FAIL run $run $scenario (${seconds}s): $problem"
      [ -n "${KEEP_TRACE:-}" ] && cp "$work/trace" "$KEEP_TRACE.$scenario.$run" || true
    fi
  done
done
echo "dialogs: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
