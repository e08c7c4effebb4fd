#!/usr/bin/env bash
# The whole test run: installs what is missing, then builds every
# configuration and runs every suite (tests/suites/*.sh, in name order).
# Each suite gets the project root as its working folder and builds under
# build/<configuration>. Exit status 0 only when every suite passed.
#   tests/run.sh            every suite
#   tests/run.sh NAME...    only the suites whose file names contain NAME
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tests/install_deps.sh || { echo "installing the dependencies failed"; exit 1; }
failed=()
for suite in tests/suites/*.sh; do
  name=$(basename "$suite" .sh)
  if [ $# -gt 0 ]; then
    keep=0
    for want in "$@"; do [[ $name == *"$want"* ]] && keep=1; done
    [ $keep -eq 1 ] || continue
  fi
  echo "=== $name"
  start=$(date +%s)
  if bash "$suite"; then
    echo "=== $name: passed ($(( $(date +%s) - start )) s)"
  else
    echo "=== $name: FAILED"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "failed suites: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
