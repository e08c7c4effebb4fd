# Shared by the suite scripts (tests/suites): configure, build and run CTest in one build
# folder. Usage: build_and_test NAME [cmake arguments...]
jobs=$(nproc 2>/dev/null || echo 2)
build_and_test() {
  local name=$1
  shift
  cmake -S . -B "build/$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXBM_WERROR=ON "$@" >"build/$name.configure.log" 2>&1 ||
    { cat "build/$name.configure.log"; return 1; }
  cmake --build "build/$name" -j "$jobs" >"build/$name.build.log" 2>&1 ||
    { tail -n 60 "build/$name.build.log"; return 1; }
  (cd "build/$name" && ctest --output-on-failure -j "$jobs")
}
