#!/usr/bin/env bash
# End-to-end export runs of the real xlsamples.exe under Wine, driven from outside with
# session_driver.exe as a user would click:
#   program_export_test.sh CASE BUILD_DIR SOURCE_DIR WINEPREFIX [--win32|--win64]
# CASE is one of
#   samples          buttons 1, 2, 3, each followed by "&Create Excel-Sheet": every
#                    workbook lands in the program directory (not the working one) as a
#                    compound file that opens with the expected sheet
#   cancel           "&Cancel" in the progress dialog of a big table: the closing box, a
#                    shorter but valid workbook; a second, uncancelled run has no box
#   read_only_dir    the program directory read-only after a good run: the error
#                    dialog naming access denied (5), exit code 1, the old workbook byte
#                    for byte, no temporary file
#   appending        another program appends to PRODUCT.DBF while the program starts
#                    three times: each start shows the main dialog and no error, and an
#                    export (the product matrix) counts the records appended up to its
#                    start
#   painted          on a virtual X display, the column browser repainted during a real
#                    export with its current row below the top: no row is left black
#   locked_workbook  the old workbook cannot be replaced: the same, and the log file
#                    (needs root for an immutable file; exits 77, skipped, otherwise:
#                    Wine replaces a write-protected file; shell_win_tests cover the
#                    case of a workbook held open instead)
# The program directory holds only the program; the tables are in a working directory
# of their own, so that a read-only program directory does not stop the table start-up.
# Root ignores file modes, so as root the directory or file is made immutable instead.
set -u
case_name=${1:?case}
build=${2:?build directory}
source=${3:?source directory}
prefix=${4:?wine prefix}
arch=${5:---win64}

driver="$build/tests/gui/session_driver.exe"
make_samples="$build/tools/make_samples.exe"
exe="$build/shell/xlsamples.exe"
main_title='Create EXCEl-Sheets with Morvex2 ( Update : 4 )'
big_records=40000
append_records=100000

base="$build/tests/shell/export-e2e-$case_name"
prog="$base/program"
work="$base/work"
source "$source/scripts/wine-program.sh"
locked=()

# Wine's null display driver unless a case shows the program on a virtual X display.
x11=()
# The tree's desktop keeper holds the prefix's desktop open between programs.
keeper=(--keeper="$build/tests/support/desktop_keeper.exe")
wine_run() { "$source/scripts/wine-run.sh" --prefix="$prefix" "${x11[@]}" "$arch" "${keeper[@]}" "$@"; }
drive() { wine_run "$driver" "$@" </dev/null 2>/dev/null; }
# The texts of a window's controls, one a line (Windows line ends made Unix ones).
window_texts() { drive texts "$1" | tr -d '\r'; }

make_read_only() {
  if [ "$(id -u)" = 0 ]; then chattr +i "$1"; else chmod a-w "$1"; fi || return 1
  locked+=("$1")
}
undo_read_only() {
  local path
  for path in "${locked[@]}"; do
    if [ "$(id -u)" = 0 ]; then chattr -i "$path"; else chmod u+w "$path"; fi
  done
  locked=()
}
cleanup() {
  stop_program
  undo_read_only
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  return 0
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL [$case_name]: $*" >&2
  exit 1
}

# A fresh program directory with the program, a working directory with the tables.
lay_out() {
  # A run that was killed outright may have left its directory read-only.
  if [ -d "$base" ]; then
    if [ "$(id -u)" = 0 ]; then chattr -R -i "$base" 2>/dev/null; else chmod -R u+w "$base"; fi
  fi
  rm -rf "$base"
  mkdir -p "$prog" "$work" || fail "cannot make $base"
  cp "$exe" "$prog/" || fail "no $exe"
  cp "$source"/data/PRODUCT.DBF "$source"/data/PRODUCT1.DBF "$source"/data/PRODUCT1.FPT "$work/" ||
    fail "no sample tables in $source/data"
}

start_program() {
  (cd "$work" && exec "$source/scripts/wine-run.sh" --prefix="$prefix" "${x11[@]}" "$arch" "${keeper[@]}" "$prog/xlsamples.exe" \
    </dev/null >"$base/xlsamples.out" 2>&1) &
  app=$!
  drive wait-window "$main_title" 60000 || fail "the main dialog did not appear"
}

# The exit code of the program, after it ended by itself.
wait_program() {
  local waited=0
  while kill -0 "$app" 2>/dev/null; do
    [ "$waited" -lt 600 ] || fail "the program did not end"
    sleep 0.1
    waited=$((waited + 1))
  done
  wait "$app"
  local rc=$?
  app=""
  return "$rc"
}

exit_program() {
  drive press "$main_title" 10 || fail "could not press Exit"
  wait_program
  local rc=$?
  [ "$rc" -eq 0 ] || fail "Exit ended the program with exit code $rc, not 0"
}

meter_title() { echo "Total : $1 EXCEL-Products will be created ..."; }

# Presses sample button $1 and then "&Create Excel-Sheet"; waits until $2 is written and
# the progress dialog (title for $3 records) has closed.
export_sample() {
  local button=$1 file=$2 records=$3 waited=0
  rm -f "$prog/$file"
  drive press "$main_title" "$button" || fail "could not press sample button $button"
  drive press "$main_title" 20 || fail "could not press Create Excel-Sheet"
  until [ -s "$prog/$file" ]; do
    [ "$waited" -lt 1200 ] || fail "no $file in the program directory after sample $button"
    sleep 0.1
    waited=$((waited + 1))
  done
  drive wait-gone "$(meter_title "$records")" 60000 ||
    fail "the progress dialog of sample $button did not close"
}

expect_compound_file() {
  local signature
  signature=$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')
  [ "$signature" = d0cf11e0a1b11ae1 ] || fail "$1 is not a compound file (starts with $signature)"
}

have_xlrd() { [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import xlrd' 2>/dev/null; }

# Prints, one a line: the sheet names, cell A1, the texts of row 3 and the number of rows.
sheet_facts() {
  /usr/bin/python3 - "$1" <<'PY'
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
print("sheets=" + ",".join(book.sheet_names()))
print("A1=" + str(sheet.cell_value(0, 0)))
print("row3=" + "|".join(str(v) for v in sheet.row_values(2)) if sheet.nrows > 2 else "row3=")
print("rows=%d" % sheet.nrows)
PY
}
fact() { sed -n "s/^$1=//p" <<<"$2"; }

# Checks that $1 opens as the workbook with title $2 and the header band $3 (| between).
expect_workbook() {
  local file=$1 title=$2 headers=$3 facts
  expect_compound_file "$file"
  have_xlrd || {
    echo "note: /usr/bin/python3 with xlrd is missing, $file is not opened"
    return 0
  }
  facts=$(sheet_facts "$file") || fail "$file does not open as a workbook"
  [ "$(fact sheets "$facts")" = Excel-Test ] || fail "$file: sheets $(fact sheets "$facts")"
  [ "$(fact A1 "$facts")" = "$title" ] || fail "$file: A1 is '$(fact A1 "$facts")', not '$title'"
  [ "$(fact row3 "$facts")" = "$headers" ] ||
    fail "$file: header band '$(fact row3 "$facts")', not '$headers'"
  # The document properties, read by a second, independent reader.
  if /usr/bin/python3 -c 'import olefile' 2>/dev/null; then
    local props
    props=$(/usr/bin/python3 -c 'import sys, olefile
m = olefile.OleFileIO(sys.argv[1]).get_metadata()
print((m.title or b"").decode("cp1252") + "|" + (m.author or b"").decode("cp1252") + "|" + str(m.create_time is not None))' "$file") ||
      fail "$file: its document properties do not read"
    [ "$props" = "$title|xlsamples|True" ] || fail "$file: document properties '$props'"
  fi
}

workbook_rows() { fact rows "$(sheet_facts "$1")"; }

no_temporary_files() {
  local left
  left=$(find "$prog" -maxdepth 1 \( -iname '~xl*' -o -iname '*.tmp' \) | head -n 5)
  [ -z "$left" ] || fail "temporary files left in the program directory: $left"
}

# The error dialog of a failed save names the operation and the file; Quit ends the
# program with exit code 1.
# $2, when given: the cause the description must name.
expect_save_error() {
  local file=$1 cause=${2:-} texts rc
  drive wait-window "Error-Message" 60000 || fail "no error dialog after the failed save"
  texts=$(window_texts "Error-Message")
  grep -q "SAVEAS" <<<"$texts" || fail "the error dialog does not name SAVEAS: $texts"
  grep -qF "$file" <<<"$texts" || fail "the error dialog does not name $file: $texts"
  [ -z "$cause" ] || grep -qF "$cause" <<<"$texts" || fail "the error dialog does not say $cause: $texts"
  drive press "Error-Message" 110 || fail "could not press Quit"
  wait_program
  rc=$?
  [ "$rc" -eq 1 ] || fail "Quit after the failed save ended the program with $rc, not 1"
}

case_samples() {
  lay_out
  start_program
  local button file title headers
  # button | workbook | title in A1 | header band in row 3
  while IFS='|' read -r button file title headers; do
    export_sample "$button" "$file" 320
    [ ! -e "$work/$file" ] || fail "$file was written into the working directory"
    expect_workbook "$prog/$file" "$title" "$headers"
    echo "ok: sample $button wrote $file ($(stat -c %s "$prog/$file") bytes)"
  done <<'TABLE'
1|Matrix.xls|Matrix-Sample|ID-NR|Customer|Product 1|Product 2|Product 3|Product 4|Product 5|Product 6|Product 7|Product 8|Product 9|Product 10
2|Invoice.xls|Invoice-Overview|ID-No|Customer|Invoice|Product|Value
3|Product.xls|Product-Overview|Product|Value|Customer
TABLE
  exit_program
  no_temporary_files
}

case_cancel() {
  lay_out
  rm -f "$work/PRODUCT.DBF"
  (cd "$work" && wine_run "$make_samples" --large "$big_records" PRODUCT.DBF </dev/null) ||
    fail "could not make a table of $big_records records"
  start_program
  local meter texts cancelled_rows full_rows
  meter=$(meter_title "$big_records")
  drive press "$main_title" 2 || fail "could not press Invoice-Overview"
  # Pressed where the run certainly stands: the driver presses with the program held,
  # lets it go on in steps until its bar has moved, posts the Cancel click and proves
  # from the bar that it was taken in time.
  drive press-and-hold "$main_title" 20 "$meter" 102 0 60000 >/dev/null ||
    fail "the run was not seen under way"
  drive press-frozen "$meter" 102 103 >/dev/null || fail "Cancel was not taken while the run was going"
  drive wait-window "ATTENTION" 60000 || fail "no box after the cancelled run"
  texts=$(window_texts "ATTENTION")
  grep -qxF "EXEL-Converting closed !" <<<"$texts" || fail "the box after Cancel says: $texts"
  drive answer-box "ATTENTION" 5000 || fail "could not answer the box"
  drive wait-gone "$meter" 10000 || fail "the progress dialog stayed open"
  expect_workbook "$prog/Invoice.xls" Invoice-Overview "ID-No|Customer|Invoice|Product|Value"
  if have_xlrd; then
    cancelled_rows=$(workbook_rows "$prog/Invoice.xls")
    # The header rows, and the groups before the press (none when it is taken in by the
    # message pass after the preparation, as here it mostly is), but not every record.
    [ "$cancelled_rows" -ge 3 ] || fail "the cancelled workbook has only $cancelled_rows rows"
    [ "$cancelled_rows" -lt $((big_records + 3)) ] ||
      fail "the cancelled workbook has all records ($cancelled_rows rows)"
  fi
  echo "ok: cancelled run saved Invoice.xls (${cancelled_rows:-?} rows)"

  # The next run is not cancelled: it writes every record and shows no box.
  export_sample 2 Invoice.xls "$big_records"
  ! drive wait-window "ATTENTION" 2000 || fail "a box appeared after an uncancelled run"
  if have_xlrd; then
    full_rows=$(workbook_rows "$prog/Invoice.xls")
    [ "$full_rows" -ge $((big_records + 3)) ] || fail "the full run wrote only $full_rows rows"
  fi
  echo "ok: full run saved Invoice.xls (${full_rows:-?} rows)"
  exit_program
  no_temporary_files
}

# The record count in a table's header.
header_count() { od -An -tu4 -j4 -N4 "$1" | tr -d ' '; }

case_appending() {
  lay_out
  rm -f "$work/PRODUCT.DBF"
  (cd "$work" && wine_run "$make_samples" --large "$append_records" PRODUCT.DBF </dev/null) ||
    fail "could not make a table of $append_records records"
  # The appender runs in the working directory and stops when this file appears there.
  local stop="$work/stop-appending" appender said="$base/appender.out" before after round
  (cd "$work" && exec "$source/scripts/wine-run.sh" --prefix="$prefix" "$arch" "${keeper[@]}" "$make_samples" \
    --append 5 stop-appending PRODUCT.DBF </dev/null >"$said" 2>&1) &
  appender=$!
  local waited=0
  until [ "$(header_count "$work/PRODUCT.DBF")" -gt "$append_records" ]; do
    [ "$waited" -lt 600 ] || fail "the appender did not start: $(cat "$said")"
    sleep 0.1
    waited=$((waited + 1))
  done
  for round in 1 2 3; do
    before=$(header_count "$work/PRODUCT.DBF")
    start_program
    after=$(header_count "$work/PRODUCT.DBF")
    # Records were appended while the program opened the tables and rebuilt the tags.
    [ "$after" -gt "$before" ] || fail "start $round: nothing was appended meanwhile ($before)"
    ! drive wait-window "Error-Message" 500 || fail "start $round: an error dialog appeared"
    # The product matrix: a row per customer, so the big table fits a sheet.
    drive press "$main_title" 1 || fail "start $round: could not press Product-Matrix"
    [ "$round" -lt 3 ] && exit_program
  done
  : >"$stop"
  wait "$appender" || fail "the appender failed: $(cat "$said")"
  grep -q "^appended [1-9]" "$said" || fail "the appender says: $(cat "$said")"
  # The program started while the table grew; the export's start is a point where the
  # count is read again: its progress dialog counts every record now in the table.
  local total
  total=$(header_count "$work/PRODUCT.DBF")
  [ "$total" -gt "$append_records" ] || fail "the table did not grow ($total)"
  # The run is held once its dialog shows (a short run may be over before a driver
  # that merely polls for the dialog has started).
  local meter
  meter=$(meter_title "$total")
  drive press-and-hold "$main_title" 20 "$meter" 102 0 120000 >/dev/null ||
    fail "no progress dialog counting $total"
  drive resume "$meter" || fail "could not let the run go on"
  drive wait-gone "$meter" 120000 || fail "the progress dialog did not close"
  [ -s "$prog/Matrix.xls" ] || fail "no Matrix.xls"
  ! drive wait-window "Error-Message" 500 || fail "an error dialog appeared after the export"
  exit_program
  echo "ok: three starts while $(sed 's/appended //' "$said") records were appended; the export counted $total"
}

# The rows of a screenshot's rectangle (x y width height) in which more than half the
# pixels are pure black, as "first-last" runs of at least three rows.
black_rows() {
  local shot=$1 x=$2 y=$3 w=$4 h=$5
  convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -depth 8 rgb:- | /usr/bin/python3 -c '
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
data = sys.stdin.buffer.read()
runs, start = [], None
for row in range(h + 1):
    black = False
    if row < h:
        line = data[row * w * 3:(row + 1) * w * 3]
        black = sum(1 for i in range(0, len(line), 3) if line[i:i + 3] == b"\0\0\0") * 2 > w
    if black and start is None:
        start = row
    if not black and start is not None:
        if row - start >= 3:
            runs.append("%d-%d" % (start, row - 1))
        start = None
print(" ".join(runs))
' "$w" "$h"
}

case_painted() {
  command -v Xvfb >/dev/null && command -v convert >/dev/null && command -v import >/dev/null ||
    fail "Xvfb and ImageMagick are needed (scripts/setup.sh installs them)"
  source "$source/scripts/virtual-display.sh"
  start_virtual_display 290 389 painted || fail "no virtual display"
  export DISPLAY=$display
  # A prefix of its own, set up for Wine's X11 driver.
  prefix="$prefix-x11"
  x11=(--x11)
  lay_out
  rm -f "$work/PRODUCT.DBF"
  (cd "$work" && wine_run "$make_samples" --large "$big_records" PRODUCT.DBF </dev/null) ||
    fail "could not make a table of $big_records records"
  start_program
  local meter geometry shot="$base/column-browser-during-export.png" runs
  meter=$(meter_title "$big_records")
  drive press "$main_title" 2 || fail "could not press Invoice-Overview"
  # The fourth data row of the column browser (control 110) becomes the current one.
  geometry=$(drive rect "$main_title" 110 | tr -d '\r') || fail "no column browser"
  read -r gx gy gw gh <<<"$geometry"
  drive click "$main_title" 110 120 90 || fail "could not click a row of the column browser"
  drive press-and-hold "$main_title" 20 "$meter" 102 5 60000 >/dev/null ||
    fail "the run was not seen under way"
  drive repaint-held "$main_title" 110 "$meter" 102 >/dev/null ||
    fail "the column browser was not repainted during the run"
  import -window root "$shot" || fail "no screenshot"
  drive resume "$meter" || fail "could not let the run go on"
  drive wait-gone "$meter" 120000 || fail "the progress dialog did not close"
  runs=$(black_rows "$shot" "$gx" "$gy" "$gw" "$gh")
  [ -z "$runs" ] || fail "black rows in the column browser during the export: $runs (see $shot)"
  exit_program
  echo "ok: the column browser (${gw}x${gh} at $gx,$gy) was painted whole during the export"
  cp "$shot" "$build/tests/shell/" 2>/dev/null
}

# $1: what is made read-only, the program directory or the old workbook; $2: the cause
# the error must name.
failed_save_keeps_old_workbook() {
  local target=$1 cause=${2:-}
  lay_out
  start_program
  export_sample 1 Matrix.xls 320
  cp "$prog/Matrix.xls" "$base/Matrix.before" || fail "cannot copy the first workbook"
  make_read_only "$target" || fail "cannot make $target read-only"
  drive press "$main_title" 20 || fail "could not press Create Excel-Sheet again"
  expect_save_error Matrix.xls "$cause"
  undo_read_only
  cmp -s "$base/Matrix.before" "$prog/Matrix.xls" || fail "the old workbook was changed"
  no_temporary_files
}

case_read_only_dir() {
  # The temporary file cannot be created there: access denied, not a missing file.
  failed_save_keeps_old_workbook "$prog" "(5)"
  echo "ok: read-only program directory reported as access denied, old workbook intact, no temporary file"
}

case_locked_workbook() {
  if [ "$(id -u)" != 0 ]; then
    echo "skipped: only root can make the workbook immutable"
    exit 77
  fi
  failed_save_keeps_old_workbook "$prog/Matrix.xls"
  [ -f "$prog/ERROR_1.log" ] || fail "no ERROR_1.log in the program directory"
  grep -q "SAVEAS" "$prog/ERROR_1.log" || fail "ERROR_1.log does not name SAVEAS"
  echo "ok: unreplaceable workbook intact, no temporary file, ERROR_1.log written"
}

for tool in "$driver" "$make_samples" "$exe"; do
  [ -f "$tool" ] || fail "$tool is missing (build the win64 tree)"
done
case "$case_name" in
  samples | cancel | appending | painted | read_only_dir | locked_workbook) "case_$case_name" ;;
  *) fail "unknown case" ;;
esac
rm -rf "$base"
echo "passed: $case_name"
