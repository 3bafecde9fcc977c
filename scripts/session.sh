#!/usr/bin/env bash
# The scripted session of `make run` without a display:
#   session.sh RUN_DIR WINEPREFIX
# Starts a private virtual display, runs the program in RUN_DIR on it, drives it with
# session_driver.exe (a small Windows program that posts clicks to the program's windows),
# takes screenshots into RUN_DIR, ends the program through "&Exit" and checks that its
# exit code is 0.
# To add a step: write a function step_<name> (use drive and shot) and list it in
# `steps` before step_exit. A step that fails ends the session with its message.
set -u
run=${1:?run directory}
prefix=${2:?wine prefix}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${XB_BUILD_DIR:-$root/build/win64}
# Relative directories are taken from where the script was started; it changes directory.
build=$(cd "$build" 2>/dev/null && pwd) || { echo "session: no build directory $build" >&2; exit 2; }
run=$(cd "$run" 2>/dev/null && pwd) || { echo "session: no run directory $run" >&2; exit 2; }
case "$prefix" in /*) ;; *) prefix="$(pwd)/$prefix" ;; esac
driver="$build/tests/gui/session_driver.exe"
title='Create EXCEl-Sheets with Morvex2 ( Update : 4 )'

[ -f "$driver" ] || { echo "session: $driver is missing (build the win64 tree)" >&2; exit 2; }
[ -f "$run/xlsamples.exe" ] || { echo "session: $run/xlsamples.exe is missing" >&2; exit 2; }

source "$root/scripts/virtual-display.sh"
cleanup() {
  stop_program_and_display
}
trap cleanup EXIT
start_virtual_display 90 189 session || exit 2
export DISPLAY=$display

wine_run() { "$root/scripts/wine-run.sh" --prefix="$prefix" --x11 "$@"; }
drive() { wine_run "$driver" "$@" </dev/null >/dev/null 2>&1; }
shot() {
  sleep 0.5
  import -window root "$run/$1.png" && echo "session: screenshot $run/$1.png"
}
fail() {
  echo "session: $*" >&2
  shot "failed" >/dev/null 2>&1
  exit 1
}
# Waits for the program started last to end and checks its exit code:
#   program_ended "xlsamples at 144 DPI" "the run at 144 DPI" EXPECTED
program_ended() {
  wait "$app"
  rc=$?
  app=""
  echo "$1 ended with exit code $rc"
  [ "$rc" -eq "$3" ] || fail "$2 ended with $rc, not $3"
}

step_open() {
  drive wait-window "$title" 60000 || fail "the main dialog did not appear"
  shot 01-main-dialog
}

step_customer_header() {
  # The "Customer" header of the column browser (control 110): past the record selector
  # and the 50-pixel "ID-No." column, a few pixels below the top edge.
  drive click "$title" 110 120 6 || fail "could not click the Customer header"
  shot 02-customer-header-clicked
}

# Presses "&Create Excel-Sheet" with the program held: the driver lets it go on in steps
# until the bar of the progress dialog ($1) has moved and keeps it there for the
# screenshot $2; then the run goes on to its end. A run that ends before its bar moved
# (its first message pass is its last) leaves no screenshot, and the session says so.
# $3 names the run in messages.
create_and_shoot() {
  local meter=$1 shot_name=$2 what=$3 held
  drive press-and-hold "$title" 20 "$meter" 102 0 20000
  held=$?
  if [ "$held" -eq 0 ]; then
    import -window root "$run/$shot_name.png" && echo "session: screenshot $run/$shot_name.png"
    drive resume "$meter" || fail "could not let the run of $what go on"
  elif [ "$held" -eq 3 ]; then
    echo "session: $what ended before its progress dialog could be shot"
  else
    fail "could not press Create Excel-Sheet for $what"
  fi
  drive wait-gone "$meter" 120000 || fail "the progress dialog of $what did not close"
}

# Each sample button, then "&Create Excel-Sheet": the progress dialog shows while the
# workbook is written into the program directory (the run directory).
export_sample() {
  local button=$1 file=$2 shot_name=$3 meter="Total : 320 EXCEL-Products will be created ..."
  rm -f "$run/$file"
  drive press "$title" "$button" || fail "could not press sample button $button"
  create_and_shoot "$meter" "$shot_name" "sample $button"
  for _ in $(seq 100); do
    [ -s "$run/$file" ] && break
    sleep 0.2
  done
  [ -s "$run/$file" ] || fail "no $file after sample $button"
  echo "session: workbook $run/$file"
}
step_exports() {
  export_sample 1 Matrix.xls 03-progress-matrix
  export_sample 2 Invoice.xls 04-progress-invoice
  export_sample 3 Product.xls 05-progress-product
}

step_exit() {
  drive press "$title" 10 || fail "could not press Exit"
  drive wait-gone "$title" 30000 || fail "the dialog did not close"
}

steps=(step_open step_customer_header step_exports step_exit)

cd "$run"
wine_run ./xlsamples.exe </dev/null >"$run/xlsamples.out" 2>&1 &
app=$!
for step in "${steps[@]}"; do
  "$step"
done
program_ended "xlsamples" "the run" 0

# The big-table scenario: in a program directory of its own (so the workbooks of the
# samples above stay as they are), a generated PRODUCT.DBF big enough for the progress
# dialog to be seen working. Nothing here waits a fixed time for the run: the driver
# presses with the program held and lets it go on in steps until the bar shows 5 %, keeps
# it there for the screenshot, posts the Cancel click and lets it go on, and then proves
# from the bar that the click was taken before the run's end. The "EXEL-Converting closed !" box is screenshot; the run
# still saves its workbook. The product matrix groups by customer, so a big table stays
# within a sheet's rows.
big_records=200000
big_meter="Total : $big_records EXCEL-Products will be created ..."
bigdir="$run/big-table"
make_samples="$build/tools/make_samples.exe"
[ -f "$make_samples" ] || fail "$make_samples is missing (build the win64 tree)"
rm -rf "$bigdir"
mkdir -p "$bigdir"
cp "$run/xlsamples.exe" "$run/PRODUCT1.DBF" "$run/PRODUCT1.FPT" "$bigdir/"
cd "$bigdir" || fail "cannot enter $bigdir"
wine_run "$make_samples" --large "$big_records" PRODUCT.DBF </dev/null >/dev/null 2>&1 ||
  fail "could not make a table of $big_records records"
wine_run ./xlsamples.exe </dev/null >"$run/xlsamples-big-table.out" 2>&1 &
app=$!
drive wait-window "$title" 120000 || fail "the main dialog did not appear for the big table"
drive press "$title" 1 || fail "could not press Product-Matrix for the big table"
drive press-and-hold "$title" 20 "$big_meter" 102 5 60000 ||
  fail "the big-table run was not seen under way"
# The program stands still; the screen keeps what it last drew.
import -window root "$run/06-progress-big-table.png" &&
  echo "session: screenshot $run/06-progress-big-table.png"
drive press-frozen "$big_meter" 102 103 || fail "Cancel was not taken while the run was going"
drive wait-window "ATTENTION" 60000 || fail "no box after the cancelled run"
shot 07-cancelled-box
drive answer-box "ATTENTION" 5000 || fail "could not answer the box after the cancelled run"
drive wait-gone "$big_meter" 30000 || fail "the progress dialog stayed open after Cancel"
[ -s "$bigdir/Matrix.xls" ] || fail "the cancelled run saved no Matrix.xls"
echo "session: workbook of the cancelled run $bigdir/Matrix.xls"
drive press "$title" 10 || fail "could not press Exit for the big table"
program_ended "xlsamples with the big table" "the big-table run" 0

# The error scenario: a program directory of its own, a working directory without
# PRODUCT.DBF. The error dialog appears; its open-file button shows the log in Notepad;
# Quit ends the run with exit code 1 and leaves ERROR_1.log in the program directory,
# which is copied next to the screenshots.
errprog="$run/error-program"
errwork="$run/error-work"
rm -rf "$errprog" "$errwork"
mkdir -p "$errprog" "$errwork"
cp "$run/xlsamples.exe" "$errprog/"
cd "$errwork"
wine_run "$errprog/xlsamples.exe" </dev/null >"$run/xlsamples-error.out" 2>&1 &
app=$!
drive wait-window "Error-Message" 60000 || fail "the error dialog did not appear"
shot 09-error-dialog
# The open-file button opens the log in the system's own Notepad.
drive press "Error-Message" 113 || fail "could not press the open-file button"
drive wait-window "ERROR_1.log - Notepad" 30000 || fail "Notepad did not open ERROR_1.log"
shot 10-log-in-notepad
drive close "ERROR_1.log - Notepad" || fail "could not close Notepad"
drive wait-gone "ERROR_1.log - Notepad" 30000 || fail "Notepad stayed open"
drive press "Error-Message" 110 || fail "could not press Quit in the error dialog"
program_ended "xlsamples without PRODUCT.DBF" "the error run" 1
[ -f "$errprog/ERROR_1.log" ] || fail "no ERROR_1.log in the program directory"
cp "$errprog/ERROR_1.log" "$run/ERROR_1.log" && echo "session: log $run/ERROR_1.log"

# High DPI: the prefix's screen set to 144 DPI (Wine reads it as a program starts), the
# program in a directory of its own with the sample tables: the main dialog, its grids
# and the progress dialog of the invoice overview scale by one and a half. The setting
# goes back to 96 DPI on every way out of the session.
set_dpi() {
  local key
  for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
    wine_run reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f </dev/null >/dev/null 2>&1 ||
      return 1
  done
}
restore_dpi=0
cleanup() {
  [ "$restore_dpi" = 1 ] && set_dpi 96
  stop_program_and_display
}
dpidir="$run/dpi-144"
rm -rf "$dpidir"
mkdir -p "$dpidir"
cp "$run/xlsamples.exe" "$run/PRODUCT.DBF" "$run/PRODUCT1.DBF" "$run/PRODUCT1.FPT" "$dpidir/"
restore_dpi=1
set_dpi 144 || fail "could not set the prefix's DPI to 144"
cd "$dpidir" || fail "cannot enter $dpidir"
wine_run ./xlsamples.exe </dev/null >"$run/xlsamples-dpi-144.out" 2>&1 &
app=$!
drive wait-window "$title" 60000 || fail "the main dialog did not appear at 144 DPI"
shot 11-main-dialog-144-dpi
drive press "$title" 2 || fail "could not press Invoice-Overview at 144 DPI"
create_and_shoot "Total : 320 EXCEL-Products will be created ..." 12-progress-144-dpi \
  "the run at 144 DPI"
drive press "$title" 10 || fail "could not press Exit at 144 DPI"
program_ended "xlsamples at 144 DPI" "the run at 144 DPI" 0
set_dpi 96 || fail "could not set the prefix's DPI back to 96"
restore_dpi=0
exit 0
