#!/usr/bin/env bash
# The libFuzzer targets (fuzz/), each for a bounded time from the seed
# corpus (fuzz/corpus/<target>, copied, so the tree is left as it is). Any
# crash, sanitizer report, leak or failed check fails the suite; the input
# that showed it is kept as build/fuzz/short/<target>-crash-*.
set -euo pipefail
seconds=${XBM_FUZZ_SECONDS:-40}
mkdir -p build
cmake -S fuzz -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ >build/fuzz.configure.log 2>&1 ||
  { cat build/fuzz.configure.log; exit 1; }
cmake --build build/fuzz -j 2 >build/fuzz.build.log 2>&1 ||
  { tail -n 60 build/fuzz.build.log; exit 1; }
failed=0
for t in load save text netpbm png dither stages jpeg gif webp bmp tiff; do
  work=build/fuzz/short/$t
  rm -rf "$work"
  mkdir -p "$work"
  cp fuzz/corpus/$t/* "$work"/
  dict=()
  [ -f fuzz/$t.dict ] && dict=(-dict=fuzz/$t.dict)
  if build/fuzz/fuzz_$t "${dict[@]}" -malloc_limit_mb=512 -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/short/$t-" "$work" >"$work.log" 2>&1; then
    echo "fuzz_$t: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$work.log" | grep -o '[0-9]*$') executions in $seconds s, no finding"
  else
    echo "fuzz_$t: FAILED"
    grep -A 30 -E '==ERROR|runtime error|fuzz check failed|left$|deadly signal' "$work.log" | head -n 60
    failed=1
  fi
done
exit $failed
