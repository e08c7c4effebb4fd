#!/usr/bin/env bash
# C for a display's code and a look at the result without one: the C
# header in each layout, compiled as C99 and C++17 by gcc, g++ and clang and
# read back by a decoder of each layout's own; on an ATmega328P (avr-gcc and
# simavr) the array read from flash; xbm view on a terminal and on a pipe;
# hot spots as libX11 reads them; the XBM array's size in info; the
# identifiers' reserved starts.
# Usage: displays.sh XBM_TOOL SAMPLES_DIR XREAD_BITMAP
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
xread=$(realpath "$3")
# $tool, check, has, on_terminal, and a scratch folder to work in.
. "$here/../tool_checks.sh" "$1" "$2" || exit 1
for p in pbmnoise pnmtoplainpnm pamcut gcc g++ clang python3; do
  command -v "$p" >/dev/null || { echo "missing program: $p"; exit 1; }
done
same() { local b; b=$(pnmtoplainpnm "$2" 2>/dev/null) && [ -n "$b" ] && [ "$(pnmtoplainpnm "$1")" = "$b" ]; }
# The values of a C array's initializer, one a line.
array_values() { sed -n '/\[\]/,/}/p' "$1" | grep -o '0x[0-9a-fA-F][0-9a-fA-F]*' | tr 'A-F' 'a-f'; }
layouts=(xbm msb pages)

# --- the C header on the host: every layout, every compiler ---------------------
mkdir -p h
flags="-Wall -Wextra -Werror -pedantic -I h"
for w in 1 7 8 9 13 127 296; do
  pbmnoise -randomseed="$w" "$w" 13 > "n$w.pbm"
  "$tool" convert "n$w.pbm" "n$w.xbm"
  for k in 0 1 2; do
    layout=${layouts[$k]}
    "$tool" convert --name pic --layout "$layout" "n$w.pbm" h/pic.h
    compilers=("gcc -std=c99" "g++ -x c++ -std=c++17")
    # clang on a narrow and a wide image.
    [ "$w" = 9 ] || [ "$w" = 296 ] && compilers+=("clang -std=c99" "clang++ -x c++ -std=c++17")
    for cc in "${compilers[@]}"; do
      rm -f prog
      $cc $flags -DLAYOUT=$k "$here/c_header_check.c" "$here/c_header_other.c" -o prog 2> cc.txt
      check "$w x 13 --layout $layout, $cc -Wall -Wextra -Werror: compiles" test -x prog -a ! -s cc.txt ||
        cat cc.txt
      ./prog > decoded.pbm 2> sum.txt
      check "$w x 13 --layout $layout, $cc: the layout's decoder gives the picture" same "n$w.pbm" decoded.pbm
    done
    [ "$layout" = xbm ] &&
      check "$w x 13 --layout xbm: the same bytes as the filter's XBM" \
        cmp -s <(array_values h/pic.h) <(array_values "n$w.xbm")
  done
done
"$tool" convert n13.pbm - --format c > stdout.h
check "--format c on standard output: identifiers image_..." has stdout.h "static const unsigned char image_bits[] XBM_PROGMEM = {"
for bad in "--layout msb n13.pbm out.xbm" "--layout diagonal n13.pbm out.h" "n13.pbm out.c"; do
  # shellcheck disable=SC2086
  "$tool" convert $bad 2> err.txt
  rc=$?
  check "convert $bad: a usage error, nothing written" test "$rc" -eq 2 -a ! -e out.xbm -a ! -e out.h -a ! -e out.c
done

# --- on an ATmega328P: the array read from flash --------------------------------
if command -v avr-gcc >/dev/null && command -v simavr >/dev/null && [ -f /usr/lib/avr/include/avr/pgmspace.h ]; then
  # simavr prints the UART's bytes in colour: the line without its escapes.
  uart_line() { timeout 120 simavr -m atmega328p -f 16000000 "$1" 2>&1 | sed 's/\x1b\[[0-9;]*m//g' | grep -a -m1 '^checksum' | sed 's/\.$//'; }
  avr_flags="-mmcu=atmega328p -Os -Wall -Wextra -Werror -I h"
  pbmnoise -randomseed=5 296 128 > big.pbm
  for k in 0 1 2; do
    layout=${layouts[$k]}
    "$tool" convert --name pic --layout "$layout" big.pbm h/pic.h
    gcc -std=c99 -I h -DLAYOUT=$k "$here/c_header_check.c" "$here/c_header_other.c" -o prog && ./prog > /dev/null 2> host.txt
    for avr in "avr-gcc -std=c99" "avr-g++ -x c++ -std=gnu++11"; do
      rm -f pic.elf
      $avr $avr_flags -DLAYOUT=$k "$here/c_header_check.c" "$here/c_header_other.c" -o pic.elf 2> cc.txt
      check "296 x 128 --layout $layout, $avr for the ATmega328P: builds without a warning" test -f pic.elf -a ! -s cc.txt ||
        cat cc.txt
      line=$(uart_line pic.elf)
      echo "simavr, --layout $layout, $avr: $line (host: $(cat host.txt))"
      check "296 x 128 --layout $layout, $avr: pgm_read_byte reads the bits' checksum from flash" \
        test -n "$line" -a "$line" = "$(cat host.txt)"
    done
    avr-size -A pic.elf | grep -E '^\.(data|text) ' | sed "s/^/avr-size --layout $layout: /"
  done
  # The XBM as it is: in RAM, where flash reads find other bytes, and too
  # large for the 2 KiB of RAM at 296 x 128 (its array is not const: unused
  # in c_header_other.c, it warns).
  "$tool" convert big.pbm h/pic.h --format xbm
  avr-gcc $avr_flags -Wno-unused-variable -DINCLUDE_ONCE -DLAYOUT=0 "$here/c_header_check.c" "$here/c_header_other.c" -o xbm.elf 2> cc.txt
  check "296 x 128 XBM included as it is: does not fit the RAM" test ! -f xbm.elf -a -n "$(grep -E 'region .?data|overflow' cc.txt)"
  pamcut -width 64 -height 32 big.pbm > small.pbm
  "$tool" convert small.pbm h/pic.h --format xbm
  gcc -std=c99 -I h -DINCLUDE_ONCE -DLAYOUT=0 "$here/c_header_check.c" "$here/c_header_other.c" -o prog && ./prog > /dev/null 2> host.txt
  avr-gcc $avr_flags -Wno-unused-variable -DINCLUDE_ONCE -DLAYOUT=0 "$here/c_header_check.c" "$here/c_header_other.c" -o xbm.elf 2> cc.txt
  line=$(uart_line xbm.elf)
  echo "simavr, 64 x 32 XBM included as it is: $line (host: $(cat host.txt))"
  check "64 x 32 XBM included as it is: flash reads give other bytes" test -n "$line" -a "$line" != "$(cat host.txt)"
else
  echo "skipped: avr-gcc, avr-libc or simavr is not installed (tests/deps/avr.txt)"
fi

# --- xbm view: on a terminal and on a pipe --------------------------------------
"$tool" convert "$samples/smiley.xbm" smiley.pbm
# decoded CELLS ink|lit W H TEXT: the view's picture as a PBM.
decoded() { python3 "$here/view_decode.py" "$@"; }
on_terminal term.txt env LC_ALL=C.UTF-8 COLUMNS=80 "$tool" view "$samples/smiley.xbm"
check "view on a terminal: a title" grep -aq '^smiley.xbm: 16 x 16 pixels' <(sed 's#.*/##' term.txt)
check "view on a terminal: half blocks" test -n "$(grep -a '█' term.txt)"
check "view on a terminal: the half blocks are the picture" same smiley.pbm <(decoded half lit 16 16 < term.txt)
mv term.txt lit.txt
on_terminal term.txt env LC_ALL=C.UTF-8 COLUMNS=80 "$tool" view --ink "$samples/smiley.xbm"
check "view --ink on a terminal: the clear pixels marked" same smiley.pbm <(decoded half ink 16 16 < term.txt)
LC_ALL=C "$tool" view "$samples/smiley.xbm" > pipe.txt
check "view on a pipe, C locale: ASCII only" test -z "$(LC_ALL=C grep -a '[^ -~]' pipe.txt)"
check "view on a pipe, C locale: the ASCII is the picture" same smiley.pbm <(decoded ascii lit 16 16 < pipe.txt)
pbmnoise -randomseed=9 150 37 > wide.pbm
LC_ALL=C.UTF-8 COLUMNS=80 "$tool" view wide.pbm > pipe.txt
check "view wider than the terminal: braille, 75 columns" \
  test "$(sed 1d pipe.txt | LC_ALL=C.UTF-8 wc -L)" -eq 75 -a -n "$(LC_ALL=C grep -a $'\xe2[\xa0-\xa3]' pipe.txt)"
check "view wider than the terminal: the braille is the picture" same wide.pbm <(decoded braille lit 150 37 < pipe.txt)
LC_ALL=C.UTF-8 "$tool" view --width 30 wide.pbm > pipe.txt
check "view --width 30 of 150 pixels: shown at 1/3, 25 columns" \
  test "$(head -n1 pipe.txt)" = "wide.pbm: 150 x 37 pixels, shown at 1/3" -a "$(sed 1d pipe.txt | LC_ALL=C.UTF-8 wc -L)" -le 25
magick=/usr/bin/convert
"$magick" -size 40x20 xc:white -fill black -draw 'rectangle 5,5 30,14' box.png
"$tool" convert box.png box.pbm
LC_ALL=C.UTF-8 "$tool" view box.png > pipe.txt
check "view of a PNG: as convert makes its bits" same box.pbm <(decoded half lit 40 20 < pipe.txt)
LC_ALL=C.UTF-8 "$tool" view - < "$samples/smiley.xbm" > pipe.txt
check "view of XBM from standard input" same smiley.pbm <(decoded half lit 16 16 < pipe.txt)
LC_ALL=C "$tool" view missing.xbm "$samples/smiley.xbm" > pipe.txt 2> err.txt
rc=$?
check "view of a missing file: exit 1, the others still shown" test "$rc" -eq 1 -a "$(grep -c 'smiley.xbm: 16 x 16' pipe.txt)" -eq 1
check "view of a missing file: why, on standard error" has err.txt "missing.xbm: ERR_FILE_OPEN"

# --- hot spots ------------------------------------------------------------------
"$tool" convert --hotspot 3,1 "$samples/arrow.xbm" left_ptr.xbm
check "--hotspot 3,1: libX11's XReadBitmapFileData reads it" test "$("$xread" --hotspot left_ptr.xbm)" = "3 1"
check "--hotspot: after the width and height" test "$(sed -n 3p left_ptr.xbm)" = "#define left_ptr_x_hot 3 "
"$tool" convert left_ptr.xbm back.pbm
"$tool" convert "$samples/arrow.xbm" arrow.pbm
check "--hotspot: the filter reads the same pixels back" cmp -s back.pbm arrow.pbm
"$tool" info left_ptr.xbm > out.txt
check "--hotspot: info reads the size" has out.txt "left_ptr.xbm: 11 x 15 pixels"
"$tool" convert --hotspot 10,14 --compatible "$samples/arrow.xbm" c.xbm
check "--hotspot --compatible: both" test "$("$xread" --hotspot c.xbm)" = "10 14" -a -z "$(grep ' $' c.xbm)"
"$tool" convert --hotspot 3,1 "$samples/arrow.xbm" ptr.h
check "--hotspot into C" has ptr.h "#define ptr_y_hot 1"
for bad in 11,0 0,15 3 -1,2 3,1x ,; do
  "$tool" convert --hotspot "$bad" "$samples/arrow.xbm" bad.xbm 2> err.txt
  rc=$?
  check "--hotspot $bad on 11 x 15: a usage error, no OUT" test "$rc" -eq 2 -a ! -e bad.xbm -a -s err.txt
done
"$tool" convert --hotspot 1,1 "$samples/arrow.xbm" bad.pbm 2> err.txt
check "--hotspot into PBM: a usage error" test $? -eq 2 -a ! -e bad.pbm

# --- info and identifiers -------------------------------------------------------
pbmnoise 296 128 > p296.pbm
"$tool" convert p296.pbm p296.xbm
"$tool" info p296.xbm > out.txt
check "info: the XBM array's size beside the host's image size" has out.txt "image size 5120 bytes, XBM array 4736 bytes"
"$tool" convert "$samples/smiley.xbm" _Logo.xbm
check "_Logo.xbm: saved as image_Logo" has _Logo.xbm "#define image_Logo_width 16"
"$tool" convert "$samples/smiley.xbm" "$(printf '\303\251t\303\251.h')"
check "a non-ASCII name: image__t__, no reserved start" has "$(printf '\303\251t\303\251.h')" "#define image__t___width 16"
for name in __x _X; do
  "$tool" convert --name "$name" "$samples/smiley.xbm" n.xbm 2> err.txt
  rc=$?
  check "--name $name: refused as reserved" test "$rc" -eq 2 -a ! -e n.xbm -a -n "$(grep -i reserve err.txt)"
done

echo "displays: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
