#!/usr/bin/env bash
# The real program's start-up under Wine on big tables: for each size, a start without
# an index (first start) and one with the index the first left (later start). Prints the
# seconds from launching xlsamples.exe until its main dialog is visible (measured here,
# so Wine's own start of the program is included) and the program's peak resident
# memory (VmHWM of its process, Wine's own included). A benchmark, not a test: it
# asserts nothing about the figures.
#   start_program.sh [RECORDS...]        1000000 5000000 by default
# Each size gets XB_START_ROUNDS rounds (3 by default) of a first and a later start, and
# the medians.
# XB_BUILD_DIR chooses the build (build/win64 by default), XB_EXE another program to
# start with its driver and tables; XB_ARCH=--win32 runs a
# 32-bit build under 32-bit Wine. XB_TABLES_DIR may hold ready tables named P<N>.DBF.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${XB_BUILD_DIR:-$root/build/win64}
build=$(cd "$build" 2>/dev/null && pwd) || { echo "start_program: no build $build" >&2; exit 2; }
arch=${XB_ARCH:---win64}
prefix=$build/bench-wineprefix${arch#--}
driver=$build/tests/gui/session_driver.exe
keeper=--keeper=$build/tests/support/desktop_keeper.exe
make_samples=$build/tools/make_samples.exe
exe=${XB_EXE:-$build/shell/xlsamples.exe}
title='Create EXCEl-Sheets with Morvex2 ( Update : 4 )'
rounds=${XB_START_ROUNDS:-3}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000 5000000)
for f in "$driver" "$make_samples" "$exe"; do
  [ -f "$f" ] || { echo "start_program: $f is missing (build the tree)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/xlsamples-start.XXXXXX)
source "$root/scripts/wine-program.sh"
cleanup() {
  stop_program
  rm -rf "$work"
}
trap cleanup EXIT
wine_run() { "$root/scripts/wine-run.sh" --prefix="$prefix" "$arch" "$keeper" "$@"; }
drive() { wine_run "$driver" "$@" </dev/null >/dev/null 2>&1; }
now() { date +%s.%N; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : "?" }'; }

# One start in $1: prints "<seconds> <peak MB>", leaves the program ended.
start_once() {
  local dir=$1 start pid hwm seconds
  start=$(now)
  (cd "$dir" && exec "$root/scripts/wine-run.sh" --prefix="$prefix" "$arch" "$keeper" ./xlsamples.exe \
    </dev/null >"$dir/xlsamples.out" 2>&1) &
  app=$!
  drive wait-window "$title" 600000 || { echo "start_program: no main dialog" >&2; return 1; }
  seconds=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }')
  pid=$(pgrep -P "$app" | head -1)
  hwm=$(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status" 2>/dev/null)
  drive press "$title" 10
  drive wait-gone "$title" 60000
  stop_program
  echo "$seconds ${hwm:-?}"
}

status=0
echo "== start-up of $exe ($arch)"
for n in "${sizes[@]}"; do
  dir=$work/p$n
  mkdir -p "$dir"
  cp "$exe" "$dir/xlsamples.exe"
  # The shipped tables first (PRODUCT1 is the second table), then the big PRODUCT.
  (cd "$dir" && wine_run "$make_samples" . </dev/null >/dev/null 2>&1 && rm -f PRODUCT.cdx) ||
    { echo "start_program: could not make the sample tables" >&2; exit 1; }
  # The floor: a later start on the shipped tables.
  floor=""
  if start_once "$dir" >/dev/null && result=$(start_once "$dir"); then
    set -- $result
    floor=$1
    printf '  shipped tables, later start: %6s s to the main dialog, peak %s MB (the floor)\n' "$1" "$2"
  fi
  if [ -n "${XB_TABLES_DIR:-}" ] && [ -f "$XB_TABLES_DIR/P$n.DBF" ]; then
    cp "$XB_TABLES_DIR/P$n.DBF" "$dir/PRODUCT.DBF"
  else
    (cd "$dir" && wine_run "$make_samples" --bench "$n" PRODUCT.DBF </dev/null >/dev/null 2>&1) ||
      { echo "start_program: could not make the table of $n records" >&2; exit 1; }
  fi
  firsts=() laters=()
  for round in $(seq "$rounds"); do
    rm -f "$dir/PRODUCT.cdx"
    for kind in first later; do
      if result=$(start_once "$dir"); then
        set -- $result
        beyond=""
        [ -n "$floor" ] && beyond=$(awk -v a="$1" -v b="$floor" 'BEGIN { printf ", %.2f s beyond the floor", a - b }')
        printf '  %9d records, %-5s start: %6s s to the main dialog%s, peak %s MB\n' "$n" "$kind" "$1" "$beyond" "$2"
        if [ "$kind" = first ]; then firsts+=("$1"); else laters+=("$1"); fi
      else
        status=1
      fi
    done
  done
  printf '  %9d records, median of %d: first start %s s, later start %s s\n' "$n" "$rounds" \
    "$(median "${firsts[@]}")" "$(median "${laters[@]}")"
  rm -rf "$dir"
done
exit $status
