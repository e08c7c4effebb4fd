#!/usr/bin/env bash
# How well the tool's fitting and Floyd-Steinberg come out on photos made
# display-sized, against netpbm's own way there: pamscale -linear (netpbm's
# scaling in linear light) of the same picture to the same size, then
# pamditherbw -fs. Both results are judged by dither_quality.py (linear
# light, blurred as the eye averages dots, the RMS difference in 8-bit
# steps; lower is better) against netpbm's scaled grey, the tool's
# luminance rule of pamscale's result (luma_model.py grey): the tool is
# held to a grey it did not make. Each picture has the panel's proportions,
# so that --fit and pamscale -xyfit give the same size and no margins.
# The pictures: ImageMagick's plasma fractals (seeded) with a little noise,
# photo-like textures, and its built-in wizard stretched to the panel's
# proportions; the 128 x 64 and 296 x 128 panels from 5 and 10 times their
# size. pamditherbw starts its error diffusion from random numbers: a fixed
# seed.
# Usage: fit_quality.sh XBM_TOOL LUMA_MODEL
set -uo pipefail
tool=$(realpath "$1") model=$(realpath "$2")
quality="$(cd "$(dirname "$0")" && pwd)/dither_quality.py"
python=/usr/bin/python3 # Debian's, which has numpy and Pillow
magick=/usr/bin/convert
for p in pamscale pamditherbw pamtopnm pamtopam "$magick"; do
  command -v "$p" >/dev/null || { echo "missing program: $p"; exit 1; }
done
"$python" -c 'import numpy, PIL' || { echo "missing: numpy or Pillow"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

score() { "$python" "$quality" "$1" "$2" | awk '{ print $NF }'; }
failed=0
printf '%-8s %-8s %-10s %8s %8s\n' picture panel from tool netpbm
for panel in 128x64 296x128; do
  w=${panel%x*} h=${panel#*x}
  for scale in 5 10; do
    size="$((w * scale))x$((h * scale))"
    for picture in plasma wizard; do
      case $picture in
      plasma) "$magick" -seed "$scale" -size "$size" plasma:fractal \
        -attenuate 0.3 +noise Gaussian -depth 8 "$picture.png" ;;
      wizard) "$magick" wizard: -resize "$size!" -depth 8 "$picture.png" ;;
      esac
      "$tool" convert --fit "$panel" --dither floyd-steinberg "$picture.png" ours.pbm ||
        { echo "FAILED: $picture $panel"; failed=1; continue; }
      "$magick" "$picture.png" ppm:- | pamscale -linear -xyfit "$w" "$h" | pamtopam > scaled.pam
      "$python" "$model" grey scaled.pam > grey.pgm
      pamditherbw -fs -randomseed=1 grey.pgm 2>/dev/null | pamtopnm > peer.pbm
      a=$(score grey.pgm ours.pbm) b=$(score grey.pgm peer.pbm)
      verdict=ok
      awk -v a="$a" -v b="$b" 'BEGIN { exit !(a <= b) }' || { verdict=WORSE; failed=1; }
      printf '%-8s %-8s %-10s %8s %8s %s\n' "$picture" "$panel" "$size" "$a" "$b" "$verdict"
    done
  done
done
[ "$failed" -eq 0 ] && echo "fit quality: the tool's fit and dither no worse than netpbm's on every picture"
[ "$failed" -eq 0 ]
