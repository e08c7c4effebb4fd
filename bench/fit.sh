#!/usr/bin/env bash
# A photo to a display: a 6000 x 4000 JPEG to a dithered 128 x 64 XBM by
# the xbm tool (--fit 128x64 --dither floyd-steinberg, which decodes the
# JPEG at a reduced DCT scale and scales the rest in linear light), beside
# ImageMagick's one-liner (convert photo.jpg -resize 128x64 -dither
# FloydSteinberg -monochrome out.xbm) and libjpeg-turbo's djpeg -scale 1/8
# of the same file to nowhere (the floor: decoding alone at the scale the
# tool takes). The three in turn, run by run, so that a slow spell of the
# machine falls on all of them: the median wall time, the median of each
# run's ratio to the tool's time in the same round, and the largest peak
# resident size (/usr/bin/time -v). The photo: ImageMagick's plasma
# fractal (seeded) with noise, so that its JPEG costs what a photograph's
# does. Not a test: nothing here passes or fails.
#
#   bench/fit.sh            7 runs of each
#   bench/fit.sh --runs N   N runs of each
#   bench/fit.sh --keep     keep the photo in build/bench-data/fit
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data="$root/build/bench-data/fit"
build="$root/build/bench-release"
runs=7 keep=0
while [ $# -gt 0 ]; do
  case $1 in
  --runs) runs=$2; shift ;;
  --keep) keep=1 ;;
  -h | --help) sed -n '2,17p' "$0"; exit 0 ;;
  *) echo "bench/fit.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
for p in /usr/bin/convert djpeg /usr/bin/time; do
  command -v "$p" >/dev/null || { echo "bench/fit.sh: $p is missing (bash tests/install_deps.sh)" >&2; exit 1; }
done

mkdir -p "$data"
echo "building the tool in build/bench-release ..." >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DXBM_BUILD_TESTS=OFF \
  >"$data/configure.log" 2>&1 || { cat "$data/configure.log"; exit 1; }
cmake --build "$build" -j 2 --target xbm >"$data/build.log" 2>&1 || { tail -n 40 "$data/build.log"; exit 1; }
tool="$build/bin/xbm"
cd "$data"
trap '[ $keep -eq 1 ] || rm -f "$data"/photo.jpg; rm -f "$data"/out*.xbm "$data"/time.txt "$data"/rounds.txt' EXIT

echo "making the photo ..." >&2
[ -s photo.jpg ] || /usr/bin/convert -seed 7 -size 1500x1000 plasma:fractal -resize 6000x4000 \
  -attenuate 0.15 +noise Gaussian -quality 90 photo.jpg

# once NAME COMMAND...: "seconds rss_kb" of one run.
once() {
  shift
  local t0=$EPOCHREALTIME
  /usr/bin/time -v -o time.txt "$@" >/dev/null
  local t1=$EPOCHREALTIME
  echo "$t0 $t1 $(awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt)" |
    awk '{ printf "%.3f %d\n", $2 - $1, $3 }'
}
for ((r = 0; r < runs; r++)); do
  echo "$r xbm $(once xbm "$tool" convert --no-progress --fit 128x64 --dither floyd-steinberg photo.jpg out.xbm)"
  echo "$r imagemagick $(once im /usr/bin/convert photo.jpg -resize 128x64 -dither FloydSteinberg -monochrome out-im.xbm)"
  echo "$r djpeg $(once djpeg djpeg -scale 1/8 -outfile /dev/null photo.jpg)"
done > rounds.txt
printf '| 6000 x 4000 JPEG to 128 x 64 | median s | x xbm | peak RSS |\n|---|---:|---:|---:|\n'
awk -v order="xbm imagemagick djpeg" '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { time[$1, $2] = $3; if ($4 > rss[$2]) rss[$2] = $4; if ($1 + 1 > rounds) rounds = $1 + 1 }
  END {
    label["xbm"] = "xbm convert --fit 128x64 --dither floyd-steinberg"
    label["imagemagick"] = "convert -resize 128x64 -dither FloydSteinberg -monochrome"
    label["djpeg"] = "djpeg -scale 1/8 (decoding alone)"
    k = split(order, names, " ")
    for (m = 1; m <= k; m++) {
      split("", t); split("", q)
      for (r = 0; r < rounds; r++) { t[r + 1] = time[r, names[m]]; q[r + 1] = time[r, names[m]] / time[r, "xbm"] }
      printf "| %s | %.3f | %.2f | %.1f MB |\n", label[names[m]], median(t, rounds), median(q, rounds), rss[names[m]] / 1024
    }
  }' rounds.txt
