#!/usr/bin/env bash
# The i386 suite under valgrind memcheck: every CTest program runs inside
# memcheck (the test emulator of this build folder), and any memory error or
# leak fails it.
set -euo pipefail
. tests/build_lib.sh
jobs=2
mkdir -p build
memcheck="valgrind;--tool=memcheck;--error-exitcode=99;--leak-check=full"
memcheck+=";--errors-for-leak-kinds=definite,indirect,possible"
memcheck+=";--show-leak-kinds=definite,indirect,possible;--track-fds=no"
memcheck+=";--quiet"
build_and_test rel-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$memcheck"
