#!/usr/bin/env bash
# Lays out a program directory under build/run/ (the program and the sample tables) and
# starts the program there under Wine: on the user's display when there is one, else on
# a private virtual display, where a scripted session runs (scripts/session.sh).
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
run="$root/build/run"
mkdir -p "$run"
cp build/win64/shell/xlsamples.exe "$run/"
for f in data/*.DBF data/*.FPT data/*.dbf data/*.fpt; do
  [ -f "$f" ] && cp "$f" "$run/"
done
prefix="$root/build/run-wineprefix"
cd "$run"
if [ -n "${DISPLAY:-}" ]; then
  "$root/scripts/wine-run.sh" --prefix="$prefix" --x11 ./xlsamples.exe
  rc=$?
  echo "xlsamples ended with exit code $rc"
  exit $rc
fi
# No display: the scripted session on a private virtual display.
exec "$root/scripts/session.sh" "$run" "$prefix"
