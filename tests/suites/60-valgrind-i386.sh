#!/usr/bin/env bash
# The i386 suite under valgrind memcheck: every CTest program runs inside
# memcheck (the test emulator of this build folder), and any memory error or
# leak fails it.
set -euo pipefail
. tests/build_lib.sh
jobs=2
mkdir -p build
# GoogleTest prints a test parameter without a printer of its own as raw
# bytes, its padding included: the only uninitialised reads it makes, and
# none of the filter's.
supp=$PWD/build/rel-i386.supp
cat >"$supp" <<'SUPP'
{
  gtest-prints-padding-of-test-parameters-value
  Memcheck:Value4
  ...
  fun:*PrintBytesInObjectTo*
}
{
  gtest-prints-padding-of-test-parameters-cond
  Memcheck:Cond
  ...
  fun:*PrintBytesInObjectTo*
}
SUPP
memcheck="valgrind;--tool=memcheck;--error-exitcode=99;--leak-check=full"
memcheck+=";--errors-for-leak-kinds=definite,indirect,possible"
memcheck+=";--show-leak-kinds=definite,indirect,possible;--track-fds=no"
memcheck+=";--quiet;--suppressions=$supp"
build_and_test rel-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$memcheck"
