#!/usr/bin/env bash
# Fails, naming each file, when a tracked C++ file differs from the repository's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
report=$(git ls-files -z -- '*.cpp' '*.h' |
  xargs -0 -n 32 -P "$(nproc)" clang-format --dry-run -Werror 2>&1 >/dev/null) && exit 0
files=$(printf '%s\n' "$report" |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$files" ]; then
  printf 'not formatted (clang-format -i FILE): %s\n' $files
else
  printf '%s\n' "$report"
fi
exit 1
