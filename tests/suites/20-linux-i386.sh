#!/usr/bin/env bash
# 32-bit x86 Linux build (-m32): the records at the home platform's
# positions, stdcall across the interface.
set -euo pipefail
. tests/build_lib.sh
mkdir -p build
build_and_test i386 -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake
