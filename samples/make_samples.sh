#!/bin/sh
# Makes the sample images from the drawings below: for each, an XBM file
# (bytes, least significant bit leftmost, as X11 bitmaps store them) and a
# plain PBM (P1) of the same pixels. '#' is black, '.' white.
#   sh samples/make_samples.sh      rewrites samples/*.xbm and samples/*.pbm
set -eu
here=$(cd "$(dirname "$0")" && pwd)

# draw NAME: reads the drawing on standard input, writes NAME.xbm, NAME.pbm.
draw() {
  awk -v name="$1" -v xbm="$here/$1.xbm" -v pbm="$here/$1.pbm" '
    { rows[NR] = $0; if (length($0) > width) width = length($0) }
    END {
      height = NR
      printf "#define %s_width %d\n#define %s_height %d\n", name, width, name, height > xbm
      printf "static unsigned char %s_bits[] = {", name > xbm
      printf "P1\n# %s\n%d %d\n", name, width, height > pbm
      count = 0
      for (y = 1; y <= height; y++) {
        line = ""
        for (x = 0; x < width; x += 8) {
          value = 0
          for (b = 0; b < 8 && x + b < width; b++)
            if (substr(rows[y], x + b + 1, 1) == "#") value += 2 ^ b
          if (count % 12 == 0) printf "\n  " > xbm
          else printf " " > xbm
          printf "0x%02x%s", value, (y == height && x + 8 >= width) ? "" : "," > xbm
          count++
        }
        for (x = 1; x <= width; x++)
          line = line (substr(rows[y], x, 1) == "#" ? "1" : "0") (x < width ? " " : "")
        print line > pbm
      }
      printf " };\n" > xbm
    }'
}

draw smiley <<'ART'
.....######.....
...##......##...
..#..........#..
.#............#.
.#...##..##...#.
#....##..##....#
#..............#
#..............#
#..#........#..#
#...#......#...#
.#...######...#.
.#............#.
..#..........#..
...##......##...
.....######.....
................
ART

draw arrow <<'ART'
#..........
##.........
#.#........
#..#.......
#...#......
#....#.....
#.....#....
#......#...
#....####..
#.#..#.....
##.#..#....
#..#..#....
....#..#...
....#..#...
.....##....
ART
