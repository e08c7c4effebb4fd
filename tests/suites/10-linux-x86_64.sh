#!/usr/bin/env bash
# Native x86-64 Linux build and every CTest suite.
set -euo pipefail
. tests/build_lib.sh
mkdir -p build
build_and_test x86_64
