#!/usr/bin/env bash
# The whole CTest suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (x86-64). Any report ends the test that made
# it with a failure, leaks included.
set -euo pipefail
. tests/build_lib.sh
jobs=2
mkdir -p build
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The sanitizers' flags are the asan preset's (CMakePresets.json).
mapfile -t asan < <(preset_cache_args asan)
[ "${#asan[@]}" -gt 0 ] || { echo "no cache variables in the asan preset"; exit 1; }
build_and_test asan-x86_64 "${asan[@]}"
