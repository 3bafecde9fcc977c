#!/usr/bin/env bash
# The export as a user runs it: the real xlsamples.exe under Wine on a private X display
# (Xvfb, Wine's X11 driver), each sample on a generated table, against python3-xlwt
# doing the same work (bench/xlwt_peer.py: the table read in the sample's order, the same
# cells with the same formats, saved) in the same loop, in turns A B A B.
#   real_program.sh [ROUNDS]            3 rounds by default; XB_BENCH_KEYS=1 presses with
#                                       Alt+C typed into the main window instead of a click;
#                                       XB_BENCH_SAMPLES="2 3 1" chooses the samples
# Ours: from the press of "&Create Excel-Sheet" until the progress dialog has closed (the
# workbook is saved before it closes). The peer: from its start of reading the table
# until its file is saved (the interpreter's start and import are not counted).
# Prints every round's two times and their ratio, the median ratio per sample, and the
# program's peak resident memory (VmHWM of its process, which includes Wine's own).
set -u
rounds=${1:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${XB_BUILD_DIR:-$root/build/win64}
prefix=$build/bench-wineprefix
driver=$build/tests/gui/session_driver.exe
make_samples=$build/tools/make_samples.exe
exe=$build/shell/xlsamples.exe
title='Create EXCEl-Sheets with Morvex2 ( Update : 4 )'
keys=${XB_BENCH_KEYS:+keys}
for f in "$driver" "$make_samples" "$exe"; do
  [ -f "$f" ] || { echo "real_program: $f is missing (build the win64 tree)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/xlsamples-bench.XXXXXX)
source "$root/scripts/virtual-display.sh"
cleanup() {
  stop_program_and_display
  rm -rf "$work"
}
trap cleanup EXIT
start_virtual_display 190 289 real_program || exit 2
export DISPLAY=$display
wine_run() { "$root/scripts/wine-run.sh" --prefix="$prefix" --x11 "$@"; }
drive() { wine_run "$driver" "$@" </dev/null 2>/dev/null; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Tables: one of 65,000 records for the overviews, one of 1,000,000 for the matrix.
tables=$work/tables
mkdir -p "$tables"
(cd "$tables" && wine_run "$make_samples" --bench 65000 P65000.DBF </dev/null >/dev/null 2>&1 &&
  wine_run "$make_samples" --bench 1000000 P1000000.DBF </dev/null >/dev/null 2>&1) ||
  { echo "real_program: could not make the tables" >&2; exit 1; }
# The second table is the shipped one.
(cd "$tables" && wine_run "$make_samples" . </dev/null >/dev/null 2>&1) ||
  { echo "real_program: could not make the sample tables" >&2; exit 1; }

status=0
summary=()
run_sample() {
  local sample=$1 file=$2 records=$3 goal=$4
  local dir=$work/sample$sample meter="Total : $records EXCEL-Products will be created ..."
  mkdir -p "$dir"
  cp "$exe" "$tables/PRODUCT1.DBF" "$tables/PRODUCT1.FPT" "$dir/"
  cp "$tables/P$records.DBF" "$dir/PRODUCT.DBF"
  (cd "$dir" && exec "$root/scripts/wine-run.sh" --prefix="$prefix" --x11 ./xlsamples.exe \
    </dev/null >"$dir/xlsamples.out" 2>&1) &
  app=$!
  drive wait-window "$title" 300000 || { echo "real_program: no main dialog" >&2; return 1; }
  drive press "$title" "$sample" || { echo "real_program: no sample button" >&2; return 1; }
  sleep 1
  echo "== sample $sample ($file), $records records, $rounds rounds${keys:+, pressed with Alt+C}"
  local ratios=() ours_all=() peer_all=()
  for round in $(seq "$rounds"); do
    rm -f "$dir/$file"
    local ours
    ours=$(drive time-export "$title" "$meter" 300000 $keys | tr -d '\r') ||
      { echo "real_program: the export of sample $sample did not finish" >&2; return 1; }
    if [ ! -s "$dir/$file" ]; then
      echo "real_program: no $file written after $ours s; in $dir: $(ls "$dir" | tr '\n' ' ')" >&2
      return 1
    fi
    local phases peer
    phases=$(/usr/bin/python3 "$root/bench/xlwt_peer.py" "$sample" "$dir/PRODUCT.DBF" \
      "$work/peer.xls") || { echo "real_program: the xlwt peer failed" >&2; return 1; }
    peer=$(echo "$phases" | awk '/^seconds/ { print $2 + $3 }')
    local ratio
    ratio=$(awk -v a="$ours" -v b="$peer" 'BEGIN { printf "%.3f", a / b }')
    printf '  round %d: xlsamples %.3f s, xlwt %.3f s, ratio %s\n' "$round" "$ours" "$peer" "$ratio"
    ratios+=("$ratio")
    ours_all+=("$ours")
    peer_all+=("$peer")
  done
  local pid hwm
  pid=$(pgrep -P "$app" | head -1)
  hwm=$(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status" 2>/dev/null)
  local median_ratio
  median_ratio=$(printf '%s\n' "${ratios[@]}" | median)
  printf '  median: xlsamples %.3f s, xlwt %.3f s; median ratio %s (goal at most %s)\n' \
    "$(printf '%s\n' "${ours_all[@]}" | median)" "$(printf '%s\n' "${peer_all[@]}" | median)" \
    "$median_ratio" "$goal"
  echo "  program peak resident memory: ${hwm:-?} MB"
  summary+=("sample $sample: median ratio $median_ratio (goal <= $goal), peak ${hwm:-?} MB")
  drive press "$title" 10
  drive wait-gone "$title" 30000
  wait "$app"
  app=""
}

only=${XB_BENCH_SAMPLES:-2 3 1}
for s in $only; do
  case $s in
    1) run_sample 1 Matrix.xls 1000000 0.5 || status=1 ;;
    2) run_sample 2 Invoice.xls 65000 0.3 || status=1 ;;
    3) run_sample 3 Product.xls 65000 0.3 || status=1 ;;
  esac
done
echo "== real program under Wine against python3-xlwt with formats"
printf '  %s\n' "${summary[@]}"
exit $status
