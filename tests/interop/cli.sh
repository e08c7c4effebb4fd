#!/usr/bin/env bash
# The xbm tool as a user meets it: help, exit statuses, messages that name
# the file and give the failure in words with its code, no partial output,
# safe saving over an existing file, standard output, the progress line and
# memory that stays one row. Usage: cli.sh XBM_TOOL SAMPLES_DIR
set -uo pipefail
tool=$(realpath "$1") samples=$(realpath "$2")
checks="$(cd "$(dirname "$0")/.." && pwd)/tool_checks.sh"
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work"
. "$checks"
# run CMD...: status in $rc, output in out.txt and err.txt
run() { "$tool" "$@" >out.txt 2>err.txt; rc=$?; }

pbmnoise -randomseed=7 37 11 > img.pbm
"$tool" convert img.pbm img.xbm

# --- help and usage errors (exit 2) -----------------------------------------
for args in "--help" "help" "info --help" "convert --help" "help convert"; do
  run $args
  check "help: xbm $args" test "$rc" -eq 0 -a -s out.txt
done
run info --help; check "info --help describes info" has out.txt "usage: xbm info"
run convert --help; check "convert --help describes convert" has out.txt "usage: xbm convert"
for args in "" "frobnicate" "info" "info --bogus img.xbm" "convert img.pbm" \
  "convert a b c" "convert img.pbm out.gif" "convert img.txt out.pbm" \
  "convert --format gif img.pbm out.pbm" "convert --format" "convert img.pbm - --format xbm"; do
  run $args
  check "usage error (exit 2): xbm $args" test "$rc" -eq 2 -a -s err.txt
done
check "usage errors leave no output" test ! -e out.gif -a ! -e out.pbm

# --- info ---------------------------------------------------------------------
run info "$samples/smiley.xbm"
check "info: one line for the sample" test "$rc" -eq 0 -a "$(wc -l < out.txt)" -eq 1
check "info: width, height, depth and size" has out.txt "smiley.xbm: 16 x 16 pixels, 1 bit per pixel, image size 64 bytes"
printf '999\nSECTION\n' > drawing.xbm
printf 'hello world\n' > text.xbm
run info img.xbm text.xbm missing.xbm drawing.xbm "$samples/arrow.xbm"
check "info: exit 1 when one file is not XBM" test "$rc" -eq 1
check "info: the XBM files are still described" test "$(wc -l < out.txt)" -eq 2
check "info: 37 x 11 rounds rows up to 4 bytes" has out.txt "img.xbm: 37 x 11 pixels, 1 bit per pixel, image size 88 bytes"
check "info: not XBM, in words with the code" has err.txt "text.xbm: ERR_BAD_DATA (-37): not XBM text"
check "info: a missing file" has err.txt "missing.xbm: ERR_FILE_OPEN (-10): cannot open the file"
check "info: a drawing file" has err.txt "drawing.xbm: ERR_INVALID_FORMAT (-9)"

# --- failures leave no partial output -----------------------------------------
{ printf 'P4\n16 10\n'; head -c 6 /dev/zero; } > short.pbm
head -c 200 img.xbm > short.xbm
for out in out.xbm out.pbm out.png; do
  run convert short.pbm "$out"
  check "short PBM -> $out: exit 1" test "$rc" -eq 1
  check "short PBM -> $out: message" has err.txt "short.pbm: ERR_BAD_DATA (-37): PBM data ends early (row 3 of 10)"
  check "short PBM -> $out: nothing written" test ! -e "$out"
  run convert short.xbm "$out"
  check "short XBM -> $out: exit 1 naming the file" test "$rc" -eq 1 -a "$(grep -c '^short.xbm: ERR_' err.txt)" -eq 1
  check "short XBM -> $out: nothing written" test ! -e "$out"
done
check "failures leave no temporary folder" no_leftovers

# --- saving over an existing file ---------------------------------------------
mkdir keep
printf 'the old file, which must survive a failed save\n' > keep/old.xbm
cp keep/old.xbm before.txt
run convert short.pbm keep/old.xbm
check "failed save keeps the old file" cmp -s before.txt keep/old.xbm
head -c 100000 /dev/zero | tr '\0' 'x' > keep/img.xbm
run convert img.pbm keep/img.xbm
check "save over a longer file: exit 0" test "$rc" -eq 0
check "save over a longer file: exactly the new text" cmp -s img.xbm keep/img.xbm
check "saves leave no temporary folder" no_leftovers
# The identifier comes from the file name alone, not its folders.
mkdir -p "deep/er"
run convert img.pbm "deep/er/My Icon.xbm"
check "identifier from the file name" has "deep/er/My Icon.xbm" "#define My_Icon_xbm_width 37 "
run convert "deep/er/My Icon.xbm" back.pbm
check "the saved file reads back" cmp -s <(pnmtoplainpnm img.pbm) <(pnmtoplainpnm back.pbm)
# A folder the tool cannot write: a failure in words, nothing left behind.
mkdir locked && chmod a-w locked
if [ "$(id -u)" -ne 0 ]; then
  run convert img.pbm locked/x.xbm
  check "unwritable folder: exit 1 with the reason" test "$rc" -eq 1 -a -s err.txt
fi
run convert img.pbm no/such/folder/x.pbm
check "missing folder: ERR_FILE_OPEN naming the target" has err.txt "no/such/folder/x.pbm: ERR_FILE_OPEN (-10)"

# --- standard output ------------------------------------------------------------
"$tool" convert img.xbm file.pbm
run convert img.xbm -
check "'-' writes PBM to standard output" cmp -s out.txt file.pbm
run convert img.xbm - --format png
check "--format png writes PNG to standard output" test "$(head -c 4 out.txt | od -An -c | tr -d ' ')" = "211PNG"
run convert --format pbm img.xbm forced.png
check "--format overrides the extension" test "$(head -c 2 forced.png)" = "P4"

# --- progress and memory on a long conversion -----------------------------------
pbmnoise -randomseed=11 16000 8000 > big.pbm
run convert big.pbm big.xbm
check "no progress line when standard error is not a terminal" test "$rc" -eq 0 -a ! -s err.txt
if command -v script >/dev/null; then
  # The line shows only after half a second: the conversion writes to a pipe
  # that is first read a second later, so it runs at least that long however
  # fast the machine.
  script -qec "$tool convert big.xbm - | { sleep 1; cat > big_tty.pbm; }" /dev/null > tty.txt 2>&1
  check "progress line on a terminal (rows done of rows)" grep -qa "row [0-9]* of 8000" tty.txt
  check "the conversion under the progress line is whole" cmp -s big_tty.pbm <(pamtopnm big.pbm)
fi
if [ -x /usr/bin/time ]; then
  # 16 MB of pixels; the tool holds one row.
  for pair in "big.pbm big2.xbm" "big.xbm big2.pbm" "big.xbm big3.xbm" "big.xbm big.png" "big.png big3.pbm"; do
    /usr/bin/time -f %M -o rss.txt "$tool" convert $pair
    check "memory stays one row: convert $pair ($(cat rss.txt) KB)" test "$(tail -n 1 rss.txt)" -lt 12000
  done
  check "big conversions agree" cmp -s big3.pbm <(pamtopnm big.pbm)
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
