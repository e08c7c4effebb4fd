#!/usr/bin/env bash
# The tool against a filter that delivers rows it should not
# (unruly_filter.cpp): a row too many, one left out, one twice, one with a
# row count of 2, early, late and in the middle of a narrow image of many
# rows and of a wide one. Each load must end in exit 1 with a message that
# the filter delivered the wrong row or rows, and leave no output; the same
# filter doing nothing unruly converts the file as the real one does.
# Usage: unruly.sh XBM_TOOL UNRULY_FILTER REAL_FILTER
set -uo pipefail
tool=$(realpath "$1")
export XBM_FILTER XBM_REAL_FILTER
XBM_FILTER=$(realpath "$2") XBM_REAL_FILTER=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0 failed=0
fail() { failed=$((failed + 1)); echo "FAILED: $*"; }

# IMAGE WIDTH HEIGHT: an XBM file of that many rows, 8 bits of each row set
# by its index.
image() {
  python3 - "$@" <<'PY'
import sys
name, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
row_bytes = (width + 7) // 8
values = []
for r in range(height):
    values += [(r * 7 + b) & 0xFF for b in range(row_bytes)]
lines = [",".join("0x%02x" % v for v in values[i:i + 12]) for i in range(0, len(values), 12)]
with open(name, "w") as f:
    f.write("#define i_width %d\n#define i_height %d\nstatic char i_bits[] = {\n" % (width, height))
    f.write(",\n".join(lines) + "};\n")
PY
}
image narrow.xbm 8 100000
image wide.xbm 2000 40

for file in narrow.xbm wide.xbm; do
  XBM_UNRULY= "$tool" convert "$file" ok.pbm 2>err.txt || fail "$file: a plain load failed: $(cat err.txt)"
  XBM_FILTER=$XBM_REAL_FILTER "$tool" convert "$file" real.pbm || fail "$file: the real filter failed"
  cmp -s ok.pbm real.pbm || fail "$file: the pass-through filter's rows differ"
  [ "$file" = narrow.xbm ] && rows="0 1 65535 65536 65537 99998 99999" || rows="0 1 20 39"
  modes="extra"
  for r in $rows; do modes+=" skip:$r twice:$r flags:$r"; done
  for mode in $modes; do
    rm -f out.pbm
    XBM_UNRULY=$mode "$tool" convert "$file" out.pbm >out.txt 2>err.txt
    rc=$?
    if [ $rc -ne 1 ]; then
      fail "$file $mode: exit $rc, not 1"
    elif ! grep -qE "the filter delivered (row [0-9]+ where row [0-9]+ was due|[0-9]+ of [0-9]+ rows)" err.txt; then
      fail "$file $mode: no message of the wrong rows: $(head -n 1 err.txt)"
    elif [ -n "$(ls -A | grep -vxE 'narrow.xbm|wide.xbm|ok.pbm|real.pbm|out.txt|err.txt')" ]; then
      fail "$file $mode: left behind: $(ls -A | tr '\n' ' ')"
    else
      passed=$((passed + 1))
    fi
  done
done
echo "unruly filter: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
