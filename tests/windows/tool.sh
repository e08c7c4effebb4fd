#!/usr/bin/env bash
# xbm.exe under Wine, checked against netpbm: info on the shipped samples,
# conversions between XBM and PBM to the same pixels, binary files and
# standard output, failures in words with their codes and exit status 1,
# usage errors with exit status 2, no partial output, replacing an existing
# file, inputs told by their content, standard input and XBM on standard
# output in binary mode, the filter found by ordinal; a C header, and the
# terminal view read back. Wine's settings
# (WINEPREFIX, WINEDEBUG...) come from the caller.
# Usage: tool.sh XBM_EXE SAMPLES_DIR
set -uo pipefail
checks="$(cd "$(dirname "$0")/.." && pwd)/tool_checks.sh"
. "$checks" "$@"
# run ARG...: status in $rc; standard output in out.bin as written, and in
# out.txt and err.txt without the CRs of Windows' text mode.
run() {
  wine "$tool" "$@" >out.bin 2>err.bin
  rc=$?
  tr -d '\r' <out.bin >out.txt
  tr -d '\r' <err.bin >err.txt
}
no_cr() { ! grep -q $'\r' "$1"; }
# same_pixels A B: two netpbm-readable images with the same size and pixels.
same_pixels() { cmp -s <(pamtopnm "$1" | pnmtoplainpnm) <(pamtopnm "$2" | pnmtoplainpnm); }
xbm_pixels() { xbmtopbm "$1" | pnmtoplainpnm; }

# --- info on the shipped samples -----------------------------------------------
cp "$samples"/*.xbm .
shopt -s nullglob
sample_files=(*.xbm)
check "samples to describe" test "${#sample_files[@]}" -gt 0
for f in "${sample_files[@]}"; do
  read -r w h < <(xbmtopbm "$f" | pamfile -machine | awk '{ print $4, $5 }')
  size=$(((w + 31) / 32 * 4 * h))
  run info "$f"
  check "info $f: exit 0, one line" test "$rc" -eq 0 -a "$(wc -l <out.txt)" -eq 1
  check "info $f: $w x $h, $size bytes" \
    has out.txt "$f: $w x $h pixels, 1 bit per pixel, image size $size bytes"
done
run info "${sample_files[@]}"
check "info on every sample: a line each" test "$rc" -eq 0 -a "$(wc -l <out.txt)" -eq "${#sample_files[@]}"

# --- conversions ----------------------------------------------------------------
# An image whose P4 rows hold 0x0A and 0x0D bytes, which text mode would
# change, and a width that is no multiple of 8.
pbmnoise -randomseed=5 37 11 >noise.pbm
{ printf 'P4\n16 4\n'; printf '\n\r\n\r\r\n\r\n'; } >lines.pbm
for f in "${sample_files[@]}"; do
  base=${f%.xbm}
  run convert "$f" "$base.pbm"
  check "$f -> PBM: exit 0" test "$rc" -eq 0
  check "$f -> PBM: the pixels netpbm reads" cmp -s <(xbm_pixels "$f") <(pnmtoplainpnm "$base.pbm")
  run convert "$f" "$base-copy.xbm"
  check "$f -> XBM: the same pixels" cmp -s <(xbm_pixels "$f") <(xbm_pixels "$base-copy.xbm")
done
for img in noise lines; do
  run convert "$img.pbm" "$img.xbm"
  check "$img PBM -> XBM: exit 0" test "$rc" -eq 0
  check "$img PBM -> XBM: netpbm reads the pixels back" same_pixels <(xbmtopbm "$img.xbm") "$img.pbm"
  check "$img PBM -> XBM: lines end in LF alone" no_cr "$img.xbm"
  check "$img XBM: identifier from the file name" has "$img.xbm" "#define ${img}_width "
  run convert "$img.xbm" "$img-back.pbm"
  check "$img XBM -> PBM: the P4 bytes come back" cmp -s "$img-back.pbm" <(pamtopnm "$img.pbm")
  run convert "$img.xbm" "$img-again.xbm"
  check "$img XBM -> XBM: the same text under the new name" \
    cmp -s <(sed "s/${img}_again_/${img}_/" "$img-again.xbm") "$img.xbm"
  run convert "$img.xbm" -
  check "$img XBM -> standard output: the PBM bytes unchanged" cmp -s out.bin "$img-back.pbm"
done
# Inputs told by their content, and standard input in binary mode (the P4
# rows of lines.pbm hold CR and LF bytes).
cp noise.xbm noise-bitmap
run convert noise-bitmap noise-bitmap.pbm
check "XBM without an extension -> PBM" cmp -s noise-bitmap.pbm noise-back.pbm
for img in noise lines; do
  wine "$tool" convert - stdin.pbm <"$img.pbm"
  check "$img PBM on standard input -> PBM: the bytes" cmp -s stdin.pbm "$img-back.pbm"
  wine "$tool" convert - stdin.xbm <"$img.xbm"
  check "$img XBM on standard input -> XBM: the text" \
    cmp -s <(sed "s/stdin_/${img}_/" stdin.xbm) "$img.xbm"
done
run convert --name noise noise.pbm - --format xbm
check "XBM on standard output, --name: the file's text" cmp -s out.bin noise.xbm
# Temporary folders for standard input and output go to %TEMP%.
check "no temporary folder left in %TEMP%" \
  test -z "$(find "${WINEPREFIX:-$HOME/.wine}/drive_c" -name '.xbm-save-*' -print -quit 2>/dev/null)"

# Windows paths: backslashes separate folders, and the identifier is the file
# name's alone.
mkdir -p 'deep/er'
run convert noise.pbm 'deep\er\My Icon.xbm'
check "backslash path: exit 0" test "$rc" -eq 0
check "backslash path: identifier from the file name" has "deep/er/My Icon.xbm" "#define My_Icon_width 37 "
check "backslash path: the pixels" same_pixels <(xbmtopbm "deep/er/My Icon.xbm") noise.pbm

# --- failures: exit 1, the file and the failure in words with its code ------
printf 'hello world\n' >text.xbm
printf '999\nSECTION\n' >drawing.xbm
run info noise.xbm text.xbm missing.xbm drawing.xbm
check "info: exit 1 when a file fails" test "$rc" -eq 1
check "info: the XBM file still described" has out.txt "noise.xbm: 37 x 11 pixels, 1 bit per pixel, image size 88 bytes"
check "info: not XBM" has err.txt "text.xbm: ERR_BAD_DATA (-37): not XBM text"
check "info: a missing file" has err.txt "missing.xbm: ERR_FILE_OPEN (-10): cannot open the file"
check "info: a drawing file" has err.txt "drawing.xbm: ERR_INVALID_FORMAT (-9)"

{ printf 'P4\n16 10\n'; head -c 6 /dev/zero; } >short.pbm
head -c 200 noise.xbm >short.xbm
for out in out.xbm out.pbm; do
  run convert short.pbm "$out"
  check "short PBM -> $out: exit 1" test "$rc" -eq 1
  check "short PBM -> $out: message" has err.txt "short.pbm: ERR_BAD_DATA (-37): PBM data ends early (row 3 of 10)"
  check "short PBM -> $out: nothing written" test ! -e "$out"
  run convert short.xbm "$out"
  check "short XBM -> $out: exit 1 naming the file" test "$rc" -eq 1 -a "$(grep -c '^short.xbm: ERR_' err.txt)" -eq 1
  check "short XBM -> $out: nothing written" test ! -e "$out"
done
run convert missing.xbm out.pbm
check "missing input: exit 1, ERR_FILE_OPEN" test "$rc" -eq 1 -a ! -e out.pbm
check "missing input: message" has err.txt "missing.xbm: ERR_FILE_OPEN (-10)"
run convert noise.pbm 'no\such\folder\x.pbm'
check "missing folder: exit 1 naming the target" has err.txt 'no\such\folder\x.pbm: ERR_FILE_OPEN (-10)'
check "failures leave no temporary folder" no_leftovers

# --- replacing an existing file --------------------------------------------------
mkdir keep
printf 'the old file, which must survive a failed save\n' >keep/old.xbm
cp keep/old.xbm before.txt
run convert short.pbm keep/old.xbm
check "failed save: exit 1" test "$rc" -eq 1
check "failed save: the old file kept" cmp -s before.txt keep/old.xbm
head -c 100000 /dev/zero | tr '\0' 'x' >keep/noise.xbm
run convert noise.pbm keep/noise.xbm
check "save over a longer file: exit 0" test "$rc" -eq 0
check "save over a longer file: exactly the new text" cmp -s noise.xbm keep/noise.xbm
run convert noise.xbm keep/noise.pbm
run convert lines.pbm keep/noise.pbm
check "PBM over an existing PBM: the new bytes" cmp -s keep/noise.pbm lines-back.pbm
check "saves leave no temporary folder" no_leftovers

# --- usage errors: exit 2 ---------------------------------------------------------
for args in "" "frobnicate" "info" "info --bogus noise.xbm" "convert noise.pbm" \
  "convert a b c" "convert noise.pbm out.gif" "convert --format gif noise.pbm out.pbm" \
  "help nosuch"; do
  run $args
  check "usage error (exit 2): xbm $args" test "$rc" -eq 2 -a -s err.txt
done
# Without libpng for the target, writing PNG is a usage error that says so;
# reading it too, but on Windows, whose own codecs read it.
pnmtopng noise.pbm >noise.png
run convert --help
if has out.txt "PNG out: not supported by this" || has out.txt "PNG: not supported by this build"; then
  png_args=("convert noise.pbm out.png" "convert noise.xbm - --format png")
  has out.txt "PNG: not supported by this build" && png_args+=("convert noise.png out.xbm")
  for args in "${png_args[@]}"; do
    run $args
    check "no PNG support: xbm $args: exit 2" test "$rc" -eq 2 -a ! -s out.bin
    check "no PNG support: xbm $args: said in words" has err.txt "PNG is not supported by this build of xbm (it was built without libpng)"
  done
else
  run convert noise.pbm out.png
  check "PNG out" test "$rc" -eq 0 -a "$(head -c 4 out.png | od -An -c | tr -d ' ')" = "211PNG"
  rm -f out.png
fi
check "usage errors leave no output" test ! -e out.gif -a ! -e out.pbm -a ! -e out.xbm -a ! -e out.png
rm noise.png
for args in "--help" "help convert" "info --help"; do
  run $args
  check "help: xbm $args" test "$rc" -eq 0 -a -s out.txt
done

# --- pictures through Windows' own codecs -------------------------------------------
# PNG, JPEG, GIF, BMP and TIFF made by ImageMagick. xbm.exe's bits of each,
# by the threshold and by Floyd-Steinberg, must be its bits of the netpbm
# converter's output of the same file, which xbm.exe reads with the tool's
# own netpbm reader (the code the Linux tool reads it with): exactly for
# PNG (pngtopam -alphapam; the Linux tool's bits of a PNG are its bits of
# that PAM, tests/interop/netpbm.sh), GIF, BMP and TIFF. JPEG by the
# threshold within 1% of the pixels: Windows' decoder rounds its inverse DCT
# and chroma upsampling its own way, moving samples by a step or two, which
# turns only pixels that close to the threshold (Wine's codec, libjpeg, gives
# none); a dither spreads such differences on, so it is not compared. WebP
# is read where the system has its codec, and named where it has none.
if command -v convert >/dev/null; then
  photo() {
    convert -seed 7 -size 61x37 plasma:red-blue \( -size 61x37 gradient:white-black \) \
      -compose multiply -composite -alpha off "$@"
  }
  photo -depth 8 photo8.png
  photo -depth 16 photo16.png
  photo \( -size 61x37 gradient:black-white \) -compose copy_opacity -composite photo_alpha.png
  photo -colors 16 photo_palette.png
  photo -colorspace Gray -depth 8 photo_grey.png
  photo -quality 85 photo.jpg
  photo -colorspace Gray -quality 80 photo_grey.jpg
  photo -colors 32 photo.gif
  photo -colors 32 -interlace GIF photo_interlaced.gif
  photo -type TrueColor photo.bmp
  photo -colors 100 -type Palette photo_rle8.bmp
  photo -depth 8 photo.tif
  photo -depth 8 -compress LZW -colorspace Gray photo_grey.tif
  photo -define webp:lossless=true photo.webp
  # differing A B: the pixels in which two PBM files differ, and their count.
  differing() {
    python3 -c '
import sys
a, b = (open(p, "rb").read().split(b"\n", 2) for p in sys.argv[1:3])
print(sum(bin(x ^ y).count("1") for x, y in zip(a[2], b[2])) if a[1] == b[1] else -1)' "$1" "$2"
  }
  for f in photo8.png photo16.png photo_alpha.png photo_palette.png photo_grey.png \
    photo.jpg photo_grey.jpg photo.gif photo_interlaced.gif photo.bmp photo_rle8.bmp \
    photo.tif photo_grey.tif; do
    case $f in
    *.png) pngtopam -alphapam "$f" ;;
    *.jpg) jpegtopnm "$f" ;;
    *.gif) giftopnm "$f" ;;
    # bmptopnm refuses ImageMagick's RLE8 runs (tests/interop/readers.sh):
    # it reads an uncompressed copy.
    *_rle8.bmp) convert "$f" -compress none bmp:- | bmptopnm ;;
    *.bmp) bmptopnm "$f" ;;
    *.tif) tifftopnm -byrow "$f" ;;
    esac >"$f.pam" 2>/dev/null
    for how in threshold fs; do
      dither=()
      [ "$how" = fs ] && dither=(--dither fs)
      run convert "${dither[@]}" "$f" "$f.$how.pbm"
      check "$f ($how): read through Windows' codecs" test "$rc" -eq 0
      run convert "${dither[@]}" --from pam "$f.pam" "$f.$how.netpbm.pbm"
      case $f in
      *.jpg)
        [ "$how" = fs ] && continue
        n=$(differing "$f.$how.pbm" "$f.$how.netpbm.pbm")
        check "$f ($how): within 1% of the pixels of jpegtopnm's ($n differ)" \
          test "$n" -ge 0 -a "$((n * 100))" -le "$((61 * 37))" ;;
      *) check "$f ($how): the bits of the netpbm converter's pixels" \
        cmp -s "$f.$how.pbm" "$f.$how.netpbm.pbm" ;;
      esac
    done
  done
  run convert photo.webp photo.webp.pbm
  check "WebP: read, or named where the system has no codec" \
    test "$rc" -eq 0 -o "$(grep -c 'a WebP image, which this build of xbm cannot read' err.txt)" -eq 1
else
  echo "pictures through Windows' codecs: not checked (ImageMagick's convert is missing)"
fi

# --- the filter, found by ordinal ---------------------------------------------------
# The kernel DLL has no exports at 100 to 102: the tool refuses it as its
# filter, saying which operations it lacks.
XBM_FILTER="$(dirname "$tool")/corvane_kernel.dll" run info noise.xbm
check "a DLL without the filter's ordinals: exit 1" test "$rc" -eq 1
check "a DLL without the filter's ordinals: said in words" has err.txt "lacks fltInfo, fltLoad or fltSave"
XBM_FILTER="$work/none.dll" run info noise.xbm
check "no filter DLL: exit 1" test "$rc" -eq 1
check "no filter DLL: named, not found" has err.txt "none.dll: not found"

# --- C headers and the terminal view ---------------------------------------------
run convert --layout pages noise.pbm noise.h
check "C header: written" test "$rc" -eq 0 -a -n "$(grep -F 'static const unsigned char noise_bits[] XBM_PROGMEM = {' noise.h)"
check "C header: no CR" no_cr noise.h
xbmtopbm smiley.xbm >smiley.pbm
run view smiley.xbm
# Without a console the output code page is not UTF-8: ASCII, one
# character for 1 x 2 pixels; a UTF-8 console gets half blocks.
cells=ascii
LC_ALL=C grep -qa $'\xe2' out.bin && cells=half
check "view: no CR" no_cr out.bin
check "view: the $cells characters are the picture" \
  cmp -s <(python3 "${checks%/tool_checks.sh}/interop/view_decode.py" $cells lit 16 16 <out.txt | pnmtoplainpnm) \
  <(pnmtoplainpnm smiley.pbm)

echo "xbm.exe under Wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
