#!/usr/bin/env bash
# Runs every benchmark: first the real program under Wine against python3-xlwt
# (bench/real_program.sh, the figure a user feels) and its start-up on big tables
# (bench/start_program.sh), then the native ones of build/bench
# (bench_*: the engine alone in process and the table engine, each labelled as such),
# then the Windows ones of build/win64 (bench_*.exe) under Wine. Each prints its own
# figures and its ratio against the peer it measures in the same run.
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
status=0
echo "== bench/real_program.sh (xlsamples.exe under Wine on a virtual X display)"
bash "$root/bench/real_program.sh" "${XB_BENCH_ROUNDS:-3}" || status=1
echo "== bench/start_program.sh (xlsamples.exe under Wine: start-up time and peak memory)"
bash "$root/bench/start_program.sh" || status=1
for b in $(find build/bench -type f -name 'bench_*' -perm -u+x 2>/dev/null | sort); do
  echo "== $b"
  "$b" || status=1
done
if [ -d build/win64 ]; then
  for b in $(find build/win64 -type f -name 'bench_*.exe' 2>/dev/null | sort); do
    echo "== $b (under Wine)"
    "$root/scripts/wine-run.sh" --prefix="$root/build/win64/wineprefix" "$b" || status=1
  done
fi
exit $status
