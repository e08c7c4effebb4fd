#!/usr/bin/env bash
# Every C and C++ file of the tree as .clang-format has it. Lists the files
# that differ and exits 1; with --fix, formats them in place instead.
# clang-format's output differs between major versions: the check uses 14,
# the version Debian 12 ships, when it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=$(command -v clang-format-14 || command -v clang-format) ||
  { echo "clang-format is not installed"; exit 1; }
mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  "$formatter" -i "${files[@]}"
  exit 0
fi
unformatted=()
for f in "${files[@]}"; do
  "$formatter" --dry-run -Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if [ ${#unformatted[@]} -ne 0 ]; then
  echo "not formatted (bash tests/check_format.sh --fix):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
echo "${#files[@]} files formatted as .clang-format has them"
