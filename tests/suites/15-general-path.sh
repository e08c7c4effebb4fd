#!/usr/bin/env bash
# The general path alone: the filter built with -DXBM_FAST_PATHS=OFF
# (xbm/read/fast_paths.h), so that every row is read by the general rules
# and every line found from the position. Its unit and API suites are the
# tables the fast paths pass, so both builds give the same rows, positions,
# results and kernel calls; then a bounded run of the load fuzzer, whose
# model check holds the general path against the rules written once more,
# and of the text fuzzer (the byte-at-a-time line scan against its model).
set -euo pipefail
. tests/build_lib.sh
mkdir -p build
name=general-path-x86_64
build=build/$name
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXBM_WERROR=ON \
  -DXBM_FAST_PATHS=OFF >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
grep -q '^XBM_FAST_PATHS:BOOL=OFF$' "$build/CMakeCache.txt" ||
  { echo "the build is not configured without the fast paths"; exit 1; }
cmake --build "$build" -j "$jobs" --target unit_tests api_tests \
  >"$build.build.log" 2>&1 || { tail -n 60 "$build.build.log"; exit 1; }
(cd "$build" && ctest -R '^(unit_tests|api_tests)$' --output-on-failure -j "$jobs")

seconds=${XBM_FUZZ_SECONDS:-30}
fuzz=build/fuzz-general-path
cmake -S fuzz -B "$fuzz" -DCMAKE_CXX_COMPILER=clang++ -DXBM_FAST_PATHS=OFF \
  >"$fuzz.configure.log" 2>&1 || { cat "$fuzz.configure.log"; exit 1; }
cmake --build "$fuzz" -j 2 --target fuzz_load fuzz_text >"$fuzz.build.log" 2>&1 ||
  { tail -n 60 "$fuzz.build.log"; exit 1; }
. tests/fuzz_lib.sh
run_fuzzers "$fuzz" "$seconds" " (general path)" load text
