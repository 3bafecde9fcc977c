#!/usr/bin/env bash
# The fuzzers' share of `make test`. Each target of build/fuzz (FUZZ_BUILD names another
# tree) first runs every input of its committed corpus in tests/fuzz/corpus/<name>, the
# regression inputs included, then fuzzes from that corpus with a fixed seed for a fixed
# number of inputs, so that a run tries the same inputs on any machine. The counts below
# took 17 to 23 s each on the shared 2-core development machine (load average about 6);
# FUZZ_CHECK_RUNS sets one count for all. New inputs go to a scratch directory; a
# finding is kept under <build>/artifacts. Prints one line per target and a last line
# "fuzz targets: P passed, F failed"; exits non-zero on a failure. `make fuzz`
# (scripts/fuzz.sh) is the long run.
set -u
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD:-build/fuzz}
declare -A runs=([dbf]=16000 [fpt]=300000 [cdx]=200000 [workbook]=4500)
passed=0
failed=0
for target in dbf fpt cdx workbook; do
  bin=$build/tests/fuzz/fuzz_$target
  corpus=tests/fuzz/corpus/$target
  log=$build/fuzz-check_$target.log
  if [ ! -x "$bin" ]; then
    echo "fuzz_$target: FAILED ($bin is missing; make test builds it)"
    failed=$((failed + 1))
    continue
  fi
  mkdir -p "$build/artifacts"
  scratch=$(mktemp -d "$build/fuzz-check.XXXXXX")
  # Files a target writes (the workbook fuzzer's saves) stay in the tree, also after a crash.
  files=$(mktemp -d "$build/fuzz-files.XXXXXX")
  TMPDIR=$(cd "$files" && pwd)
  export TMPDIR
  options=(-rss_limit_mb=2048 -timeout=20 -artifact_prefix="$build/artifacts/$target-")
  # Every committed input once, each one named in the log.
  "$bin" "${options[@]}" "$corpus"/* >"$log" 2>&1
  rc=$?
  if [ $rc -eq 0 ]; then
    "$bin" "${options[@]}" -seed=1 -runs="${FUZZ_CHECK_RUNS:-${runs[$target]}}" -max_len=65536 -print_final_stats=1 \
      "$scratch" "$corpus" >>"$log" 2>&1
    rc=$?
  fi
  rm -rf "$scratch" "$files"
  inputs=$(ls "$corpus" | wc -l)
  done_line=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -n 1)
  if [ $rc -eq 0 ]; then
    echo "fuzz_$target: passed ($inputs corpus inputs; ${done_line:-no bounded run})"
    passed=$((passed + 1))
  else
    echo "fuzz_$target: FAILED (exit $rc); the report:"
    grep -E "^(==[0-9]+==ERROR|SUMMARY|Running:|.*runtime error:|artifact_prefix|Test unit written)" "$log"
    echo "full log: $log"
    failed=$((failed + 1))
  fi
done
echo "fuzz targets: $passed passed, $failed failed"
[ $failed -eq 0 ]
