#!/usr/bin/env bash
# Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.
# The files are committed; run this again after changing it.
set -euo pipefail
cd "$(dirname "$0")"
rm -rf corpus
mkdir -p corpus/load corpus/save corpus/text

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
