#!/usr/bin/env bash
# A long fuzzing run: every named target (default: all) for RUNS executions
# (default 10 million), one after another, from the seed corpus and
# whatever an earlier run left in build/fuzz/long/<target>/. Figures and
# findings go to build/fuzz/long/<target>.log and crash-* files.
#   fuzz/long_run.sh [-n RUNS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=10000000
if [ "${1:-}" = -n ]; then runs=$2; shift 2; fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(load save text netpbm png)
cmake -S fuzz -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz -j 2 >/dev/null
for t in "${targets[@]}"; do
  dir=build/fuzz/long/$t
  mkdir -p "$dir"
  start=$(date +%s)
  status=0
  dict=()
  [ -f fuzz/$t.dict ] && dict=(-dict=fuzz/$t.dict)
  build/fuzz/fuzz_$t "${dict[@]}" -malloc_limit_mb=512 -runs="$runs" -print_final_stats=1 \
    -artifact_prefix="build/fuzz/long/$t-" "$dir" "fuzz/corpus/$t" \
    >"build/fuzz/long/$t.log" 2>&1 || status=$?
  echo "fuzz_$t: exit $status, $(( $(date +%s) - start )) s," \
    "$(grep -o 'stat::number_of_executed_units: [0-9]*' "build/fuzz/long/$t.log")"
done
