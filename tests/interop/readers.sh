#!/usr/bin/env bash
# The readers of photos and other pictures against netpbm's converters of
# their formats: for each picture the tool's bits of the file must be the
# tool's bits of the converter's netpbm output (jpegtopnm, giftopnm,
# dwebp -pam, bmptopnm, tifftopnm), by the threshold and by a dither (which
# takes every sample's full value), so the same luminance rule judges the
# same pixels. The pictures are made here by ImageMagick in the variants
# each reader takes apart; a transparent pixel is composited over white on
# both sides (the converters' alpha, where they put it apart, is joined to
# their colours by pamstack). JPEG is held exactly too: the tool and
# jpegtopnm decode through the same libjpeg with the same settings (the
# accurate integer DCT, smooth chroma upsampling), so the decoders' rounding
# cannot differ; a build through other decoders (Windows' own) has its own
# measure in tests/windows/tool.sh. A file of a kind a build cannot read
# must say which kind it is.
# Usage: readers.sh XBM_TOOL
set -uo pipefail
tool=$(realpath "$1")
for p in convert identify jpegtopnm giftopnm dwebp bmptopnm tifftopnm pamstack pamdepth python3; do
  command -v "$p" >/dev/null || { echo "missing program: $p"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  echo "FAILED: $*"
}
# same_bits NAME FILE NETPBM: the tool's PBM of FILE and of NETPBM, by the
# threshold and by Floyd-Steinberg, byte for byte.
same_bits() {
  local name=$1 file=$2 netpbm=$3 how
  for how in threshold fs; do
    local args=()
    [ "$how" = fs ] && args=(--dither fs)
    rm -f a.pbm b.pbm
    if ! "$tool" convert "${args[@]}" "$file" a.pbm 2>err.txt; then
      fail "$name ($how): the tool refuses the file: $(cat err.txt)"
    elif ! "$tool" convert "${args[@]}" --from pam "$netpbm" b.pbm 2>err.txt; then
      fail "$name ($how): the tool refuses the converter's output: $(cat err.txt)"
    elif cmp -s a.pbm b.pbm; then
      pass
    else
      fail "$name ($how): $(python3 - a.pbm b.pbm <<'PY'
import sys
def bits(p):
    d = open(p, 'rb').read()
    head = d.split(b'\n', 2)
    return head[1], d[len(head[0]) + len(head[1]) + 2:]
(sa, a), (sb, b) = bits(sys.argv[1]), bits(sys.argv[2])
if sa != sb:
    print(f'sizes {sa.decode()} and {sb.decode()}')
else:
    n = sum(bin(x ^ y).count('1') for x, y in zip(a, b))
    print(f'{n} pixels differ')
PY
)"
    fi
  done
}
# picture SIZE OUT [ARG...]: a photo-like picture (plasma with a fixed seed,
# a gradient and lines of text) made by ImageMagick.
picture() {
  local size=$1 out=$2
  shift 2
  convert -seed 7 -size "$size" plasma:red-blue \( -size "$size" gradient:white-black \) \
    -compose multiply -composite -fill yellow -draw 'line 0,0 40,30' \
    -alpha off "$@" "$out"
}
# An alpha channel over the picture: opaque, half and fully transparent
# bands.
with_alpha() {
  convert "$1" \( -size "$(identify -format %wx%h "$1")" gradient:white-black \
    -fill black -draw 'rectangle 0,0 6,200' \) -alpha off -compose copy_opacity -composite "${@:2}"
}

# --- JPEG -----------------------------------------------------------------
picture 97x61 rgb.jpg -quality 85
picture 97x61 rgb444.jpg -quality 90 -sampling-factor 1x1
picture 97x61 grey.jpg -colorspace Gray -quality 75
picture 97x61 progressive.jpg -interlace JPEG -quality 80
picture 96x64 cmyk.jpg -colorspace CMYK -quality 80
for f in rgb rgb444 grey progressive cmyk; do
  jpegtopnm "$f.jpg" >"$f.jpg.pnm" 2>/dev/null
  same_bits "JPEG $f" "$f.jpg" "$f.jpg.pnm"
done

# --- GIF --------------------------------------------------------------------
picture 93x57 palette.gif -colors 64
picture 93x57 interlaced.gif -colors 16 -interlace GIF
picture 40x30 transparent.png
with_alpha transparent.png -colors 32 transparent.gif
# An animation: the first frame is the picture, the second its negative.
picture 31x17 frame1.png
convert frame1.png -negate frame2.png
convert -delay 10 frame1.png frame2.png -loop 0 animated.gif
for f in palette interlaced animated; do
  giftopnm "$f.gif" >"$f.gif.pnm" 2>/dev/null
  same_bits "GIF $f" "$f.gif" "$f.gif.pnm"
done
giftopnm -alphaout=transparent.alpha.pbm transparent.gif >transparent.gif.ppm 2>/dev/null
pamdepth 255 transparent.alpha.pbm >transparent.alpha.pgm 2>/dev/null
pamstack -tupletype=RGB_ALPHA transparent.gif.ppm transparent.alpha.pgm >transparent.gif.pam 2>/dev/null
same_bits "GIF transparent" transparent.gif transparent.gif.pam

# --- WebP -------------------------------------------------------------------
picture 75x43 photo.png
with_alpha photo.png photo_alpha.png
convert photo_alpha.png -define webp:lossless=true lossless_alpha.webp
convert photo.png -define webp:lossless=true lossless.webp
convert photo.png -quality 70 lossy.webp
convert photo_alpha.png -quality 70 lossy_alpha.webp
for f in lossless_alpha lossless lossy lossy_alpha; do
  dwebp -quiet -pam "$f.webp" -o "$f.webp.pam"
  same_bits "WebP $f" "$f.webp" "$f.webp.pam"
done

# --- BMP --------------------------------------------------------------------
picture 45x29 bits1.bmp -monochrome
picture 45x29 bits4.bmp -colors 16 -type Palette
picture 45x29 bits8.bmp -colors 200 -type Palette -compress none
# ImageMagick's 8-bit palettes are run-length compressed (RLE8) unless told
# otherwise; bmptopnm refuses its runs, which reach past the row's end ("too
# many pixels in encoded mode"), so the compressed file is held to
# bmptopnm's pixels of the uncompressed one.
picture 45x29 rle8.bmp -colors 200 -type Palette
picture 45x29 bits24.bmp -type TrueColor
picture 45x29 bits32.bmp -define bmp:format=bmp4 -type TrueColorAlpha
# Top-down: the 24-bit file's rows put first-first under a negative height.
python3 - bits24.bmp topdown.bmp <<'PY'
import struct, sys
d = bytearray(open(sys.argv[1], 'rb').read())
off = struct.unpack_from('<I', d, 10)[0]
w, h = struct.unpack_from('<ii', d, 18)
stride = (w * 3 + 3) // 4 * 4
rows = [d[off + y * stride: off + (y + 1) * stride] for y in range(h)]
struct.pack_into('<i', d, 22, -h)
d[off:off + h * stride] = b''.join(reversed(rows))
open(sys.argv[2], 'wb').write(d)
PY
# bits_compression FILE: the header's bits a pixel and compression.
bits_compression() {
  python3 -c "import struct,sys; print(*struct.unpack_from('<HI', open(sys.argv[1],'rb').read(), 28))" "$1"
}
for f in bits1:1\ 0 bits4:4\ 0 bits8:8\ 0 bits24:24\ 0 bits32:32\ 3 topdown:24\ 0 rle8:8\ 1; do
  name=${f%%:*} want=${f#*:}
  got=$(bits_compression "$name.bmp")
  [ "$got" = "$want" ] || fail "BMP $name: ImageMagick wrote bits a pixel, compression $got"
  from=$name
  [ "$name" = rle8 ] && from=bits8
  bmptopnm "$from.bmp" >"$name.bmp.pnm" 2>/dev/null
  same_bits "BMP $name" "$name.bmp" "$name.bmp.pnm"
done

# --- TIFF -------------------------------------------------------------------
# tifftopnm reads row by row (-byrow) at the file's depth, as the tool does;
# tiled files it reads whole through libtiff's RGBA interface, at 8 bits, so
# those are made at 8 bits.
picture 53x37 grey8.tif -colorspace Gray -depth 8
picture 53x37 grey16.tif -colorspace Gray -depth 16
picture 53x37 bits1.tif -monochrome -depth 1
picture 53x37 rgb8.tif -depth 8 -compress LZW
picture 53x37 rgb16.tif -depth 16 -compress Zip
picture 53x37 palette.tif -colors 50 -type Palette
picture 53x37 strips.tif -depth 8 -define tiff:rows-per-strip=5
picture 53x37 tiled.tif -depth 8 -define tiff:tile-geometry=16x16
picture 53x37 tiled_grey.tif -depth 8 -colorspace Gray -define tiff:tile-geometry=32x16
for f in grey8 grey16 bits1 rgb8 rgb16 palette strips; do
  tifftopnm -byrow "$f.tif" >"$f.tif.pnm" 2>/dev/null
  same_bits "TIFF $f" "$f.tif" "$f.tif.pnm"
done
for f in tiled tiled_grey; do
  tifftopnm "$f.tif" >"$f.tif.pnm" 2>/dev/null
  same_bits "TIFF $f" "$f.tif" "$f.tif.pnm"
done

# --- Kinds without a reader are named -----------------------------------------
# A JPEG 2000 codestream, a HEIF file's first box and a Photoshop file's
# header: pictures the tool knows by their signatures and reads not at all.
printf '\xff\x4f\xff\x51\x00\x2f\x00\x00' >code.j2k
printf '\x00\x00\x00\x18ftypheic\x00\x00\x00\x00mif1heic' >photo.heic
printf '8BPS\x00\x01\x00\x00\x00\x00\x00\x00' >layers.psd
for f in code.j2k:JPEG\ 2000 photo.heic:HEIF layers.psd:Photoshop; do
  file=${f%%:*} kind=${f#*:}
  if "$tool" convert "$file" out.pbm 2>err.txt; then
    fail "$file: converted"
  elif grep -q "$kind image, which this build of xbm cannot read" err.txt; then
    pass
  else
    fail "$file: $(cat err.txt)"
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
