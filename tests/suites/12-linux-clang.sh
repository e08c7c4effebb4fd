#!/usr/bin/env bash
# The x86-64 Linux build with clang (every warning an error, as the GCC
# builds) and every CTest suite of it: what clang warns about that GCC does
# not (-Wchar-subscripts and the like) fails here.
set -euo pipefail
. tests/build_lib.sh
mkdir -p build
CC=clang CXX=clang++ build_and_test clang
