#!/usr/bin/env bash
# Nothing lost, whatever happens while the xbm tool writes OUT: a table of
# cases for each group, in a scratch folder of its own. Signals are aimed:
# XBM_TEST_STOP_AT makes the tool stop itself at a named phase (spooling
# the rows, the new image complete, the in-place copy, the rename), where the
# case signals it; a slow FIFO holds it mid-conversion elsewhere. As root
# the script runs in a mount namespace of its own with a tmpfs over its
# scratch folder, and a small one for the full-disk cases; those are
# skipped, with a message, otherwise. No device file is touched.
# Usage: outputs.sh XBM_TOOL SAMPLES_DIR
set -uo pipefail
if [ "$(id -u)" -eq 0 ] && [ -z "${XBM_OUTPUTS_NAMESPACE:-}" ] &&
  unshare -m --propagation private true 2> /dev/null; then
  XBM_OUTPUTS_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
fi
checks="$(cd "$(dirname "$0")/.." && pwd)/tool_checks.sh"
. "$checks" "$@"
private_mounts=no
if [ -n "${XBM_OUTPUTS_NAMESPACE:-}" ] && mount -t tmpfs -o size=512m tmpfs "$work"; then
  private_mounts=yes
  mkdir "$work/full" && mount -t tmpfs -o size=256k tmpfs "$work/full"
  trap 'cd /; umount "$work/full"; umount "$work"; rmdir "$work"' EXIT
  cd "$work" || exit 1
else
  echo "SKIPPED: the full-disk cases (they need root, for private tmpfs mounts)"
fi
mkdir tmp
export TMPDIR=$work/tmp
# Signals that dump core leave no core file in the scratch folder.
ulimit -c 0
skip() { echo "SKIPPED: $*"; }

pbmnoise -randomseed=5 2000 2000 > big.pbm
pbmnoise -randomseed=6 2000 2000 > big2.pbm
pbmnoise -randomseed=7 400 400 > img400.pbm
pbmnoise -randomseed=8 37 11 > img.pbm
"$tool" convert big.pbm big.xbm
# The image each output format must end up holding; XBM identifiers come
# from OUT's name and are left out of comparisons.
for f in pbm xbm png; do "$tool" convert big.pbm "ref.$f" && "$tool" convert big2.pbm "ref2.$f"; done
anonymous() { sed -E 's/[^ ]*_(width|height|bits)/NAME_\1/' "$1"; }
same() { cmp -s <(anonymous "$1") <(anonymous "$2"); } # FILE REF
old() { printf 'the old %s, which must survive\n' "$1" > "$1"; }
signal_status() { echo $((128 + $(kill -l "$1"))); }
# Names of the tool's own, in the scratch folder and $TMPDIR.
leftovers() { find . -name '.xbm-*' | grep -c .; }
# A process that stopped itself (state T), within five seconds.
stopped() {
  local _
  for _ in $(seq 100); do
    [ "$(sed -E 's/.*\) (.).*/\1/' "/proc/$1/stat" 2>/dev/null)" = T ] && return 0
    sleep 0.05
  done
  return 1
}
# at_phase PHASE SIGNAL IN OUT: the tool stopped at PHASE, signalled there
# and let go; $reached says whether it stopped, $rc is its status.
at_phase() {
  XBM_TEST_STOP_AT=$1 env --default-signal=INT,QUIT "$tool" convert "$3" "$4" 2> err.txt &
  local pid=$!
  reached=no
  if stopped "$pid"; then
    reached=yes
    kill -s "$2" "$pid"
    kill -s CONT "$pid"
  fi
  { wait "$pid"; } 2> /dev/null
  rc=$?
}

# --- signals at each phase: OUT, its other names and the folder -------------
# phase, signal, names of OUT, IN, OUT's format, what OUT holds after
while read -r phase signal names in format after; do
  out=a-out.$format
  rm -f a-out.* b-out.*
  old "$out"
  [ "$names" = two ] && ln "$out" "b-out.$format"
  cp "$out" before.txt
  at_phase "$phase" "$signal" "$in" "$out"
  name="SIG$signal at '$phase', OUT of $names name(s), $in -> $format"
  check "$name: the tool stopped there" test "$reached" = yes
  check "$name: the signal's status ($rc)" test "$rc" -eq "$(signal_status "$signal")"
  if [ "$after" = old ]; then
    check "$name: OUT is the old file" cmp -s before.txt "$out"
  else
    check "$name: OUT is the whole new image" same "$out" "ref.$format"
  fi
  [ "$names" = one ] || check "$name: the other name is the same file" test "$(stat -c %i:%h "b-out.$format")" = "$(stat -c %i "$out"):2"
  check "$name: no temporary folder left" test "$(leftovers)" -eq 0
done <<'EOF'
spool   TERM   two big.xbm xbm old
write   INT    two big.pbm pbm old
write   TERM   two big.pbm xbm old
inplace TERM   two big.pbm xbm new
inplace INT    two big.xbm pbm new
inplace HUP    two big.pbm png new
inplace QUIT   two big.pbm pbm new
rename  TERM   one big.pbm pbm old
rename  ALRM   one big.xbm xbm old
write   USR1   one big.pbm png old
EOF

# --- an in-place write that fails halfway -----------------------------------
# Stopped inside its copy, the tool is given a file-size limit below what it
# is writing (prlimit): the file is damaged, and the complete image is kept
# beside it, named in the message.
if command -v prlimit > /dev/null; then
  for format in pbm xbm; do
    rm -f a-out.* b-out.*
    old "a-out.$format" && chmod 600 "a-out.$format" && ln "a-out.$format" "b-out.$format"
    XBM_TEST_STOP_AT=inplace "$tool" convert big.pbm "a-out.$format" 2> err.txt &
    pid=$!
    reached=no
    stopped "$pid" && reached=yes && prlimit --pid "$pid" --fsize=100000
    kill -s CONT "$pid"
    wait "$pid"
    rc=$?
    name="an in-place write of $format cut short"
    check "$name: the tool stopped in its copy" test "$reached" = yes
    check "$name: exit 1, saying why and where the image is" test "$rc" -eq 1 -a "$(grep -c "File too large.*the complete image is kept in ./a-out.$format.xbm-new$" err.txt)" -eq 1
    check "$name: the image kept is whole" same "a-out.$format.xbm-new" "ref.$format"
    check "$name: the image kept allows no more than the file" test "$(stat -c %a "a-out.$format.xbm-new")" = 600
    check "$name: no temporary folder left" test "$(leftovers)" -eq 0
  done
  rm -f a-out.* b-out.*
else
  skip "an in-place write cut short (prlimit missing)"
fi

# --- two conversions writing one file of two names at once -------------------
# Aimed: the first is stopped inside its in-place copy; the second waits for
# the file's lock, then writes all of its image.
for format in pbm xbm; do
  rm -f a-out.* b-out.*
  old "a-out.$format" && ln "a-out.$format" "b-out.$format"
  XBM_TEST_STOP_AT=inplace "$tool" convert big.pbm "a-out.$format" &
  first=$!
  reached=no
  stopped "$first" && reached=yes
  "$tool" convert big2.pbm "b-out.$format" &
  second=$!
  sleep 0.5
  waiting=no
  kill -0 "$second" 2> /dev/null && waiting=yes
  kill -s CONT "$first"
  wait "$first"; rc1=$?
  wait "$second"; rc2=$?
  name="two conversions into one file of two names ($format)"
  check "$name: the first stopped in its copy" test "$reached" = yes
  check "$name: the second waits for the first" test "$waiting" = yes
  check "$name: both exit 0" test "$rc1" -eq 0 -a "$rc2" -eq 0
  check "$name: the file is the second image, whole" same "a-out.$format" "ref2.$format"
  # Unaimed: pairs started together end as one image or the other.
  mixed=0
  for pair in $(seq 10); do
    "$tool" convert big.pbm "a-out.$format" & p1=$!
    "$tool" convert big2.pbm "b-out.$format" & p2=$!
    wait "$p1"; wait "$p2"
    same "a-out.$format" "ref.$format" || same "a-out.$format" "ref2.$format" || mixed=$((mixed + 1))
  done
  check "$name: 10 pairs at once, each ends as one whole image ($mixed mixed)" test "$mixed" -eq 0
done
check "concurrent writers: no temporary folder left" test "$(leftovers)" -eq 0

# --- a full disk --------------------------------------------------------------
if [ "$private_mounts" = yes ]; then
  # The new image fits once: written over in place, as cp writes it (its
  # image is made in $TMPDIR, not beside it).
  old full/a.xbm && ln full/a.xbm full/b.xbm
  "$tool" convert img400.pbm full/a.xbm 2> err.txt
  check "full disk, OUT of two names, room for the image once: written (exit $?)" test ! -s err.txt
  check "full disk, OUT of two names, room for the image once: both names the image" test "$(stat -c %i:%h full/b.xbm)" = "$(stat -c %i full/a.xbm):2" -a "$(head -c 8 full/b.xbm)" = "#define "
  rm -f full/*
  # No room for it: the file is left whole.
  old full/a.xbm && ln full/a.xbm full/b.xbm
  head -c 200000 /dev/zero > full/filler
  cp full/a.xbm before.txt
  "$tool" convert img400.pbm full/a.xbm 2> err.txt
  rc=$?
  check "full disk, OUT of two names: exit 1" test "$rc" -eq 1
  check "full disk, OUT of two names: both names keep the old file" cmp -s before.txt full/b.xbm
  check "full disk, OUT of two names: why, in words" has err.txt "No space left on device"
  check "full disk, OUT of two names: nothing left beside it" test "$(ls -A full | wc -l)" -eq 3
  rm -f full/*
  # A failed write says why, for a file as for standard output.
  for out in full/c.pbm -; do
    if [ "$out" = - ]; then "$tool" convert big.pbm - > full/d.pbm 2> err.txt; else "$tool" convert big.pbm "$out" 2> err.txt; fi
    check "full disk, OUT $out: exit 1 saying why" test "$?" -eq 1 -a "$(grep -c 'No space left on device' err.txt)" -eq 1
    rm -f full/*
  done
  # info's lines, which reach the disk as the tool ends.
  head -c 300000 big.pbm > full/filler 2> /dev/null
  "$tool" info "$samples/smiley.xbm" > full/info.txt 2> err.txt
  check "full disk, info's standard output: exit 1 saying why" test "$?" -eq 1 -a "$(grep -c '^-: ERR_FILE_WRITE (-5): cannot write to standard output (No space left on device)' err.txt)" -eq 1
  rm -f full/*
  check "full disk: no temporary folder left" test -z "$(ls -A full)"
else
  skip "full disk cases"
fi

# --- access control lists and extended attributes ------------------------------
if command -v setfacl > /dev/null && command -v setfattr > /dev/null &&
  touch probe && setfacl -m u:nobody:rw probe 2> /dev/null && setfattr -n user.probe -v 1 probe 2> /dev/null; then
  for format in pbm xbm; do
    out=acl.$format
    old "$out" && chmod 600 "$out" && setfacl -m u:nobody:rw "$out" && setfattr -n user.tag -v kept "$out"
    getfacl -cp "$out" > acl-before.txt 2> /dev/null
    "$tool" convert img.pbm "$out"
    check "ACL on $out: exit 0 with the image" test "$?" -eq 0 -a "$(head -c 1 "$out")" != t
    getfacl -cp "$out" > acl-after.txt 2> /dev/null
    check "ACL on $out: the same list (the group still ---)" cmp -s acl-before.txt acl-after.txt
    check "ACL on $out: the same mode bits" test "$(stat -c %a "$out")" = 660
    check "extended attribute on $out: kept" test "$(getfattr --only-values -n user.tag "$out" 2> /dev/null)" = kept
    # A file without a list, in a folder whose default list came later:
    # the new file takes no list the old one did not have.
    mkdir -p acl-default && old "acl-default/$out" && chmod 640 "acl-default/$out"
    setfacl -d -m u:nobody:rwx acl-default
    getfacl -cp "acl-default/$out" > acl-before.txt 2> /dev/null
    "$tool" convert img.pbm "acl-default/$out"
    getfacl -cp "acl-default/$out" > acl-after.txt 2> /dev/null
    check "no ACL on $out, a default one on its folder: still none" cmp -s acl-before.txt acl-after.txt
    rm -rf acl-default
    # An attribute the tool may read but not set (security.*, from a user
    # namespace): said so, and the file written over in place, keeping it.
    if [ "$(id -u)" -eq 0 ] && unshare -U -r true 2> /dev/null && old "sec.$format" &&
      setfattr -n security.xbmtest -v kept "sec.$format" 2> /dev/null; then
      inode=$(stat -c %i "sec.$format")
      unshare -U -r "$tool" convert img.pbm "sec.$format" 2> err.txt
      name="an attribute a new $format file cannot carry"
      check "$name: exit 0, saying so" test "$?" -eq 0 -a "$(grep -c "^sec.$format: a new file cannot carry the attribute security.xbmtest (Operation not permitted): written over in place$" err.txt)" -eq 1
      check "$name: the same file, with the image" test "$(stat -c %i "sec.$format")" = "$inode" -a "$(head -c 1 "sec.$format")" != t
      check "$name: the attribute kept" test "$(getfattr --only-values -n security.xbmtest "sec.$format" 2> /dev/null)" = kept
    else
      skip "an attribute a new file cannot carry (needs root, a user namespace and security.* attributes)"
    fi
  done
else
  skip "ACL and extended attribute cases (setfacl, setfattr or their support missing here)"
fi

# --- OUT that names an open descriptor -------------------------------------------
for format in pbm xbm; do
  "$tool" convert img.pbm - --format "$format" > "ref-img.$format"
  for out in /dev/stdout /proc/self/fd/1 /dev/fd/1; do
    "$tool" convert img.pbm "$out" --format "$format" 2> err.txt | cat > got.bin
    check "$out as OUT, a pipe ($format): the image through it" cmp -s <(anonymous got.bin) <(anonymous "ref-img.$format")
  done
  printf 'a line already in the log\n' > log.txt
  cp log.txt expected.txt
  "$tool" convert img.pbm - --format "$format" >> expected.txt
  "$tool" convert img.pbm /dev/stdout --format "$format" >> log.txt 2> err.txt
  check "/dev/stdout appended to a log ($format): appended" cmp -s <(anonymous log.txt) <(anonymous expected.txt)
done
# (Closed here: a runner may hold descriptor 9 open, as CI's does a lock.)
"$tool" convert img.pbm /dev/fd/9 --format pbm 9>&- 2> err.txt
check "a descriptor that is not open: refused in words" has err.txt "/dev/fd/9: ERR_FILE_OPEN (-10): names descriptor 9, which is not open"
check "descriptors: no temporary folder left" test "$(leftovers)" -eq 0

# --- every signal whose default ends the process --------------------------------
# slow_conversion (tool_checks.sh) holds the tool mid-conversion.
for signal in QUIT ALRM USR1 USR2 XCPU VTALRM PROF; do
  slow_conversion slow.xbm --default-signal=QUIT
  kill -s "$signal" "$pid"
  finished
  check "SIG$signal: the signal's status ($rc)" test "$rc" -eq "$(signal_status "$signal")"
  check "SIG$signal: no temporary folder, no output" test "$(leftovers)" -eq 0 -a ! -e slow.xbm
done
# A file-size limit is a failed write, not a signal.
(ulimit -f 200 && exec "$tool" convert big.pbm limited.xbm) 2> err.txt
rc=$?
check "a file-size limit (SIGXFSZ): exit 1" test "$rc" -eq 1
check "a file-size limit (SIGXFSZ): why, in words" has err.txt "File too large"
check "a file-size limit (SIGXFSZ): no temporary folder, no output" test "$(leftovers)" -eq 0 -a ! -e limited.xbm
# The progress line goes when a signal stops the tool (on_terminal:
# tool_checks.sh).
rm -f go pid.txt
[ -p slow.fifo ] || mkfifo slow.fifo
# Rows keep coming, slowly, so that the line is shown and kept up.
{ printf 'P4\n64 100000\n'; while [ ! -e go ]; do head -c 800 big.pbm; sleep 0.05; done; } > slow.fifo &
on_terminal tty.txt "$tool" convert slow.fifo tty.xbm &
for _ in $(seq 100); do grep -qa "row [0-9]* of" tty.txt 2> /dev/null && break; sleep 0.1; done
kill -s TERM "$(cat pid.txt)"
touch go
wait
check "the progress line was shown" grep -qa "row [0-9]* of 100000" tty.txt
check "the progress line is cleared when a signal stops the tool" test "$(tail -c 4 tty.txt | od -An -c | tr -d ' ')" = '\r033[K'

# --- SIGKILL: nothing with a name is left -----------------------------------------
# The partial image and the scratch files have no name: a run killed at any
# phase leaves OUT as it was and no name behind, beside OUT or in $TMPDIR.
while read -r phase in out; do
  rm -f a-out.* b-out.*
  old "$out" && cp "$out" before.txt
  [ "$phase" = inplace ] && ln "$out" "b-${out#a-}"
  XBM_TEST_STOP_AT=$phase "$tool" convert "$in" "$out" 2> err.txt &
  pid=$!
  reached=no
  stopped "$pid" && reached=yes
  kill -s KILL "$pid"
  { wait "$pid"; } 2> /dev/null
  name="SIGKILL at '$phase', $in -> $out"
  check "$name: the tool stopped there" test "$reached" = yes
  if [ "$phase" = inplace ]; then
    check "$name: nothing left but OUT's two names" test "$(leftovers)" -eq 0 -a "$(ls a-out.* b-out.* | wc -l)" -eq 2
  else
    check "$name: OUT is the old file, nothing left" cmp -s before.txt "$out"
    check "$name: no name of the tool's own" test "$(leftovers)" -eq 0
  fi
done <<'EOF2'
spool   big.xbm a-out.xbm
write   big.pbm a-out.xbm
write   big.pbm a-out.pbm
rename  big.xbm a-out.xbm
inplace big.pbm a-out.pbm
EOF2
rm -f a-out.* b-out.*

# --- paths the system accepts ---------------------------------------------------------
# OUT of 4078 to 4095 bytes, in folders of long names.
long=$work/long
seg=$(printf 'd%.0s' $(seq 200))
deep=$long
while [ $((${#deep} + 201)) -lt 3900 ]; do deep=$deep/$seg; done
deep=$deep/$(printf 'e%.0s' $(seq $((3900 - ${#deep} - 1))))
mkdir -p "$deep"
for n in 4079 4090 4095; do
  for format in pbm xbm; do
    pad=$((n - ${#deep} - 1 - 4))
    out=$deep/$(printf 'n%.0s' $(seq "$pad")).$format
    touch "$out" && rm "$out"
    "$tool" convert img.pbm "$out" 2> err.txt
    check "an OUT path of ${#out} bytes ($format): exit 0" test "$?" -eq 0 -a ! -s err.txt
    check "an OUT path of ${#out} bytes ($format): the image" cmp -s <(pamtopnm "$out" 2> /dev/null || xbmtopbm "$out") <(pamtopnm img.pbm)
    rm -f "$out"
  done
done
check "long paths: no temporary folder left" test -z "$(find "$long" -name '.xbm-*')"
# A working folder deeper than the system's path limit.
(
  for _ in $(seq 22); do mkdir "$seg" && cd "$seg" || exit 1; done
  "$tool" convert "$work/img.pbm" deep.xbm 2> "$work/err.txt" && "$tool" convert deep.xbm deep.pbm 2>> "$work/err.txt" &&
    cmp -s deep.pbm <(pamtopnm "$work/img.pbm")
)
check "a working folder deeper than PATH_MAX: XBM out and back" test "$?" -eq 0 -a ! -s err.txt
rm -rf "$seg"

# --- resources --------------------------------------------------------------------
# PAM headers without end; row sizes the data cannot fill. Each is refused
# in words within a few MB, and under a memory limit the same.
tupltypes() { python3 -c '
import sys
try:
    sys.stdout.write("P7\n")
    for _ in range(int(sys.argv[1])):
        sys.stdout.write("TUPLTYPE " + "x" * 990 + "\n")
except BrokenPipeError:
    sys.stderr.close()
' "$1"; }
tupltypes 30000 > tuples.pam
huge_png() { python3 -c '
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
sys.stdout.buffer.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1 << 24, 1, 16, 6, 0, 0, 0))
    + chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(b"IEND", b""))'; }
huge_png > huge.png
printf 'P4\n2147483647 1\n\001' > wide.pbm
printf 'P7\nWIDTH 2147483647\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n\001' > wide.pam
printf '#define w_width 2147483647\n#define w_height 1\nstatic char w_bits[] = {\n0x01 };\n' > wide.xbm
# input, how it is given (file or pipe), the words of the message
while read -r in how words; do
  words=${words//_/ }
  for limit in none 400000; do
    if [ "$how" = pipe ]; then cmd=(sh -c 'cat "$1" | "$2" convert - out.pbm' sh "$in" "$tool"); else cmd=("$tool" convert "$in" out.pbm); fi
    (
      [ "$limit" = none ] || ulimit -v "$limit"
      exec /usr/bin/time -f %M -o rss.txt "${cmd[@]}"
    ) 2> err.txt
    rc=$?
    name="$in as a $how"
    [ "$limit" = none ] || name="$name, ulimit -v $limit"
    check "$name: exit 1, '$words'" test "$rc" -eq 1 -a "$(grep -c "^-\{0,1\}[a-z0-9.]*: ERR_.*$words" err.txt)" -eq 1
    check "$name: no bare failure" test "$(grep -c 'bad_alloc\|terminate' err.txt)" -eq 0
    [ "$limit" = none ] && check "$name: a few MB ($(tail -n 1 rss.txt) KB)" test "$(tail -n 1 rss.txt)" -lt 20000
  done
done <<'EOF'
tuples.pam file PAM_header_longer_than_65536_bytes
tuples.pam pipe PAM_header_longer_than_65536_bytes
wide.pbm   file PBM_data_ends_early_(row_0_of_1)
wide.pbm   pipe PBM_data_ends_early_(row_0_of_1)
wide.pam   file PAM_data_ends_early_(row_0_of_1)
wide.pam   pipe PAM_data_ends_early_(row_0_of_1)
wide.xbm   file XBM_data_ends_early
wide.xbm   pipe XBM_data_ends_early
EOF
# An endless header, and a PNG whose rows the memory limit refuses.
(ulimit -v 400000; tupltypes 100000000 | "$tool" convert - out.pbm) 2> err.txt
check "an endless PAM header under ulimit -v: refused in words" has err.txt "-: ERR_INVALID_FORMAT (-9): PAM header longer than 65536 bytes"
(ulimit -v 200000; exec "$tool" convert huge.png out.pbm) 2> err.txt
check "a PNG too wide for the memory limit: ERR_NO_MEMORY" grep -q "^huge.png: ERR_NO_MEMORY (-3): " err.txt
# A row that does fill, from a stream, beyond the memory limit.
(ulimit -v 200000; python3 -c '
import sys
sys.stdout.write("P4\n2147483647 1\n")
try:
    for _ in range(300):
        sys.stdout.write("\0" * (1 << 20))
except BrokenPipeError:
    sys.stderr.close()' | "$tool" convert - out.pbm) 2> err.txt
check "a stream whose row is beyond the memory limit: ERR_NO_MEMORY" grep -q "^-: ERR_NO_MEMORY (-3): " err.txt

# --- messages ------------------------------------------------------------------------
TMPDIR=$work/no-such-folder "$tool" convert img.pbm - --format xbm > /dev/null 2> err.txt
check "\$TMPDIR missing: named in the message" has err.txt "cannot make a temporary file in \$TMPDIR ($work/no-such-folder) (No such file or directory)"
mkdir -p a-folder
for command in "convert a-folder out.pbm" "info a-folder"; do
  "$tool" $command 2> err.txt
  check "a folder as IN ($command): 'is a folder'" has err.txt "a-folder: ERR_FILE_OPEN (-10): is a folder"
done
"$tool" convert $'bad\nname\e[31m' out.pbm 2> err.txt
check "control characters in a name: escaped, one line" test "$(wc -l < err.txt)" -eq 1 -a "$(grep -c 'bad\\nname\\x1b\[31m: ERR_FILE_OPEN' err.txt)" -eq 1
# info reads standard input and a FIFO once, as convert does.
"$tool" info - < "$samples/smiley.xbm" > out.txt 2> err.txt
check "info - (a file on standard input)" has out.txt "-: 16 x 16 pixels"
cat "$samples/smiley.xbm" | "$tool" info - > out.txt 2> err.txt
check "info - (a pipe)" has out.txt "-: 16 x 16 pixels"
mkfifo info.fifo
cat "$samples/smiley.xbm" > info.fifo &
timeout 10 "$tool" info info.fifo > out.txt 2> err.txt
wait
check "info FIFO: read once" has out.txt "info.fifo: 16 x 16 pixels"
check "messages: no temporary folder left" test "$(leftovers)" -eq 0

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
