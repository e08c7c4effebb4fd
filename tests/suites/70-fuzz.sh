#!/usr/bin/env bash
# The libFuzzer targets (fuzz/), each for a bounded time from the seed
# corpus (fuzz/corpus/<target>, copied, so the tree is left as it is;
# tests/fuzz_lib.sh). Any crash, sanitizer report, leak or failed check
# fails the suite; the input that showed it is kept as
# build/fuzz/short/<target>-crash-*.
set -euo pipefail
seconds=${XBM_FUZZ_SECONDS:-40}
mkdir -p build
cmake -S fuzz -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ >build/fuzz.configure.log 2>&1 ||
  { cat build/fuzz.configure.log; exit 1; }
cmake --build build/fuzz -j 2 >build/fuzz.build.log 2>&1 ||
  { tail -n 60 build/fuzz.build.log; exit 1; }
. tests/fuzz_lib.sh
run_fuzzers build/fuzz "$seconds" "" load save text netpbm png dither stages jpeg gif webp bmp tiff
