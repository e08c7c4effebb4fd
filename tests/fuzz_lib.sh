# Shared by the suites that run the libFuzzer targets (70-fuzz.sh,
# 15-general-path.sh): each target of a fuzz build for a bounded time from
# a copy of its seed corpus (fuzz/corpus/<target>), with its dictionary
# when it has one. Any crash, sanitizer report, leak or failed check is a
# failure; the input that showed it is kept as BUILD/short/<target>-crash-*.
# Usage: run_fuzzers BUILD SECONDS LABEL TARGET... (LABEL follows the
# target's name in what is printed; returns 1 when any target failed)
run_fuzzers() {
  local build=$1 seconds=$2 label=$3
  shift 3
  local failed=0 t work
  for t in "$@"; do
    work=$build/short/$t
    rm -rf "$work"
    mkdir -p "$work"
    cp fuzz/corpus/$t/* "$work"/
    local dict=()
    [ -f fuzz/$t.dict ] && dict=(-dict=fuzz/$t.dict)
    if "$build/fuzz_$t" "${dict[@]}" -malloc_limit_mb=512 -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/short/$t-" \
      "$work" >"$work.log" 2>&1; then
      echo "fuzz_$t$label: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$work.log" |
        grep -o '[0-9]*$') executions in $seconds s, no finding"
    else
      echo "fuzz_$t$label: FAILED"
      grep -A 30 -E '==ERROR|runtime error|fuzz check failed|left$|deadly signal' "$work.log" | head -n 60
      failed=1
    fi
  done
  return $failed
}
