#!/usr/bin/env bash
# Runs the native tests directly, the 64-bit and the 32-bit Windows tests under Wine (each
# test once: a failure counts), the fuzzers briefly, checks the sources' format, then
# prints one summary line.
# Exits non-zero when anything failed.
set -u
cd "$(dirname "$0")/.."
status=0
passed=0
failed=0
for tree in build/native build/win64 build/win32; do
  echo "== tests in $tree"
  log=$(mktemp)
  ctest --test-dir "$tree" -j2 --output-on-failure --timeout 300 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] || status=1
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    bad=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  else
    echo "test: no test results from $tree" >&2
    status=1
  fi
  rm -f "$log"
done
echo "== fuzzers in build/fuzz: each over its corpus, then a bounded run"
log=$(mktemp)
bash scripts/fuzz-check.sh 2>&1 | tee "$log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
line=$(grep -E '^fuzz targets: [0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
if [ -n "$line" ]; then
  passed=$((passed + $(sed -E 's/.*: ([0-9]+) passed.*/\1/' <<<"$line")))
  failed=$((failed + $(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$line")))
else
  status=1
fi
rm -f "$log"
echo "== format"
bash scripts/check-format.sh || status=1
echo "all tests: $passed passed, $failed failed"
exit $status
