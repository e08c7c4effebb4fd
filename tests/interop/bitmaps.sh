#!/usr/bin/env bash
# Turning pictures into bitmaps and bitmaps into C: --threshold, --dither
# and --invert on every input format, the identifiers XBM is saved under,
# and --compatible text, which ImageMagick 6, Pillow and libX11 read to the
# same pixels and the filter reads back.
# Usage: bitmaps.sh XBM_TOOL SAMPLES_DIR XREAD_BITMAP
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
xread=$(realpath "$3") model=$here/luma_model.py
python=/usr/bin/python3 # Debian's, which has Pillow
magick=/usr/bin/convert
# $tool, check, has, and a scratch folder to work in.
. "$here/../tool_checks.sh" "$1" "$2" || exit 1
for p in pamtopnm pamtopam pnmtoplainpnm pnminvert pamtopng pgmramp pamthreshold pbmnoise pbmtoxbm cc "$magick"; do
  command -v "$p" >/dev/null || { echo "missing program: $p"; exit 1; }
done

# same A B: the same pixels, whatever netpbm form each is in (B not
# empty: a file, or a command's output).
same() { local b; b=$(pnmtoplainpnm "$2" 2>/dev/null) && [ -n "$b" ] && [ "$(pnmtoplainpnm "$1")" = "$b" ]; }

# --- pictures in every form: the same bits from each ---------------------------
# A colour picture with alpha as PAM (8 and 16 bits), PNG (8 and 16 bits,
# and a palette), and its grey as PGM and PNG.
"$magick" rose: -alpha set -channel A -fx '0.4+0.6*i/w' +channel rose.png
"$magick" rose.png rose.pam
"$magick" rose.png -depth 16 rose16.png
"$magick" rose.png -depth 16 rose16.pam
"$magick" rose.png -colors 200 PNG8:rosep.png
"$python" "$model" random grey 93 21 255 7 > grey.pam
pamtopnm grey.pam > grey.pgm
pamtopng grey.pgm > grey.png
"$magick" grey.pgm -depth 16 grey16.png
"$magick" rosep.png rosep.pam
for input in rose.pam rose.png rose16.pam rose16.png rosep.png grey.pam grey.pgm grey.png grey16.png; do
  # The default threshold is the luminance rule, as the model writes it.
  case $input in
  rosep.png) model_in=rosep.pam ;;
  grey*) model_in=grey.pam ;;
  *) model_in=${input%.*}.pam ;;
  esac
  "$python" "$model" expect "$model_in" > expected.pbm
  "$tool" convert --threshold 50 "$input" t50.pbm
  check "$input --threshold 50: the luminance rule" same expected.pbm t50.pbm
  "$tool" convert "$input" plain.pbm
  check "$input: no option is --threshold 50" cmp -s t50.pbm plain.pbm
  for method in floyd-steinberg atkinson ordered; do
    "$tool" convert --dither "$method" "$input" "d-$method.pbm"
    "$tool" convert --dither "$method" --invert "$input" "i-$method.pbm"
    check "$input --dither $method --invert: every pixel flipped" same <(pnminvert "d-$method.pbm") "i-$method.pbm"
  done
done
# The same picture in 8 and 16 bits, as PGM, PNG or PAM, dithers alike.
for method in floyd-steinberg atkinson ordered; do
  "$tool" convert --dither "$method" grey.pgm "grey-$method.pbm"
  for other in grey.png grey16.png grey.pam; do
    "$tool" convert --dither "$method" "$other" other.pbm
    check "$other --dither $method: as grey.pgm" cmp -s other.pbm "grey-$method.pbm"
  done
  "$tool" convert --dither "$method" rose16.png r16.pbm
  "$tool" convert --dither "$method" rose.png r8.pbm
  check "rose 16-bit --dither $method: the pixels of its 8-bit copy" cmp -s r8.pbm r16.pbm
  # Interlaced PNG, held whole to be dithered: as its plain copy.
  for input in rose16.png rosep.png grey.png; do
    "$magick" "$input" -interlace PNG "adam7-$input"
    "$tool" convert --dither "$method" "$input" plain.pbm
    "$tool" convert --dither "$method" "adam7-$input" adam7.pbm
    check "interlaced $input --dither $method: as its plain copy" cmp -s plain.pbm adam7.pbm
  done
done

# --- memory follows the data, not the header ------------------------------------
# Files that claim a huge image and hold a few bytes: each fails as cut
# short, having taken no more memory than a row of bits (250 MB for the
# netpbm width; PNG's decoder holds rows of its own). Each runs with its
# address space capped at 2 GB, so that a tool that takes what the header
# claims fails here rather than taking the machine's memory.
printf 'P7\nWIDTH 2000000000\nHEIGHT 1\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n' > wide.pam
"$python" - <<'PY'
import struct, zlib
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
def png(w, h, depth, kind, interlace, extra=b''):
    head = struct.pack('>IIBBBBB', w, h, depth, kind, 0, 0, interlace)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head) + extra +
            chunk(b'IDAT', zlib.compress(b'\0' * 10)) + chunk(b'IEND', b''))
open('wide-palette.png', 'wb').write(png(1 << 24, 1, 8, 3, 0, chunk(b'PLTE', bytes(6))))
open('big-adam7.png', 'wb').write(png(8000, 8000, 16, 6, 1))
PY
for case in "wide.pam 300000" "wide-palette.png 60000" "big-adam7.png 20000"; do
  read -r input limit <<<"$case"
  for method in none floyd-steinberg atkinson; do
    (ulimit -v 2000000 && /usr/bin/time -f %M -o rss.txt "$tool" convert --dither "$method" "$input" out.pbm 2>err.txt)
    check "$input --dither $method: fails as cut short" has err.txt "ERR_BAD_DATA"
    rss=$(tail -n 1 rss.txt) # after time's note of the exit status
    check "$input --dither $method: under $limit KB ($rss KB)" test "$rss" -lt "$limit"
  done
done

# --- thresholds: netpbm's pamthreshold at the same fraction -----------------------
pgmramp -lr 256 8 > ramp.pgm
for p in 0.10 0.37 0.625 0.9; do
  percent=$(awk -v p="$p" 'BEGIN { printf "%g", 100 * p }')
  "$tool" convert --threshold "$percent" ramp.pgm ours.pbm
  pamthreshold -simple -threshold="$p" ramp.pgm 2>/dev/null | pamtopnm > theirs.pbm
  check "--threshold $percent: pamthreshold -simple -threshold=$p" same theirs.pbm ours.pbm
done
"$tool" convert --threshold 0 ramp.pgm t0.pbm
"$tool" convert --threshold 100 ramp.pgm t100.pbm
check "--threshold 0: only black stays black" test "$(pnmtoplainpnm t0.pbm | sed 1,2d | tr -d ' \n' | cut -c1-2)" = "10"
check "--threshold 100: only white stays white" test "$(pnmtoplainpnm t100.pbm | sed 1,2d | tr -d ' \n' | cut -c255-257)" = "101"

# --- 1-bit inputs: only --invert changes them -----------------------------------
pbmnoise -randomseed=3 45 13 > bits.pbm
pbmtoxbm bits.pbm > bits.xbm
pamtopam < bits.pbm > bits.pam
pamtopng bits.pbm > bits.png
for input in bits.pbm bits.xbm bits.png bits.pam; do
  for opts in "--dither floyd-steinberg" "--dither atkinson" "--dither ordered" "--threshold 1" "--threshold 99"; do
    "$tool" convert $opts "$input" out.pbm
    check "$input $opts: its own pixels" same bits.pbm out.pbm
  done
  "$tool" convert --invert "$input" inv.pbm
  check "$input --invert: every pixel flipped" same <(pnminvert bits.pbm) inv.pbm
  "$tool" convert --invert "$input" inv.xbm
  check "$input --invert -> XBM: every pixel flipped" same <(pnminvert bits.pbm) <("$tool" convert inv.xbm -)
  # From a stream, whose rows the readers take as the data arrives.
  "$tool" convert --invert - inv.pbm < "$input"
  check "$input from standard input --invert: every pixel flipped" same <(pnminvert bits.pbm) inv.pbm
done

# --- identifiers that compile ---------------------------------------------------
mkdir names
for case in "my-logo.xbm my_logo" "left_ptr.xbm left_ptr" "9lives.xbm image_9lives" \
  "two words.v2.xbm two_words_v2" "x;y.xbm x_y" "noext noext"; do
  file=${case% *} id=${case##* }
  "$tool" convert --format xbm bits.pbm "names/$file"
  check "OUT $file: identifiers ${id}_..." has "names/$file" "#define ${id}_width 45"
  printf '#include "%s"\nint w = %s_width, h = %s_height;\nconst unsigned char *b = %s_bits;\n' \
    "names/$file" "$id" "$id" "$id" > use.c
  check "OUT $file: #include-d by a C compiler" cc -std=c99 -Wall -Werror -c use.c -o use.o
done
cp names/left_ptr.xbm in-place.xbm
"$tool" convert names/left_ptr.xbm names/left_ptr.xbm
check "converted in place: the names kept" has names/left_ptr.xbm "static unsigned char left_ptr_bits[] = {"
"$tool" convert --name cursor bits.pbm named.xbm
check "--name: the identifiers" has named.xbm "#define cursor_width 45"
for bad in "9lives:it starts with a digit" "x;y:it holds ';'" "a.b:it holds '.'" ":it is empty"; do
  "$tool" convert --name "${bad%%:*}" bits.pbm bad.xbm 2> err.txt
  check "--name '${bad%%:*}': a usage error" test $? -eq 2 -a ! -e bad.xbm
  check "--name '${bad%%:*}': says why" has err.txt "is not a C identifier: ${bad#*:}"
done

# --- hot spots are not kept --------------------------------------------------------
printf '#define hs_width 8\n#define hs_height 2\n#define hs_x_hot 3\n#define hs_y_hot 1\nstatic unsigned char hs_bits[] = { 0x01, 0x80 };\n' > hs.xbm
"$tool" convert hs.xbm hs-out.xbm
check "an XBM with a hot spot: its pixels" test "$("$tool" convert hs-out.xbm - | pnmtoplainpnm | sed 1,2d | tr -d ' \n')" = "1000000000000001"
check "an XBM with a hot spot: no hot spot written" test "$(grep -c _hot hs-out.xbm)" -eq 0

# --- --compatible: read by the peers that refuse the filter's spacing -------------
"$magick" rose: rose_plain.png
for input in rose_plain.png bits.pbm; do
  base=${input%.*}
  "$tool" convert "$input" "$base.xbm"
  "$tool" convert --compatible "$input" "$base-c.xbm"
  "$tool" convert "$base.xbm" expected.pbm
  check "$input --compatible: the filter's text less the spaces before ',' and line ends" \
    cmp -s <(sed -e 's/ ,/,/g' -e 's/ $//' "$base.xbm" | sed "s/${base}_/${base}_c_/") "$base-c.xbm"
  check "$input --compatible: the filter reads it back" same expected.pbm <("$tool" convert "$base-c.xbm" -)
  check "$input --compatible: ImageMagick reads the pixels" same expected.pbm <("$magick" "$base-c.xbm" pbm:-)
  "$python" -c '
import sys
from PIL import Image, ImageChops
image = Image.open(sys.argv[1])
assert image.format == "XBM", image.format
# Pillow shows a set bit white: inverted, the bits compare.
ImageChops.invert(image.convert("1")).save(sys.argv[2])' "$base-c.xbm" pillow.pbm
  check "$input --compatible: Pillow reads the pixels" same expected.pbm pillow.pbm
  "$xread" "$base-c.xbm" > x11.pbm
  check "$input --compatible: libX11 reads the pixels" same expected.pbm x11.pbm
done
"$tool" convert --compatible --format xbm bits.pbm - > stdout-c.xbm
check "--compatible on standard output: the file's text" cmp -s <(sed 's/bits_c_/image_/' bits-c.xbm) stdout-c.xbm

echo "bitmaps: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
