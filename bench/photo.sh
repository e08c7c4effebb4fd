#!/usr/bin/env bash
# A phone-sized photo (6000 x 4000 JPEG, 4:2:0, quality 90) decoded for a
# display-sized picture: the tool's JPEG reader at a reduced DCT scale
# (bench/photo_decode, every row read) against djpeg -scale 1/8 of the same
# file (its output thrown away), each pair run in turn by farm-bench --vs,
# then the same at the full scale. The ratio is the reader's price over
# libjpeg's own program; both decode through the same libjpeg. Not a test:
# nothing here passes or fails.
#
#   bench/photo.sh            5 runs of each
#   bench/photo.sh --runs N   N runs of each
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data="$root/build/bench-data/photo"
build="$root/build/bench-release"
runs=5
while [ $# -gt 0 ]; do
  case $1 in
  --runs) runs=$2; shift ;;
  -h | --help) sed -n '2,11p' "$0"; exit 0 ;;
  *) echo "bench/photo.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
for p in convert djpeg farm-bench; do
  command -v "$p" >/dev/null || { echo "bench/photo.sh: $p is missing (bash tests/install_deps.sh)" >&2; exit 1; }
done
mkdir -p "$data"
echo "building bench/photo_decode in build/bench-release ..." >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DXBM_BUILD_TESTS=OFF \
  -DXBM_BUILD_BENCH=ON >"$data/configure.log" 2>&1 || { cat "$data/configure.log"; exit 1; }
cmake --build "$build" -j 2 --target photo_decode >"$data/build.log" 2>&1 || { tail -n 40 "$data/build.log"; exit 1; }
decode="$build/bin/photo_decode"
photo="$data/photo.jpg"
if [ ! -s "$photo" ]; then
  echo "making a 6000 x 4000 photo in $photo ..." >&2
  # Smooth colour with grain, so that the entropy decoder has a photo's work.
  convert -seed 11 -size 600x400 plasma:orange-navy -resize 6000x4000! \
    -attenuate 0.4 +noise Gaussian -sampling-factor 2x2 -quality 90 "$photo"
fi
echo "photo: $(identify -format '%wx%h, %b' "$photo")"
echo "--- 1/8 scale: the reader for a 128 x 64 display against djpeg -scale 1/8"
"$decode" "$photo" 128 64
farm-bench -n "$runs" --timeout 600 --vs "sh -c 'djpeg -scale 1/8 \"$photo\" >/dev/null'" -- \
  "$decode" "$photo" 128 64
echo "--- full scale: the reader against djpeg"
farm-bench -n "$runs" --timeout 600 --vs "sh -c 'djpeg \"$photo\" >/dev/null'" -- \
  "$decode" "$photo" 6000 4000
