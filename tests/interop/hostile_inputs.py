#!/usr/bin/env python3
"""Writes the hostile inputs of hostile.sh into a folder, with a manifest.

  hostile_inputs.py FOLDER

Each line of FOLDER/manifest.tsv: file name, then the words its failure
message must hold (empty: any failure in words will do). Every file must
make the tool fail with exit 1, a message and no output."""
import os
import struct
import sys
import zlib

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
manifest = []


def put(name, data, words=''):
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)
    manifest.append((name, words))


def cuts(name, data, first, last=None):
    """The file cut short at every offset from `first` up to `last`
    (exclusive; default: the whole file's length)."""
    stem, ext = os.path.splitext(name)
    for n in range(first, len(data) if last is None else last):
        put(f'{stem}_cut{n:04d}{ext}', data[:n])


# --- netpbm (named .pbm, whatever the kind: the tool reads P1 to P7 by
# their signature) ----------------------------------------------------------
sizes = {'0': b'0', 'negative': b'-3', '2^31': b'2147483648',
         '2^32+1': b'4294967297'}
words = {'0': 'image without pixels', 'negative': 'is negative',
         '2^31': 'is above 2147483647', '2^32+1': 'is above 2147483647'}
for key, value in sizes.items():
    put(f'pbm_width_{key}.pbm', b'P4\n' + value + b' 2\n\xff\xff', words[key])
    put(f'pgm_height_{key}.pbm', b'P5\n2 ' + value + b'\n255\n\x00\x00', words[key])
    put(f'ppm_plain_width_{key}.pbm', b'P3\n' + value + b' 1\n255\n0 0 0\n', words[key])
    put(f'pam_width_{key}.pbm', b'P7\nWIDTH ' + value +
        b'\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n\x00', words[key])
    put(f'pam_height_{key}.pbm', b'P7\nWIDTH 1\nHEIGHT ' + value +
        b'\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n\x00', words[key])
for maxval, said in ((b'0', 'is 0'), (b'65536', 'is above 65535')):
    m = maxval.decode()
    put(f'pgm_maxval_{m}.pbm', b'P5\n1 1\n' + maxval + b'\n\x00\x00', 'maxval ' + said)
    put(f'ppm_plain_maxval_{m}.pbm', b'P3\n1 1\n' + maxval + b'\n0 0 0\n', 'maxval ' + said)
    put(f'pam_maxval_{m}.pbm', b'P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL ' + maxval +
        b'\nTUPLTYPE GRAYSCALE\nENDHDR\n\x00\x00', 'MAXVAL ' + said)
put('pam_depth_0.pbm', b'P7\nWIDTH 1\nHEIGHT 1\nDEPTH 0\nMAXVAL 1\nTUPLTYPE GRAYSCALE\nENDHDR\n', 'DEPTH is 0')
# Plain PBM holds 0, 1, white space and comments, nothing else.
for key, byte in (('2', b'2'), ('letter', b'x'), ('high_byte', b'\x80'), ('nul', b'\x00')):
    put(f'pbm_plain_{key}.pbm', b'P1\n4 1\n0 1 ' + byte + b' 0\n', 'a byte other than 0, 1 or white space')
put('pgm_plain_letter.pbm', b'P2\n2 1\n255\n12 ab\n', 'not a digit or white space')
put('ppm_plain_junk_after_sample.pbm', b'P3\n1 1\n255\n12x3 4\n', 'not a digit or white space')
put('pgm_sample_above_maxval.pbm', b'P5\n2 1\n100\n\x10\xc8', 'sample above the maxval 100')
put('pgm16_sample_above_maxval.pbm', b'P5\n1 1\n1000\n\x03\xe9', 'sample above the maxval 1000')
put('ppm_plain_sample_above_maxval.pbm', b'P3\n1 1\n7\n1 2 8\n', 'sample above the maxval 7')
put('pam_sample_above_maxval.pbm', b'P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 9\n'
    b'TUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n\x05\x0a', 'sample above the maxval 9')
pam = b'P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\n'
put('pam_no_tuple_type.pbm', pam + b'ENDHDR\n\x00\x00\x00', "tuple type ''")
put('pam_unknown_tuple_type.pbm', pam + b'TUPLTYPE CMYK\nENDHDR\n\x00\x00\x00', "tuple type 'CMYK'")
put('pam_rgb_depth_1.pbm', pam.replace(b'DEPTH 3', b'DEPTH 1') + b'TUPLTYPE RGB\nENDHDR\n\x00',
    'needs DEPTH 3, not 1')
put('pam_bw_maxval_255.pbm', pam.replace(b'DEPTH 3', b'DEPTH 1') +
    b'TUPLTYPE BLACKANDWHITE\nENDHDR\n\x00', 'with MAXVAL 255 (it must be 1)')
put('pam_no_endhdr.pbm', pam + b'TUPLTYPE RGB\n', 'ends before ENDHDR')
put('pam_repeated_width.pbm', pam + b'WIDTH 2\nTUPLTYPE RGB\nENDHDR\n\x00\x00\x00', 'repeats WIDTH')
put('pam_unknown_line.pbm', pam + b'COLOURS 3\nTUPLTYPE RGB\nENDHDR\n\x00\x00\x00', 'unknown kind')
put('pam_long_line.pbm', pam + b'TUPLTYPE ' + b'R' * 5000 + b'\nENDHDR\n', 'longer than 1024 bytes')
# One byte past the longest line taken (netpbm.sh reads one of 1024).
put('pam_line_1025.pbm', b'P7\n#' + b'x' * 1024 + b'\n', 'longer than 1024 bytes')
# Each _ALPHA tuple type with a DEPTH one short of its samples.
for tuple_type, depth in (('BLACKANDWHITE_ALPHA', 2), ('GRAYSCALE_ALPHA', 2), ('RGB_ALPHA', 4)):
    maxval = b'1' if tuple_type.startswith('BLACK') else b'255'
    put(f'pam_{tuple_type.lower()}_depth_{depth - 1}.pbm',
        b'P7\nWIDTH 1\nHEIGHT 1\nDEPTH %d\nMAXVAL %s\nTUPLTYPE %s\nENDHDR\n\x00\x00\x00\x00'
        % (depth - 1, maxval, tuple_type.encode()), f'needs DEPTH {depth}, not {depth - 1}')
put('pam_xv_thumbnail.pbm', b'P7 332\n#XVVERSION:Version 2.28\n', 'not followed by a line end')

# Cut short at every offset past the signature (without it, which reader
# sees the file is the command line's business).
cuts('pbm_raw.pbm', b'P4\n10 3\n\x55\x40\xf8\x00\x0f\xc0', 2)
cuts('pbm_plain.pbm', b'P1\n# c\n5 2\n01010 1 1 1 0 0', 2)
cuts('pgm16_raw.pbm', b'P5\n3 2\n65535\n' + bytes(range(12)), 2)
cuts('ppm_raw.pbm', b'P6 2 2 255\n' + bytes(range(0, 240, 20)), 2)
# A plain sample cut short is still a number: cut up to the last one.
ppm_plain = b'P3\n2 1\n255\n255 0 0  0 128 7\n'
cuts('ppm_plain.pbm', ppm_plain, 2, ppm_plain.index(b' 7\n') + 1)
cuts('pam_rgba16.pbm', b'P7\nWIDTH 2\nHEIGHT 2\nDEPTH 4\nMAXVAL 65535\n'
     b'TUPLTYPE RGB_ALPHA\nENDHDR\n' + bytes(range(32)), 2)


# --- PNG ----------------------------------------------------------------------
def chunk(kind, data, crc=None):
    body = kind + data
    crc = zlib.crc32(body) if crc is None else crc
    return struct.pack('>I', len(data)) + body + struct.pack('>I', crc)


def ihdr(w, h, depth, ctype, interlace=0):
    return chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, ctype, 0, 0, interlace))


SIG = b'\x89PNG\r\n\x1a\n'
IEND = chunk(b'IEND', b'')


def png(w, h, depth, ctype, raw, interlace=0, extra=b''):
    return (SIG + ihdr(w, h, depth, ctype, interlace) + extra +
            chunk(b'IDAT', zlib.compress(raw)) + IEND)


def adam7_rows(w, h, row_bytes):
    """The filter bytes and zero pixels of every pass row."""
    raw = b''
    for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
                           (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
        cols, rows = len(range(x0, w, dx)), len(range(y0, h, dy))
        if cols and rows:
            raw += (b'\x00' + bytes(row_bytes(cols))) * rows
    return raw


# 100000 x 100000 in a few kilobytes: the first 40 rows, then the data ends.
big = 100000
z = zlib.compressobj(9)
start = z.compress((b'\x00' + bytes(big)) * 40) + z.flush(zlib.Z_SYNC_FLUSH)
put('png_100000x100000.png', SIG + ihdr(big, big, 8, 0) + chunk(b'IDAT', start) + IEND, 'PNG: ')
put('png_100000x100000_interlaced.png', SIG + ihdr(big, big, 8, 0, 1) + chunk(b'IDAT', start) + IEND,
    'interlaced PNG of 100000 x 100000 pixels')
# Interlaced and held whole: one more row than 128 MiB of rows holds.
put('png_interlaced_32768x32769.png', SIG + ihdr(32768, 32769, 1, 0, 1) + chunk(b'IDAT', start) + IEND,
    'up to 134217728 bytes')
put('png_interlaced_1x134217729.png', SIG + ihdr(1, 134217729, 1, 0, 1) + chunk(b'IDAT', start) + IEND,
    'up to 134217728 bytes')
put('png_width_2^24+1.png', SIG + ihdr((1 << 24) + 1, 1, 1, 0) + chunk(b'IDAT', zlib.compress(b'\x00')) + IEND,
    '16777217 pixels wide')
for key, w, h in (('width_0', 0, 1), ('height_0', 1, 0), ('width_2^31', 1 << 31, 1),
                  ('height_2^32-1', 1, (1 << 32) - 1)):
    put(f'png_{key}.png', SIG + ihdr(w, h, 8, 0) + chunk(b'IDAT', zlib.compress(b'\x00\x00')) + IEND, 'PNG: ')
put('png_depth_3.png', SIG + ihdr(1, 1, 3, 0) + chunk(b'IDAT', zlib.compress(b'\x00\x00')) + IEND, 'PNG: ')
grey = png(3, 2, 8, 0, b'\x00\x01\x02\x03' * 2)
bad_ihdr = SIG + ihdr(3, 2, 8, 0)[:-4] + b'\x00\x00\x00\x00' + grey[33:]
put('png_bad_crc_ihdr.png', bad_ihdr, 'CRC')
idat = chunk(b'IDAT', zlib.compress(b'\x00\x01\x02\x03' * 2))
put('png_bad_crc_idat.png', grey[:33] + idat[:-4] + b'\x00\x00\x00\x00' + IEND, 'CRC')
# A text chunk declaring 2 GiB in a file of a few bytes.
put('png_ztxt_2gib.png', SIG + ihdr(1, 1, 8, 0) + struct.pack('>I', 0x7fffffff) + b'zTXtx\x00',
    'the file ends early')
put('png_no_idat.png', SIG + ihdr(3, 2, 8, 0) + IEND, 'PNG: ')
plte2 = chunk(b'PLTE', bytes([0, 0, 0, 255, 255, 255]))
put('png_palette_index_3_of_2.png', png(4, 1, 2, 3, b'\x00\x1b', extra=plte2),
    'row 0 has palette index 2, beyond the 2 colours')
plte4 = chunk(b'PLTE', bytes(range(12)))
put('png_palette_index_200_of_4.png', png(3, 1, 8, 3, b'\x00\x01\xc8\x02', extra=plte4),
    'palette index 200, beyond the 4 colours')
put('png_interlaced_palette_index_5_of_4.png',
    png(3, 3, 8, 3, b'\x00\x05' + adam7_rows(3, 3, lambda c: c)[2:], 1, extra=plte4),
    'row 0 has palette index 5, beyond the 4 colours')

# Cut short at every offset past the signature: the rows and the end of
# the image (IEND) are all read.
rgb8 = png(7, 5, 8, 2, b''.join(b'\x00' + bytes((x * 37 + y) % 256 for x in range(21)) for y in range(5)))
rgba16 = png(5, 4, 16, 6, b''.join(b'\x00' + bytes((x * 11 + y) % 256 for x in range(40)) for y in range(4)))
grey16_interlaced = png(9, 9, 16, 0, adam7_rows(9, 9, lambda c: 2 * c), 1)
palette_interlaced = png(6, 6, 4, 3, adam7_rows(6, 6, lambda c: (c + 1) // 2), 1, extra=plte4)
for name, data in (('png_rgb8.png', rgb8), ('png_rgba16.png', rgba16),
                   ('png_grey16_interlaced.png', grey16_interlaced),
                   ('png_palette4_interlaced.png', palette_interlaced)):
    cuts(name, data, 8)

with open(os.path.join(folder, 'manifest.tsv'), 'w') as f:
    for name, said in manifest:
        f.write(f'{name}\t{said}\n')
