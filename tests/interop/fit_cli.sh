#!/usr/bin/env bash
# The xbm tool's fitting, turning and light options as a user meets them:
# the sizes --fit, --fill and --resize give, the turns against netpbm's
# pamflip of the same picture, a JPEG's EXIF orientation, the margins'
# bits with and without --invert, the background for transparency, the
# warning of a result of one colour, 1-bit inputs through the stages, and
# the usage errors of each option. Usage: fit_cli.sh XBM_TOOL SAMPLES_DIR
set -uo pipefail
checks="$(cd "$(dirname "$0")/.." && pwd)/tool_checks.sh"
jpeg="$(cd "$(dirname "$0")/../.." && pwd)/fuzz/corpus/jpeg/exif_orientation6.jpg"
. "$checks" "$@"
magick=/usr/bin/convert
for p in pamflip pnmtoplainpnm pamcut pbmtext "$magick"; do
  command -v "$p" >/dev/null || { echo "missing program: $p"; exit 1; }
done
run() { "$tool" convert --no-progress "$@" >out.txt 2>err.txt; rc=$?; }
size_of() { head -c 64 "$1" | tr -s ' \n' ' ' | awk '{ print $2 "x" $3 }'; }
plain() { pnmtoplainpnm "$1" | tail -n +3 | tr -d ' \n'; }

# A 90 x 40 photo-like picture (ImageMagick's plasma) and a 1-bit one.
"$magick" -seed 3 -size 90x40 plasma:fractal -depth 8 photo.png
"$magick" photo.png photo.ppm
pbmtext -nomargins "XBM" > text.pbm

# --- sizes ---------------------------------------------------------------------
while IFS='|' read -r args want; do
  run $args photo.png out.pbm
  check "xbm convert $args: $want" test "$rc" -eq 0 -a "$(size_of out.pbm)" = "$want"
done <<'CASES'
--fit 128x64|128x64
--fill 128x64|128x64
--resize 20x70|20x70
--fit 45|45x20
--fill x80|180x80
--resize x10|23x10
--fit 9x9|9x9
--rotate 90|40x90
--rotate 270 --fit 20x20|20x20
CASES
# --fit margins: 90 x 40 in 64 x 64 is 64 x 28 with 18 rows above, of the
# background (0 bits for white), and after --invert still 0 bits; black
# margins are set bits either way.
for inv in "" "--invert"; do
  run --fit 64x64 $inv photo.png fit.pbm
  check "--fit $inv: white margins stay 0 bits" test "$(pamcut -top 0 -height 18 fit.pbm | plain /dev/stdin | tr -d 0)" = ""
  run --fit 64x64 --background black $inv photo.png fit.pbm
  check "--fit --background black $inv: margins are set bits" test "$(pamcut -top 0 -height 18 fit.pbm | plain /dev/stdin | tr -d 1)" = ""
done
# --fill crops evenly: the middle of --resize to the width.
run --resize 144x64 photo.png wide.pbm
run --fill 64x64 photo.png fill.pbm
check "--fill 64x64 is the middle 64 columns of the picture scaled to 144x64" \
  test "$(plain fill.pbm)" = "$(pamcut -left 40 -width 64 wide.pbm | plain /dev/stdin)"

# --- turns, as pamflip makes them ------------------------------------------------
run photo.png plain.pbm
while IFS='|' read -r args flip; do
  run $args photo.png turned.pbm
  check "xbm convert $args is pamflip $flip" test "$(plain turned.pbm)" = "$(pamflip $flip plain.pbm | plain /dev/stdin)"
done <<'CASES'
--rotate 90|-cw
--rotate 180|-r180
--rotate 270|-ccw
--flip|-tb
--flop|-lr
--rotate 90 --flop|-transpose
CASES
# A JPEG stored on its side (EXIF orientation 6, 13 x 7 as stored) is
# turned upright first: the turn the orientation names, as pamflip -cw.
run "$jpeg" upright.pbm
check "a JPEG with EXIF orientation 6 comes out upright (7 x 13)" test "$rc" -eq 0 -a "$(size_of upright.pbm)" = "7x13"
run --rotate 90 "$jpeg" twice.pbm
check "... and --rotate 90 turns it on from there" test "$(plain twice.pbm)" = "$(pamflip -cw upright.pbm | plain /dev/stdin)"
# A turn holds the picture: one beyond its limit (512 MiB of samples) is
# refused before a row is read, naming the file.
printf 'P5\n20000 14000\n255\n' | "$tool" convert --no-progress --rotate 90 - big.pbm >out.txt 2>err.txt
rc=$?
check "a turn too large to hold: refused" test "$rc" -eq 1 -a ! -e big.pbm
check "... in words" has err.txt "-: ERR_NO_MEMORY (-3): too large to turn: 20000 x 14000 pixels"
# 1-bit pictures go through the stages as grey.
run --rotate 180 text.pbm text180.pbm
check "a PBM turned" test "$(plain text180.pbm)" = "$(pamflip -r180 text.pbm | plain /dev/stdin)"
run --fit 200x200 text.pbm big.pbm
check "a PBM fitted" test "$rc" -eq 0 -a "$(size_of big.pbm)" = "200x200"

# --- light -------------------------------------------------------------------------
# A white disc on transparency: blank over the default white, with a
# warning; a picture over --background black.
"$magick" -size 40x40 xc:none -fill white -draw "circle 20,20 20,5" logo.png
run logo.png logo.pbm
check "a white logo on transparency: written, all white" test "$rc" -eq 0 -a "$(plain logo.pbm | tr -d 0)" = ""
check "... with the warning" has err.txt "logo.png: every pixel is white: no part of the picture is darker than the threshold; try --background black or --threshold"
run --background black logo.png logo.pbm
check "--background black: the logo shows, no warning" test "$(plain logo.pbm | tr -d 0)" != "" -a ! -s err.txt
run --background '#FF0000' logo.png logo.pbm
check "--background #FF0000: red is dark at the default threshold" test "$(plain logo.pbm | tr -d 0)" != ""
# Tone: brighter lightens, more contrast separates.
run photo.png p0.pbm
run --brightness 40 photo.png p1.pbm
run --gamma 2.5 photo.png p2.pbm
ones() { plain "$1" | tr -d 0 | wc -c; }
check "--brightness 40 makes fewer black pixels" test "$(ones p1.pbm)" -lt "$(ones p0.pbm)"
check "--gamma 2.5 makes fewer black pixels" test "$(ones p2.pbm)" -lt "$(ones p0.pbm)"
run --contrast 100 --brightness -100 photo.png p3.pbm
check "--brightness -100 --contrast 100: all black, with the warning" test "$(ones p3.pbm)" -eq 3600 -a -s err.txt
# Nothing asked: the bits of before (the default white is the bitmapper's).
run --background white photo.png same.pbm
check "--background white alone changes nothing" cmp -s same.pbm plain.pbm

# --- usage errors (exit 2) -------------------------------------------------------
for args in "--fit" "--fit 0x5" "--fit 5x" "--fit 40000x1" "--fill axb" "--resize -3x4" \
  "--fit 4x4 --fill 4x4" "--rotate 45" "--rotate" "--background grey" "--background #12345" \
  "--gamma 0" "--gamma 11" "--gamma x" "--brightness 101" "--brightness 1.5" "--contrast -101" \
  "--contrast"; do
  rm -f out.pbm
  run $args photo.png out.pbm
  check "usage error (exit 2): xbm convert $args" test "$rc" -eq 2 -a -s err.txt -a ! -e out.pbm
done

echo "fitting options: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
