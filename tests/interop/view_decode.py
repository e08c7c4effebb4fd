"""Reads back the picture `xbm view` drew: its text (after the title line)
decoded into pixels by the characters' own meaning, written as a plain PBM
of WIDTH x HEIGHT. Usage: view_decode.py half|braille|ascii ink|lit WIDTH
HEIGHT < VIEW_TEXT"""
import sys

cells, mode, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
lines = sys.stdin.buffer.read().decode("utf-8").replace("\r", "").split("\n")[1:]
pixels = [[0] * width for _ in range(height)]


def mark(x, y):
    if x < width and y < height:
        pixels[y][x] = 1


for row, line in enumerate(lines):
    for column, ch in enumerate(line):
        c = ord(ch)
        if cells == "braille":
            dots = c - 0x2800 if 0x2800 <= c <= 0x28FF else 0
            assert ch == " " or 0x2800 <= c <= 0x28FF, repr(ch)
            for bit, (dx, dy) in enumerate([(0, 0), (0, 1), (0, 2), (1, 0), (1, 1), (1, 2), (0, 3), (1, 3)]):
                if dots >> bit & 1:
                    mark(2 * column + dx, 4 * row + dy)
        else:
            top, bottom = {
                "half": {" ": (0, 0), "\u2580": (1, 0), "\u2584": (0, 1), "\u2588": (1, 1)},
                "ascii": {" ": (0, 0), "'": (1, 0), ".": (0, 1), ":": (1, 1)},
            }[cells][ch]
            if top:
                mark(column, 2 * row)
            if bottom:
                mark(column, 2 * row + 1)
print("P1\n%d %d" % (width, height))
for line in pixels:
    print(" ".join(str(p ^ (mode == "ink")) for p in line))
