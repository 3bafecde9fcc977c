#!/usr/bin/env bash
# Fails when a tracked C++ source differs from what .clang-format makes of it; lists the
# files. `make format` rewrites them.
set -u
cd "$(dirname "$0")/.."
bad=$(git ls-files '*.cc' '*.h' | xargs clang-format --dry-run 2>&1 | grep -E '^[^ ].*: warning:' |
  cut -d: -f1 | sort -u)
if [ -n "$bad" ]; then
  echo "format: these files differ from .clang-format (run make format):"
  sed 's/^/  /' <<<"$bad"
  exit 1
fi
echo "format: every tracked source is formatted"
