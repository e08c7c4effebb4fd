#!/usr/bin/env bash
# The price of dithering in the xbm tool: each input converted to XBM
# plainly (the threshold) and with every dither, the methods in turn run by
# run: the median wall time of the runs, the median of each run's ratio to
# the plain conversion of its round, and the largest peak
# resident size (/usr/bin/time -v). Inputs: a 16000 x 16000 grey gradient
# as PNG and as PGM, a 16000 x 16000 colour picture as PNG (smooth colour
# with noise, so that PNG decoding costs what a photograph's would), and a
# 32768 x 32768 gradient as PGM and PNG for memory. Not a test: nothing
# here passes or fails.
#
#   bench/dither.sh            5 runs of each
#   bench/dither.sh --runs N   N runs of each
#   bench/dither.sh --keep     keep the images in build/bench-data/dither
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data="$root/build/bench-data/dither"
build="$root/build/bench-release"
runs=5 keep=0
while [ $# -gt 0 ]; do
  case $1 in
  --runs) runs=$2; shift ;;
  --keep) keep=1 ;;
  -h | --help) sed -n '2,14p' "$0"; exit 0 ;;
  *) echo "bench/dither.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
for p in pgmramp pnmtopng /usr/bin/time /usr/bin/python3; do
  command -v "$p" >/dev/null || { echo "bench/dither.sh: $p is missing (bash tests/install_deps.sh)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import numpy' || { echo "bench/dither.sh: numpy is missing" >&2; exit 1; }

mkdir -p "$data"
echo "building the tool in build/bench-release ..." >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DXBM_BUILD_TESTS=OFF \
  >"$data/configure.log" 2>&1 || { cat "$data/configure.log"; exit 1; }
cmake --build "$build" -j 2 --target xbm >"$data/build.log" 2>&1 || { tail -n 40 "$data/build.log"; exit 1; }
tool="$build/bin/xbm"
cd "$data"
trap '[ $keep -eq 1 ] || rm -f "$data"/*.png "$data"/*.pgm; rm -f "$data"/out.xbm "$data"/time.txt "$data"/rounds.txt' EXIT

echo "making the images ..." >&2
[ -s ramp16k.pgm ] || pgmramp -diag 16000 16000 > ramp16k.pgm
[ -s ramp16k.png ] || pnmtopng -compression 1 ramp16k.pgm > ramp16k.png 2>/dev/null
[ -s ramp32k.pgm ] || pgmramp -diag 32768 32768 > ramp32k.pgm
[ -s ramp32k.png ] || pnmtopng -compression 1 ramp32k.pgm > ramp32k.png 2>/dev/null
if [ ! -s colour16k.png ]; then
  /usr/bin/python3 - <<'PY' | pnmtopng -compression 1 > colour16k.png 2>/dev/null
import sys, numpy as np
n = 16000
sys.stdout.buffer.write(b'P6\n%d %d\n255\n' % (n, n))
rng = np.random.default_rng(1)
x = np.arange(n, dtype=np.float32) / n
for y0 in range(0, n, 500):
    y = (np.arange(y0, y0 + 500, dtype=np.float32) / n)[:, None]
    r = 127 + 100 * np.sin(9 * x + 4 * y)
    g = 127 + 100 * np.cos(7 * y - 3 * x)
    b = 127 + 100 * np.sin(5 * (x + y))
    rows = np.stack([r + 0 * y, g + 0 * x, b], axis=-1) + rng.normal(0, 12, (500, n, 3))
    sys.stdout.buffer.write(np.clip(rows, 0, 255).astype(np.uint8).tobytes())
PY
fi

# once IN OPTIONS...: "seconds rss_kb" of one conversion of IN to XBM.
once() {
  local in=$1
  shift
  local t0=$EPOCHREALTIME
  /usr/bin/time -v -o time.txt "$tool" convert --no-progress "$@" "$in" out.xbm
  local t1=$EPOCHREALTIME
  echo "$t0 $t1 $(awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt)" |
    awk '{ printf "%.3f %d\n", $2 - $1, $3 }'
}
methods=(none floyd-steinberg atkinson ordered)
printf '| input | method | median s | x plain | peak RSS |\n|---|---|---:|---:|---:|\n'
for input in ramp16k.png ramp16k.pgm colour16k.png ramp32k.pgm ramp32k.png; do
  # The methods in turn, run by run, so that a slow spell of the machine
  # falls on all of them; "x plain" is the median of each run's time over
  # the plain conversion's in the same round.
  for ((r = 0; r < runs; r++)); do
    for method in "${methods[@]}"; do
      echo "$r $method $(once "$input" --dither "$method")"
    done
  done > rounds.txt
  awk -v input="$input" -v order="${methods[*]}" '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    { time[$1, $2] = $3; if ($4 > rss[$2]) rss[$2] = $4; if ($1 + 1 > rounds) rounds = $1 + 1 }
    END {
      k = split(order, names, " ")
      for (m = 1; m <= k; m++) {
        split("", t); split("", q)
        for (r = 0; r < rounds; r++) { t[r + 1] = time[r, names[m]]; q[r + 1] = time[r, names[m]] / time[r, "none"] }
        printf "| %s | %s | %.3f | %.2f | %.1f MB |\n", input, names[m], median(t, rounds), median(q, rounds), rss[names[m]] / 1024
      }
    }' rounds.txt
done
