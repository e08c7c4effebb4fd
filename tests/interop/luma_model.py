#!/usr/bin/env python3
"""Random PAM images, and the PBM the tool must make of them.

  luma_model.py random KIND WIDTH HEIGHT MAXVAL SEED > image.pam
  luma_model.py expect image.pam > expected.pbm
  luma_model.py grey image.pam > grey.pgm

KIND: grey, rgb, grey_alpha, rgb_alpha, bw_alpha; or edges16, fixed 16-bit
RGBA pixels whose colour goes the other way when the samples are cut to
their high bytes (any size and seed give the same image). The expectation
is the
tool's rule written out once more: a pixel is black when 0.299 R + 0.587 G +
0.114 B, composited over white by its alpha, is below half of the maxval
(exact fractions, no rounding). grey writes that luminance as an 8-bit
PGM (rounded to the nearest step): the picture the tool's dithers render."""
import random
import sys
from fractions import Fraction

TYPES = {'grey': ('GRAYSCALE', 1), 'rgb': ('RGB', 3),
         'grey_alpha': ('GRAYSCALE_ALPHA', 2), 'rgb_alpha': ('RGB_ALPHA', 4),
         'bw_alpha': ('BLACKANDWHITE_ALPHA', 2)}


# Exact: black, white, white (grey over white); by high bytes the reverse.
EDGES16 = ((30260, 28676, 60241, 65535), (47257, 25830, 30502, 65535),
           (23015, 23015, 23015, 50365))


def write_edges16():
    body = b''.join(s.to_bytes(2, 'big') for pixel in EDGES16 for s in pixel)
    head = (f'P7\nWIDTH {len(EDGES16)}\nHEIGHT 1\nDEPTH 4\nMAXVAL 65535\n'
            'TUPLTYPE RGB_ALPHA\nENDHDR\n')
    sys.stdout.buffer.write(head.encode() + body)


def write_random(kind, width, height, maxval, seed):
    if kind == 'edges16':
        return write_edges16()
    tupltype, depth = TYPES[kind]
    rng = random.Random(seed)
    # Samples near the threshold and at the ends as well as anywhere.
    half = maxval // 2
    picks = [0, maxval, half, half + 1, max(half - 1, 0)]
    size = 2 if maxval > 255 else 1
    body = bytearray()
    for _ in range(width * height * depth):
        v = rng.choice(picks) if rng.random() < 0.3 else rng.randint(0, maxval)
        body += v.to_bytes(size, 'big')
    head = (f'P7\nWIDTH {width}\nHEIGHT {height}\nDEPTH {depth}\n'
            f'MAXVAL {maxval}\nTUPLTYPE {tupltype}\nENDHDR\n')
    sys.stdout.buffer.write(head.encode() + bytes(body))


def read_pam(path):
    data = open(path, 'rb').read()
    end = data.index(b'ENDHDR\n') + 7
    fields, tupltype = {}, ''
    for line in data[:end].decode().splitlines()[1:]:
        key, _, value = line.partition(' ')
        if key == 'TUPLTYPE':
            tupltype = value
        elif key != 'ENDHDR':
            fields[key] = int(value)
    return fields, tupltype, data[end:]


def luminances(path):
    """The image's size, maxval and rows of luminance over white (0 to
    maxval, exact fractions)."""
    fields, tupltype, body = read_pam(path)
    w, h, depth, m = (fields[k] for k in ('WIDTH', 'HEIGHT', 'DEPTH', 'MAXVAL'))
    size = 2 if m > 255 else 1
    colours = 3 if tupltype.startswith('RGB') else 1
    alpha = tupltype.endswith('_ALPHA')
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            at = ((y * w + x) * depth) * size
            s = [int.from_bytes(body[at + k * size:at + (k + 1) * size], 'big')
                 for k in range(depth)]
            r, g, b = (s[0], s[1], s[2]) if colours == 3 else (s[0],) * 3
            a = s[colours] if alpha else m
            luma = Fraction(299 * r + 587 * g + 114 * b, 1000)
            row.append((luma * a + m * (m - a)) / m)
        rows.append(row)
    return w, h, m, rows


def expect(path):
    w, h, m, rows = luminances(path)
    bits = [''.join('1' if v < Fraction(m, 2) else '0' for v in row)
            for row in rows]
    sys.stdout.write(f'P1\n{w} {h}\n' + '\n'.join(bits) + '\n')


def grey(path):
    w, h, m, rows = luminances(path)
    body = bytes(round(v * 255 / m) for row in rows for v in row)
    sys.stdout.buffer.write(f'P5\n{w} {h}\n255\n'.encode() + body)


if __name__ == '__main__':
    if sys.argv[1] == 'random':
        write_random(sys.argv[2], *(int(a) for a in sys.argv[3:7]))
    elif sys.argv[1] == 'grey':
        grey(sys.argv[2])
    else:
        expect(sys.argv[2])
