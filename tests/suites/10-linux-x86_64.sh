#!/usr/bin/env bash
# Native x86-64 Linux build and every CTest suite; then the packages cpack
# makes of that build (tests/packages/linux.sh).
set -euo pipefail
. tests/build_lib.sh
mkdir -p build
build_and_test x86_64
bash tests/packages/linux.sh build/x86_64 examples/c_host samples
