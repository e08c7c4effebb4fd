#!/usr/bin/env bash
# Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.
# The files are committed; run this again after changing it.
set -euo pipefail
cd "$(dirname "$0")"
rm -rf corpus
mkdir -p corpus/load corpus/save corpus/text corpus/netpbm corpus/png corpus/dither

# fuzz_load: XBM texts and near misses.
l=corpus/load
printf '#define t_width 16\n#define t_height 2\nstatic unsigned char t_bits[] = {\n 0x01, 0x80, 0xff, 0x00 };\n' >$l/byte16x2.xbm
printf '#define t_width 16\r\n#define t_height 2\r\nstatic char t_bits[] = {\r\n1,128,\r\n255,0};\r\n' >$l/crlf.xbm
printf '#define w_width 24\n#define w_height 2\nstatic unsigned short w_bits[] = { 0x0001, 0x0080,\n 0xffff, 0x1234 };\n' >$l/word24x2.xbm
printf '#define a_x_hot 3\n#define a_width 8\n#define b_height 3\nstatic unsigned char a_x_bits[]\n=\n{ 01, 0200, , 0x, 077 /* c */, 0xff };\n' >$l/oddities.xbm
printf '#define t_width 0x10\n#define t_height 2\nstatic unsigned char t_bits[] = {' >$l/cut_before_data.xbm
printf '999\nDXF comment\n0\nSECTION\n' >$l/dxf.txt
printf '0\nSECTION\n#define t_width 8\n#define t_height 1\nstatic char t_bits[] = { 1 };\n' >$l/dxf_then_xbm.txt
{ printf '#define t_width 2000\n#define t_height 1\nstatic unsigned char t_bits[] = {\n'
  for i in $(seq 250); do printf '0x%02x,' $((i % 256)); done; printf '};\n'; } >$l/long_line.xbm
printf '#define t_width -8\n#define t_height 2147483647\nstatic unsigned char t_bits[] = { 0 };\n' >$l/extreme_sizes.xbm

# fuzz_save: width (2 bytes, little-endian, modulo 313, minus 12), height
# (2 bytes, modulo 27, minus 2), source and prepared orientation codes,
# colour byte, name length, name, then row bytes.
s=corpus/save
printf '\x1c\x00\x04\x00\x01\x01\xff\x0cC:\\out\\t.xbm\x01\x80\xff\x00' >$s/16x2_top_down
printf '\x1c\x00\x04\x00\x03\x01\x00\x0aa b.c\\d.xbm\x01\x80\xff\x00' >$s/16x2_inverted_bottom_up
printf '\x0f\x00\x07\x00\x01\x06\x80\x05x.xbm\xaa\x55' >$s/transposed_3x5
printf '\x0c\x00\x02\x00\x01\x01\x7f\x01z' >$s/empty
printf '\x38\x01\x05\x00\x01\x01\x7e\x02#d\x00' >$s/wide
# A 0-wide image under a name longer than the identifier's limit (from a
# finding of fuzz_save: it reads back as bad data, not as a 0 width).
{ printf '\x0c\x00\x03\x00\x04\x04\xe0\xe0'; printf 'n%.0s' $(seq 224); } >$s/zero_wide_long_name

# fuzz_text: numbers and lines.
t=corpus/text
printf ' \t-0x7fffffff, 0200, 1\n' >$t/numbers
printf '0xffffffff\r\r\n\n-2147483648\r99999999999' >$t/overflow
printf '0x, +, -0, 0X1g\n\t\t\n' >$t/bare_prefix
{ for i in $(seq 60); do printf '0x%02x, ' $i; done; printf '\n'; } >$t/long_line

# fuzz_netpbm: every signature, plain and raw, one- and two-byte samples,
# comments, each PAM tuple type.
n=corpus/netpbm
printf 'P1\n# c\n10 2\n0101010101\n1 1 1 1 1 0 0 0 0 0\n' >$n/plain.pbm
printf 'P4\n10 2\n\x55\x40\xf8\x00' >$n/raw.pbm
printf 'P2\n3 2\n7\n0 3 4\n7 #c\n 1 2\n' >$n/plain.pgm
printf 'P5 3 2 255\n\x00\x7f\x80\xff\x10\x90' >$n/raw.pgm
printf 'P5\n2 2\n65535\n\x7f\xff\x80\x00\x00\x01\xff\xff' >$n/raw16.pgm
printf 'P3\n2 2\n255\n255 0 0  0 255 0\n0 0 255  128 128 128\n' >$n/plain.ppm
printf 'P6\n2 1\n1000\n\x03\xe8\x00\x00\x01\xf4\x01\xf4\x01\xf4\x01\xf4' >$n/raw16.ppm
printf 'P7\nWIDTH 3\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n\x00\x01\x00' >$n/bw.pam
printf 'P7\n# c\nWIDTH 2\nHEIGHT 2\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n\x00\xff\x00\x00\xff\x80\x40\xc0' >$n/grey_alpha.pam
printf 'P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\x00\x00\x00\x00\x80\x00' >$n/rgba16.pam
printf 'P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 3\nTUPLTYPE RGB\nENDHDR\n\x01\x02\x03\x00\x00' >$n/extra_planes.pam

# fuzz_png: every colour type and bit depth, transparency, interlaced
# images of sizes that leave some passes empty.
python3 - corpus/png <<'PY'
import struct, sys, zlib
out = sys.argv[1]
def chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))
def png(name, w, h, depth, ctype, rows, interlace=0, extra=b''):
    ihdr = struct.pack('>IIBBBBB', w, h, depth, ctype, 0, 0, interlace)
    raw = b''.join(b'\x00' + r for r in rows)
    data = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + extra +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
    open(f'{out}/{name}.png', 'wb').write(data)
def row(values, depth):
    bits = ''.join(format(v, f'0{depth}b') for v in values)
    bits += '0' * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
def passes(w, h, pixel, depth):
    # Adam7 pass rows, each pixel given as a list of samples.
    starts = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
              (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    rows = []
    for x0, y0, dx, dy in starts:
        xs = range(x0, w, dx)
        if not xs:
            continue
        for y in range(y0, h, dy):
            rows.append(row([s for x in xs for s in pixel(x, y)], depth))
    return rows
for depth in (1, 2, 4, 8, 16):
    m = (1 << depth) - 1
    png(f'grey{depth}', 9, 3, depth, 0,
        [row([(x * m // 8 + y) % (m + 1) for x in range(9)], depth) for y in range(3)])
png('grey8_trns', 4, 1, 8, 0, [bytes([0, 10, 200, 255])], extra=chunk(b'tRNS', b'\x00\x0a'))
png('rgb8', 3, 2, 8, 2, [bytes([255, 0, 0, 0, 255, 0, 0, 0, 255]), bytes([128] * 9)])
png('rgb16', 2, 1, 16, 2, [struct.pack('>6H', 65535, 0, 0, 32767, 32768, 32768)])
png('grey_alpha8', 3, 1, 8, 4, [bytes([0, 255, 0, 0, 0, 128])])
png('rgba16', 2, 1, 16, 6, [struct.pack('>8H', 0, 0, 0, 65535, 0, 0, 0, 1000)])
plte = chunk(b'PLTE', bytes([0, 0, 0, 255, 255, 255, 200, 30, 30]))
for depth in (1, 2, 4, 8):
    png(f'palette{depth}', 5, 2, depth, 3,
        [row([x % 3 if depth > 1 else x % 2 for x in range(5)], depth)] * 2,
        extra=plte + chunk(b'tRNS', b'\xff\x00'))
png('interlaced_grey8_9x9', 9, 9, 8, 0,
    passes(9, 9, lambda x, y: [(x * 29 + y * 7) % 256], 8), interlace=1)
png('interlaced_rgba8_3x5', 3, 5, 8, 6,
    passes(3, 5, lambda x, y: [x * 80, y * 50, 0, 255 - x * y * 10], 8), interlace=1)
# A text chunk declaring 2 GiB (from a finding of fuzz_png: libpng
# allocated what such chunks declare; the reader now passes them over).
open(f'{out}/ztxt_2gib.png', 'wb').write(
    b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 0, 0, 0, 0)) +
    struct.pack('>I', 0x7fffffff) + b'zTXtx\x00')
png('interlaced_grey1_1x1', 1, 1, 1, 0, passes(1, 1, lambda x, y: [1], 1), interlace=1)
PY

# fuzz_dither: settings (method and flags, extra samples, maxval, threshold,
# width less one), then samples: each method on 8-bit grey ramps and on
# 16-bit RGB with alpha and an extra sample, a threshold of 0 (inverted)
# and of full scale.
python3 - corpus/dither <<'PY'
import struct, sys
out = sys.argv[1]
def seed(name, flags, extra, maxval, threshold, width, samples):
    head = struct.pack('>BBHHB', flags, extra, maxval, threshold, width - 1)
    open(f'{out}/{name}', 'wb').write(head + bytes(samples))
for method in range(4):
    seed(f'grey_{method}', method, 0, 255, 5000, 16,
         [(i * 37) % 256 for i in range(16 * 4)])
    seed(f'rgba16_{method}', method | 8 | 16 | 32, 1, 1000, 0, 5,
         [(i * 53) % 256 for i in range(5 * 5 * 2 * 4)])
seed('threshold_0_inverted', 4, 0, 1, 0, 8, [0, 1, 0, 1, 1, 0, 1, 0])
seed('threshold_full', 0, 0, 7, 10000, 3, [7, 7, 0, 3, 7, 6])
PY

# The readers of photos and other pictures: small images in the variants
# their readers take apart, made by ImageMagick (convert).
mkdir -p corpus/jpeg corpus/gif corpus/webp corpus/bmp corpus/tiff
picture() { convert -size 13x7 gradient:red-blue -fill white -draw 'point 3,3' "$@"; }
picture -quality 80 corpus/jpeg/rgb.jpg
picture -colorspace Gray -quality 60 corpus/jpeg/grey.jpg
picture -interlace JPEG -quality 70 corpus/jpeg/progressive.jpg
picture -sampling-factor 2x2 -quality 50 corpus/jpeg/subsampled.jpg
picture -colorspace CMYK -quality 70 corpus/jpeg/cmyk.jpg
# EXIF's orientation tag, 6 (turned a quarter right), in an APP1 segment
# put after the start marker.
python3 - corpus/jpeg <<'PY'
import struct, sys
d = sys.argv[1]
jpg = open(f'{d}/rgb.jpg', 'rb').read()
ifd = struct.pack('<H', 1) + struct.pack('<HHIHH', 0x0112, 3, 1, 6, 0) + b'\0\0\0\0'
exif = b'Exif\0\0' + b'II*\0' + struct.pack('<I', 8) + ifd
open(f'{d}/exif_orientation6.jpg', 'wb').write(
    jpg[:2] + b'\xff\xe1' + struct.pack('>H', len(exif) + 2) + exif + jpg[2:])
PY
picture -colors 8 corpus/gif/palette.gif
picture -colors 4 -interlace GIF corpus/gif/interlaced.gif
convert -size 6x5 xc:none -fill black -draw 'rectangle 1,1 3,3' corpus/gif/transparent.gif
convert -delay 10 -size 4x3 xc:red xc:blue -loop 0 corpus/gif/animated.gif
picture -define webp:lossless=true corpus/webp/lossless.webp
picture -quality 50 corpus/webp/lossy.webp
convert -size 6x5 xc:none -fill black -draw 'rectangle 1,1 3,3' -define webp:lossless=true corpus/webp/alpha.webp
picture -monochrome corpus/bmp/bits1.bmp
picture -colors 12 -type Palette corpus/bmp/bits4.bmp
picture -colors 60 -type Palette -compress none corpus/bmp/bits8.bmp
picture -colors 60 -type Palette corpus/bmp/rle8.bmp
picture -type TrueColor corpus/bmp/bits24.bmp
picture -define bmp:format=bmp4 -type TrueColorAlpha corpus/bmp/bits32.bmp
python3 - corpus/bmp <<'PY'
import struct, sys
d = sys.argv[1]
# Top-down (a negative height), 16 bits a pixel with BI_BITFIELDS 5-6-5.
w, h = 3, 2
rows = b''.join(struct.pack('<3H', 0xF800, 0x07E0, 0x001F) + b'\0\0' for _ in range(h))
info = struct.pack('<IiiHHIIiiII', 40, w, -h, 1, 16, 3, len(rows), 2835, 2835, 0, 0)
masks = struct.pack('<3I', 0xF800, 0x07E0, 0x001F)
off = 14 + len(info) + len(masks)
open(f'{d}/top_down565.bmp', 'wb').write(
    b'BM' + struct.pack('<IHHI', off + len(rows), 0, 0, off) + info + masks + rows)
# RLE4 of 7 x 3 pixels: a run, a literal, a move, the ends of a line and of
# the bitmap.
pal = b''.join(bytes([i * 16, 255 - i * 16, i * 8, 0]) for i in range(16))
rle = bytes([5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 2, 2, 0, 2, 0x77, 0, 0, 0, 1])
info = struct.pack('<IiiHHIIiiII', 40, 7, 3, 1, 4, 2, len(rle), 0, 0, 16, 0)
off = 14 + len(info) + len(pal)
open(f'{d}/rle4.bmp', 'wb').write(
    b'BM' + struct.pack('<IHHI', off + len(rle), 0, 0, off) + info + pal + rle)
PY
picture -colorspace Gray corpus/tiff/grey8.tif
picture -colorspace Gray -depth 16 corpus/tiff/grey16.tif
picture -monochrome corpus/tiff/bits1.tif
picture -compress LZW corpus/tiff/rgb_lzw.tif
picture -colors 5 -type Palette corpus/tiff/palette.tif
picture -define tiff:tile-geometry=16x16 corpus/tiff/tiled.tif
picture -compress JPEG corpus/tiff/jpeg.tif
convert -size 6x5 xc:none -fill black -draw 'rectangle 1,1 3,3' corpus/tiff/alpha.tif
