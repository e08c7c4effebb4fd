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

# The cache variables of a configure preset of CMakePresets.json, those it
# inherits included, as -DNAME=VALUE arguments one a line: the flags of a
# build written once, for the preset and for a suite's own build folder.
# Usage: preset_cache_args PRESET
preset_cache_args() {
  python3 - "$1" <<'PY'
import json, sys
presets = {p["name"]: p for p in json.load(open("CMakePresets.json"))["configurePresets"]}
def cache(name):
    p = presets[name]
    out = {}
    for parent in ([p["inherits"]] if isinstance(p.get("inherits"), str) else p.get("inherits", [])):
        out.update(cache(parent))
    out.update(p.get("cacheVariables", {}))
    return out
for key, value in cache(sys.argv[1]).items():
    print(f"-D{key}={value}")
PY
}
