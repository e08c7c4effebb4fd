#!/usr/bin/env bash
# The launcher's up-to-date check (host/tool/launcher_check.cpp), which runs
# before main: in a checkout whose .xbm-build/sources lists the sources,
# the program runs when none is newer than .xbm-build/bin/xbm, and goes
# back to bin/xbm (here a script saying "rebuild") when one is, or when the
# list cannot be trusted.
# Usage: launcher_check.sh PROBE
set -uo pipefail
probe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/.xbm-build/bin" "$work/src"
printf '#!/bin/sh\necho rebuild\n' >"$work/bin/xbm"
chmod +x "$work/bin/xbm"
: >"$work/.xbm-build/bin/xbm"
touch -d @1700000000.500000000 "$work/.xbm-build/bin/xbm"

passed=0 failed=0
# case NAME SOURCE_TIME LIST(printf format) EXPECTED
case_() {
  local name=$1 when=$2 list=$3 want=$4
  : >"$work/src/a.cpp"
  touch -d "@$when" "$work/src/a.cpp"
  # shellcheck disable=SC2059 # the list's format is the case's
  printf "$list" >"$work/.xbm-build/sources"
  local got
  got=$(XBM_LAUNCHER_ROOT=$work "$probe")
  if [ "$got" = "$want" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name: $got, not $want"
  fi
}
case_ "an older source" 1699999999.000000000 'src/a.cpp\n' ran
case_ "a source of the same time, to the nanosecond" 1700000000.500000000 'src/a.cpp\n' ran
case_ "a source newer by a nanosecond" 1700000000.500000001 'src/a.cpp\n' rebuild
case_ "a source newer by a second, older in nanoseconds" 1700000001.000000000 'src/a.cpp\n' rebuild
case_ "a list without its last line end" 1699999999.000000000 'src/a.cpp' rebuild
case_ "an empty list" 1699999999.000000000 '' rebuild
case_ "a listed source that is missing" 1699999999.000000000 'src/a.cpp\nsrc/gone.cpp\n' rebuild
case_ "two sources, the second newer" 1699999999.000000000 'src/a.cpp\nbin/xbm\n' rebuild
# Without the checkout named, nothing is checked.
[ "$("$probe")" = ran ] && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAILED: run without XBM_LAUNCHER_ROOT"; }
echo "launcher check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
