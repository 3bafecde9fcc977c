#!/usr/bin/env bash
# The real program on one big PRODUCT.DBF, as a user meets it, on a private virtual X
# display: a start without an index (every tag built), then in the column browser End
# (to the last record) and a click on the "Customer" header (another order), then a
# second start with the index present. Prints the seconds to the main dialog and the
# program's peak resident memory after each step, whether an error dialog showed, and
# leaves screenshots in the table's directory. A benchmark run, not a test.
#   big_table_session.sh DIR      DIR holds PRODUCT.DBF and PRODUCT1.DBF/.FPT
# XB_BUILD_DIR chooses the build (build/win64 by default), XB_ARCH=--win32 the 32-bit
# program under 32-bit Wine, XB_EXE another program with that build's driver.
set -u
dir=$(cd "${1:?directory of the tables}" && pwd) || exit 2
root=$(cd "$(dirname "$0")/.." && pwd)
build=${XB_BUILD_DIR:-$root/build/win64}
build=$(cd "$build" 2>/dev/null && pwd) || { echo "big_table: no build $build" >&2; exit 2; }
arch=${XB_ARCH:---win64}
prefix=$build/bench-wineprefix${arch#--}
driver=$build/tests/gui/session_driver.exe
exe=${XB_EXE:-$build/shell/xlsamples.exe}
title='Create EXCEl-Sheets with Morvex2 ( Update : 4 )'
for f in "$driver" "$exe"; do
  [ -f "$f" ] || { echo "big_table: $f is missing" >&2; exit 2; }
done
cp "$exe" "$dir/xlsamples.exe"

source "$root/scripts/virtual-display.sh"
trap stop_program_and_display EXIT
start_virtual_display 290 389 big_table || exit 2
export DISPLAY=$display
wine_run() { "$root/scripts/wine-run.sh" --prefix="$prefix" --x11 "$arch" "$@"; }
drive() { wine_run "$driver" "$@" </dev/null 2>/dev/null; }
now() { date +%s.%N; }
peak() { awk '/^VmHWM/ { printf "%.1f MB", $2 / 1024 }' "/proc/$(pgrep -P "$app" | head -1)/status"; }
shot() { import -window root "$dir/$1.png" 2>/dev/null; }
# A window other than the main dialog (an error dialog, a message box) is a failure.
other_windows() {
  xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null |
    grep -v -x -e "$title" -e 'Default IME' -e '' | head -3
}

status=0
for start in first later; do
  [ "$start" = first ] && rm -f "$dir/PRODUCT.cdx"
  t0=$(now)
  (cd "$dir" && exec "$root/scripts/wine-run.sh" --prefix="$prefix" --x11 "$arch" ./xlsamples.exe \
    </dev/null >"$dir/xlsamples-$start.out" 2>&1) &
  app=$!
  if ! drive wait-window "$title" 1800000; then
    echo "big_table: $start start: no main dialog; windows: $(other_windows)" >&2
    shot "$start-failed"
    exit 1
  fi
  printf '%s start: %.1f s to the main dialog, peak %s\n' "$start" \
    "$(awk -v a="$t0" -v b="$(now)" 'BEGIN { print b - a }')" "$(peak)"
  shot "$start-1-main"
  if [ "$start" = first ]; then
    # End in the column browser (control 110): focus it with a click on a row, then End.
    read -r left top width height < <(drive rect "$title" 110 | tr -d '\r')
    xdotool mousemove $((left + width / 2)) $((top + 40)) click 1
    sleep 1
    t1=$(now)
    xdotool key End
    sleep 3
    printf 'End: peak %s (%.1f s incl. a 3 s pause)\n' "$(peak)" \
      "$(awk -v a="$t1" -v b="$(now)" 'BEGIN { print b - a }')"
    shot "$start-2-end"
    drive click "$title" 110 120 6 || { echo "big_table: no header click" >&2; status=1; }
    sleep 3
    echo "Customer header: peak $(peak)"
    shot "$start-3-header"
  fi
  others=$(other_windows)
  [ -n "$others" ] && { echo "big_table: other windows: $others" >&2; status=1; }
  drive press "$title" 10
  drive wait-gone "$title" 120000 || status=1
  wait "$app"
  echo "$start start: exit code $?"
  app=""
done
exit $status
