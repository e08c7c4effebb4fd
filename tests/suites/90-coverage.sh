#!/usr/bin/env bash
# Line and branch coverage of the filter (filter/, kernel/, xbm/) by the unit
# and API suites, fault injection among them: an x86-64 debug build with gcov
# instrumentation, the two test programs run one after the other, and
# gcovr's figures printed per file and in total. The figures are reported,
# not gated: a branch no test takes is either worth a test or worth a
# comment at the branch saying why no input reaches it.
set -euo pipefail
. tests/build_lib.sh
mkdir -p build
name=coverage-x86_64
build=build/$name
flags="--coverage -O0"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DXBM_WERROR=ON \
  "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_C_FLAGS=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=--coverage" \
  "-DCMAKE_SHARED_LINKER_FLAGS=--coverage" >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$jobs" --target unit_tests api_tests \
  >"$build.build.log" 2>&1 || { tail -n 60 "$build.build.log"; exit 1; }
# Counts from earlier runs would add to this one's.
find "$build" -name '*.gcda' -delete
(cd "$build" && ctest -R '^(unit_tests|api_tests)$' --output-on-failure -j 1)
# Branches only where the source has code of its own: not the ones the
# compiler adds for exceptions, which the filter does not use.
# (CMake's compiler checks leave instrumented objects of their own.) The
# counts are looked for in this build alone: other builds under build/ hold
# counts of their own, and Wine's prefix a link to the root of the disk.
report=(gcovr --root . --object-directory "$build" --filter 'filter/'
  --filter 'kernel/' --filter 'xbm/' --exclude-unreachable-branches
  --exclude-throw-branches --exclude-directories "$build/CMakeFiles/[0-9]"
  "$build")
echo "--- branches by file (missing: lines with a branch not taken)"
"${report[@]}" --branches
echo "--- lines by file"
"${report[@]}" --print-summary
