#!/usr/bin/env bash
# How close the tool's dithers come to the picture, as a display shows it
# (dither_quality.py: both images in linear light, blurred as the eye
# averages dots, the RMS difference in 8-bit steps; lower is better),
# against netpbm's pamditherbw on the same grey: for each picture,
# floyd-steinberg no worse than pamditherbw -fs, atkinson no worse than
# -atkinson and ordered no worse than -dither8. ImageMagick's
# -dither FloydSteinberg -monochrome, which spreads the error in coded
# values, is printed for reference. The pictures are ImageMagick's built-in
# wizard, rose and logo and a gradient; their grey is the tool's luminance
# rule (luma_model.py grey). The tool reads the colour pictures themselves.
# pamditherbw starts its error diffusion from random numbers: a fixed seed.
# Usage: dither_quality.sh XBM_TOOL LUMA_MODEL
set -uo pipefail
tool=$(realpath "$1") model=$(realpath "$2")
quality="$(cd "$(dirname "$0")" && pwd)/dither_quality.py"
python=/usr/bin/python3 # Debian's, which has numpy and Pillow
magick=/usr/bin/convert
for p in pamditherbw pamtopnm pgmramp "$magick"; do
  command -v "$p" >/dev/null || { echo "missing program: $p"; exit 1; }
done
"$python" -c 'import numpy, PIL' || { echo "missing: numpy or Pillow"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

failed=0
# score GREY RESULT: the figure dither_quality.py prints.
score() { "$python" "$quality" "$1" "$2" | awk '{ print $NF }'; }
printf '%-8s %-16s %8s %8s\n' picture method tool peer
for picture in wizard rose logo gradient; do
  if [ "$picture" = gradient ]; then
    pgmramp -lr 512 128 > "$picture.pgm"
    in=$picture.pgm
    cp "$in" grey.pgm
  else
    "$magick" "$picture:" "$picture.png"
    "$magick" "$picture.png" "$picture.pam"
    "$python" "$model" grey "$picture.pam" > grey.pgm
    in=$picture.png
  fi
  for pair in "floyd-steinberg fs" "atkinson atkinson" "ordered dither8"; do
    read -r ours theirs <<<"$pair"
    "$tool" convert --dither "$ours" "$in" "ours-$ours.pbm" || { echo "FAILED: $picture $ours"; failed=1; continue; }
    pamditherbw "-$theirs" -randomseed=1 grey.pgm 2>/dev/null | pamtopnm > "peer-$theirs.pbm"
    a=$(score grey.pgm "ours-$ours.pbm") b=$(score grey.pgm "peer-$theirs.pbm")
    verdict=ok
    awk -v a="$a" -v b="$b" 'BEGIN { exit !(a <= b) }' || { verdict=WORSE; failed=1; }
    printf '%-8s %-16s %8s %8s  (pamditherbw -%s) %s\n' "$picture" "$ours" "$a" "$b" "$theirs" "$verdict"
  done
  "$magick" grey.pgm -dither FloydSteinberg -monochrome im.pbm
  printf '%-8s %-16s %8s  (ImageMagick -dither FloydSteinberg -monochrome, for reference)\n' \
    "$picture" "" "$(score grey.pgm im.pbm)"
done
[ "$failed" -eq 0 ] && echo "dither quality: every method passed on every picture"
[ "$failed" -eq 0 ]
