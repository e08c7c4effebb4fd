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
failed=0
for t in load text; do
  work=$fuzz/short/$t
  rm -rf "$work"
  mkdir -p "$work"
  cp fuzz/corpus/$t/* "$work"/
  if "$fuzz/fuzz_$t" -malloc_limit_mb=512 -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$fuzz/short/$t-" \
    "$work" >"$work.log" 2>&1; then
    echo "fuzz_$t (general path): $(grep -o 'stat::number_of_executed_units: [0-9]*' "$work.log" |
      grep -o '[0-9]*$') executions in $seconds s, no finding"
  else
    echo "fuzz_$t (general path): FAILED"
    grep -A 30 -E '==ERROR|runtime error|fuzz check failed|left$|deadly signal' "$work.log" | head -n 60
    failed=1
  fi
done
exit $failed
