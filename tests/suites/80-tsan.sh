#!/usr/bin/env bash
# ThreadSanitizer build (x86-64) of the whole CTest suite, the stress test of
# 32 threads (tests/stress) among it; any race report fails the test that
# made it.
set -euo pipefail
. tests/build_lib.sh
jobs=2
mkdir -p build
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
build_and_test tsan-x86_64 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS=-fsanitize=thread" "-DCMAKE_C_FLAGS=-fsanitize=thread" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" \
  "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread"
