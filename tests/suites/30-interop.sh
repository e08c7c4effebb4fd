#!/usr/bin/env bash
# Interoperability with netpbm, libX11, ImageMagick, GraphicsMagick, Pillow,
# gdk-pixbuf and libgd, the xbm tool's command line, and the installed CMake
# package (tests/interop, label "interop"), on x86-64 Linux.
set -euo pipefail
. tests/build_lib.sh
mkdir -p build
name=host-x86_64
cmake -S . -B "build/$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXBM_WERROR=ON \
  -DXBM_INTEROP_TESTS=ON >"build/$name.configure.log" 2>&1 ||
  { cat "build/$name.configure.log"; exit 1; }
cmake --build "build/$name" -j "$jobs" --target interop_programs >"build/$name.build.log" 2>&1 ||
  { tail -n 60 "build/$name.build.log"; exit 1; }
(cd "build/$name" && ctest -L interop --output-on-failure -V -j "$jobs" | grep -E '^[0-9]+: (DIFFER|FAILED|simavr|skipped|[0-9]+ passed|[a-zA-Z].*(agree|passed|failed|expected))|tests passed|tests failed|Test +#|Passed|Failed' ; exit "${PIPESTATUS[0]}")
