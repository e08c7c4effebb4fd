#!/usr/bin/env bash
# The xbm tool as a user meets it: help, exit statuses, messages that name
# the file and give the failure in words with its code, no partial output,
# safe saving over an existing file, inputs told by their content, standard
# input and output, XBM names, temporary folders gone after a signal, the
# progress line, memory that stays one row, and the launcher in a read-only
# checkout. Usage: cli.sh XBM_TOOL SAMPLES_DIR
set -uo pipefail
checks="$(cd "$(dirname "$0")/.." && pwd)/tool_checks.sh"
launcher="$(cd "$(dirname "$0")/../.." && pwd)/bin/xbm"
. "$checks" "$@"
# Temporary folders away from an output file go here, where the checks see
# them.
system_tmp=${TMPDIR:-/tmp}
mkdir tmp
export TMPDIR=$work/tmp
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
  "convert a b c" "convert img.pbm out.gif" "help nosuch" \
  "convert --format gif img.pbm out.pbm" "convert --format" "convert --from qoi img.pbm out.pbm" \
  "convert img.pbm out.pbm --from" "convert --name a/b img.pbm out.xbm" "convert --name .. img.pbm out.xbm" \
  "convert --name icon img.pbm out.pbm" "convert img.pbm out.xbm --name" \
  "convert --name 9lives img.pbm out.xbm" "convert --name x;y img.pbm out.xbm" \
  "convert --threshold 101 img.pbm out.pbm" "convert --threshold 4x img.pbm out.pbm" \
  "convert --threshold 40 --dither fs img.pbm out.pbm" "convert --dither dots img.pbm out.pbm" \
  "convert --dither" "convert --compatible img.pbm out.pbm"; do
  run $args
  check "usage error (exit 2): xbm $args" test "$rc" -eq 2 -a -s err.txt
done
check "usage errors leave no output" test ! -e out.gif -a ! -e out.pbm -a ! -e out.xbm
run help nosuch
check "help for an unknown command says so" has err.txt "xbm: help: no command 'nosuch'"
run --version
check "--version: the tool's name and version" grep -qE '^xbm [0-9]+\.[0-9]+' out.txt
run --help
check "the help lists --version" has out.txt "--version"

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
check "identifier from the file name" has "deep/er/My Icon.xbm" "#define My_Icon_width 37 "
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

# --- inputs told by their content ---------------------------------------------
# X11 bitmaps carry no extension (Debian's xbitmaps has none); the extension
# chooses the output alone.
cp "$samples/smiley.xbm" smiley
cp img.xbm img-as.pbm
cp img.pbm img-as.xbm
pnmtopng img.pbm > img-png
"$tool" convert "$samples/smiley.xbm" smiley-ref.pbm
pixels() { case $1 in *.png) pngtopam "$1" ;; *) pamtopnm "$1" ;; esac | pnmtoplainpnm; }
for case in "smiley smiley.png smiley-ref.pbm" "smiley smiley-out.pbm smiley-ref.pbm" \
  "img-as.pbm as1.pbm img.pbm" "img-as.xbm as2.pbm img.pbm" "img-png as3.pbm img.pbm"; do
  read -r from to ref <<<"$case"
  run convert "$from" "$to"
  check "content, not the name: $from -> $to" test "$rc" -eq 0
  check "content, not the name: $from -> $to: the pixels" cmp -s <(pixels "$to") <(pnmtoplainpnm "$ref")
done
printf 'Hello, not an image the tool reads\n' > picture
run convert picture out.pbm
check "neither PNG, netpbm nor XBM: exit 1, in words" test "$rc" -eq 1 -a ! -e out.pbm
check "neither PNG, netpbm nor XBM: the filter's code and why" has err.txt "picture: ERR_BAD_DATA (-37): not XBM text, and no signature of a picture this tool reads (PNG, JPEG, GIF, WebP, BMP, TIFF, netpbm)"
run convert --from xbm img.pbm out.pbm
check "--from xbm: read by the filter, whatever the content" has err.txt "img.pbm: ERR_"
check "--from xbm: the filter's own words" test "$(grep -c 'no signature of a picture' err.txt)" -eq 0
run convert --from pbm smiley out.pbm
check "--from pbm: read as netpbm" has err.txt "smiley: ERR_INVALID_FORMAT (-9): not a netpbm image"
run convert --from PAM img-as.xbm out.pbm
check "--from pam: the netpbm reader" cmp -s out.pbm <(pamtopnm img.pbm)
run convert missing out.pbm
check "a missing input: exit 1" test "$rc" -eq 1
check "a missing input: ERR_FILE_OPEN" has err.txt "missing: ERR_FILE_OPEN (-10)"

# --- standard input ("-") -------------------------------------------------------
for from in smiley img.pbm img-png; do
  "$tool" convert "$from" ref.pbm
  run convert - stdin.pbm < "$from"
  check "standard input ($from) -> PBM" test "$rc" -eq 0
  check "standard input ($from) -> PBM: the file's pixels" cmp -s stdin.pbm ref.pbm
  # Through a pipe, which cannot be read twice.
  cat "$from" | "$tool" convert - - > piped.pbm
  check "a pipe ($from) -> standard output" cmp -s piped.pbm ref.pbm
  cat "$from" | "$tool" convert - stdin.xbm
  "$tool" convert "$from" ref.xbm
  check "standard input ($from) -> XBM: the identifier from OUT" cmp -s <(sed 's/stdin_/ref_/' stdin.xbm) ref.xbm
done
# A pipe named as IN, as a shell's <(...) gives one.
run convert <(cat "$samples/smiley.xbm") named-pipe.pbm
check "XBM from a named pipe" cmp -s named-pipe.pbm smiley-ref.pbm
printf 'hello world\n' | "$tool" convert - out.pbm 2> err.txt
check "standard input that is no image: named '-'" has err.txt "-: ERR_BAD_DATA (-37): not XBM text"
head -c 200 img.xbm | "$tool" convert - short-stdin.pbm 2> err.txt
check "short XBM on standard input: named '-'" test "$(grep -c '^-: ERR_' err.txt)" -eq 1 -a ! -e short-stdin.pbm
check "standard input leaves no temporary folder" test -z "$(ls -A tmp)"

# --- XBM on standard output, and its name -----------------------------------------
mkdir named && "$tool" convert img.pbm named/image --format xbm
run convert img.pbm - --format xbm
check "XBM on standard output: as saved under 'image'" cmp -s out.txt named/image
check "XBM on standard output: identifiers image_..." has out.txt "static unsigned char image_bits[] = {"
run convert --name icon img.xbm - --format xbm
check "--name on standard output" has out.txt "#define icon_width 37 "
run convert img.pbm named/out.xbm --name my_icon
check "--name with OUT: the identifier from NAME" has named/out.xbm "#define my_icon_width 37 "
check "--name with OUT: only OUT is written" test "$(ls named)" = "$(printf 'image\nout.xbm')"
"$tool" convert img.pbm - --format xbm --name rows | "$tool" convert - - --format xbm --name input > rows.txt
check "--name like the tool's own files (rows, input)" has rows.txt "#define input_width 37 "
check "XBM on standard output leaves no temporary folder" test -z "$(ls -A tmp)"

# --- long output names (XBM to XBM spools its rows) --------------------------------
mkdir long
for n in 251 252 253 254 255; do
  name=$(printf 'n%.0s' $(seq $((n - 4)))).xbm
  run convert img.xbm "long/$name"
  check "XBM -> XBM, a $n-byte name: exit 0" test "$rc" -eq 0 -a ! -s err.txt
  check "XBM -> XBM, a $n-byte name: the pixels" cmp -s <(xbmtopbm "long/$name") <(pamtopnm img.pbm)
done
check "long names leave no temporary folder" no_leftovers

# --- a signal removes the temporary folder -------------------------------------------
# slow_conversion (tool_checks.sh) catches the conversion while its partial
# output is in the temporary folder (XBM under the name's stem, "slow").
for case in "TERM 143" "HUP 129" "INT 130 --default-signal=INT"; do
  # (A background job starts with SIGINT ignored: env gives it back.)
  read -r signal status env_args <<<"$case"
  slow_conversion slow.xbm $env_args
  check "SIG$signal: caught with its partial output" test -n "$(find . -path './.xbm-save-*/slow')"
  kill -s "$signal" "$pid"
  finished
  check "SIG$signal: the signal's exit status ($rc)" test "$rc" -eq "$status"
  check "SIG$signal: no temporary folder, no output" test -z "$(find . -name '.xbm-save-*' -o -name slow.xbm)"
done
# A signal ignored from the start (nohup) stays ignored.
slow_conversion slow.xbm --ignore-signal=HUP
kill -s HUP "$pid"
sleep 0.2
touch go
finished
check "an ignored SIGHUP stays ignored: the conversion completes" test "$rc" -eq 0 -a -s slow.xbm
check "signals leave no temporary folder" no_leftovers

# --- progress and memory on a long conversion -----------------------------------
pbmnoise -randomseed=11 16000 8000 > big.pbm
run convert big.pbm big.xbm
check "no progress line when standard error is not a terminal" test "$rc" -eq 0 -a ! -s err.txt
# The line shows only after half a second: the conversion writes to a pipe
# that is first read a second later, so it runs at least that long however
# fast the machine (on_terminal: tool_checks.sh).
on_terminal tty.txt sh -c '"$0" convert big.xbm - | { sleep 1; cat > big_tty.pbm; }' "$tool"
check "progress line on a terminal (rows done of rows)" grep -qa "row [0-9]* of 8000" tty.txt
check "the conversion under the progress line is whole" cmp -s big_tty.pbm <(pamtopnm big.pbm)
if [ -x /usr/bin/time ]; then
  # 16 MB of pixels; the tool holds one row.
  for pair in "big.pbm big2.xbm" "big.xbm big2.pbm" "big.xbm big3.xbm" "big.xbm big.png" "big.png big3.pbm"; do
    /usr/bin/time -f %M -o rss.txt "$tool" convert $pair
    check "memory stays one row: convert $pair ($(cat rss.txt) KB)" test "$(tail -n 1 rss.txt)" -lt 12000
  done
  check "big conversions agree" cmp -s big3.pbm <(pamtopnm big.pbm)
fi

# --- the launcher in a checkout the user cannot write -----------------------------
# Root writes anywhere, whatever the modes say: the launcher runs as nobody
# there (setpriv), else as the user, in a copy of it with nothing built.
ro=$(mktemp -d "$system_tmp/xbm-checkout.XXXXXX")
mkdir "$ro/bin" && cp "$launcher" "$ro/bin/xbm" && chmod -R a-w "$ro" && chmod a+rx "$ro" "$ro/bin"
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
if [ "$(id -u)" -ne 0 ] || command -v setpriv >/dev/null; then
  "${as_user[@]}" "$ro/bin/xbm" info "$samples/smiley.xbm" > out.txt 2> err.txt
  rc=$?
  check "read-only checkout: exit 1" test "$rc" -eq 1
  check "read-only checkout: one line, saying why" test "$(wc -l < err.txt)" -eq 1
  check "read-only checkout: names the folder" has err.txt "xbm: cannot build the tool: $ro/.xbm-build is not writable"
fi
chmod -R u+w "$ro" && rm -rf "$ro"

check "no temporary folder left in TMPDIR" test -z "$(ls -A tmp)"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
