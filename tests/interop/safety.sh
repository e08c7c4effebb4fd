#!/usr/bin/env bash
# The xbm tool's output path tried as an adversary would: planted links,
# other users' files and folders, names that look like the tool's own,
# endless inputs, OUT that is IN, file systems without fallocate, signals
# from outside, locks, descriptors and hostile names. One table per group;
# each case says what cp, mv or the shell do in its place. As root the
# script runs in a mount namespace of its own on tmpfs, with two users it
# makes and removes; cases that need root, the users, a loop mount or
# fs.protected_symlinks are skipped with a message otherwise.
# Usage: safety.sh XBM_TOOL SAMPLES_DIR
set -uo pipefail
if [ "$(id -u)" -eq 0 ] && [ -z "${XBM_SAFETY_NAMESPACE:-}" ] &&
  unshare -m --propagation private true 2> /dev/null; then
  XBM_SAFETY_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
fi
checks="$(cd "$(dirname "$0")/.." && pwd)/tool_checks.sh"
. "$checks" "$@"
skip() { echo "SKIPPED: $*"; }
root=no
cleanups=()
on_exit() {
  local i
  for ((i = ${#cleanups[@]} - 1; i >= 0; i--)); do eval "${cleanups[$i]}"; done
  cd / && chmod -R u+w "$work" 2> /dev/null
  rm -rf "$work"
}
trap on_exit EXIT
if [ -n "${XBM_SAFETY_NAMESPACE:-}" ] && mount -t tmpfs -o size=256m,mode=755 tmpfs "$work"; then
  root=yes
  cleanups+=('cd /; umount -l "$work"')
  cd "$work" || exit 1
else
  skip "the cases as root (they need a mount namespace of their own)"
fi
mkdir -m 1777 tmp
export TMPDIR=$work/tmp
ulimit -c 0
pbmnoise -randomseed=5 2000 2000 > big.pbm
pbmnoise -randomseed=8 37 11 > img.pbm
"$tool" convert big.pbm big.xbm
for f in pbm xbm; do "$tool" convert big.pbm "ref.$f"; "$tool" convert img.pbm "img-ref.$f"; done
anonymous() { sed -E 's/[^ ]*_(width|height|bits)/NAME_\1/' "$1"; }
same() { cmp -s <(anonymous "$1") <(anonymous "$2"); } # FILE REF
old() { printf 'the old %s, which must survive\n' "$1" > "$1"; }
signal_status() { echo $((128 + $(kill -l "$1"))); }
stopped() {
  local _
  for _ in $(seq 100); do
    [ "$(sed -E 's/.*\) (.).*/\1/' "/proc/$1/stat" 2> /dev/null)" = T ] && return 0
    sleep 0.05
  done
  return 1
}
chmod 755 "$work"
chmod 644 ./*.pbm ./*.xbm

# --- two users ------------------------------------------------------------------
users=no
if [ "$root" = yes ] && command -v useradd > /dev/null && command -v setpriv > /dev/null; then
  ua=xbmtest-a$$ ub=xbmtest-b$$ group=xbmtest-g$$
  if groupadd "$group" && useradd -M -N -g "$group" -d / -s /bin/sh "$ua" &&
    useradd -M -N -g "$group" -d / -s /bin/sh "$ub"; then
    cleanups+=('userdel "$ua" 2> /dev/null; userdel "$ub" 2> /dev/null; groupdel "$group" 2> /dev/null')
    as() { local u=$1; shift; setpriv --reuid="$u" --regid="$group" --init-groups "$@"; }
    as "$ua" "$tool" --version > /dev/null 2>&1 && users=yes
  fi
fi
[ "$users" = yes ] || skip "the cases of two users (they need root, useradd, setpriv and a tool they may run)"

# --- links, other users' files and folders: the system decides -----------------
# The shell's redirection (>>, which empties nothing) on the same file
# shows what the system allows; the tool must be refused where it is.
shell_may() { "$@" sh -c ': >> "$1"' sh "$out" 2> /dev/null; }
protected=$(sysctl -n fs.protected_symlinks 2> /dev/null)
if [ "$users" = yes ] && [ -n "$protected" ] && sysctl -qw fs.protected_symlinks=1 2> /dev/null; then
  cleanups+=('sysctl -qw fs.protected_symlinks="$protected"')
  mkdir -m 1777 shared
  printf 'root only\n' > secret && chmod 600 secret
  cp secret secret.before
  as "$ua" ln -s "$work/secret" shared/report.xbm
  out=shared/report.xbm
  shell_may && shell=written || shell=refused
  "$tool" convert img.pbm "$out" 2> err.txt
  rc=$?
  name="another user's link to root's file in a sticky folder, fs.protected_symlinks=1"
  check "$name: the shell is refused" test "$shell" = refused
  check "$name: the tool is refused too (exit $rc)" test "$rc" -eq 1 -a "$(grep -c 'Permission denied' err.txt)" -eq 1
  check "$name: root's file untouched" cmp -s secret secret.before
  check "$name: the link is still a link" test -L "$out"
  sysctl -qw fs.protected_symlinks="$protected"
else
  skip "a planted link (needs the two users and fs.protected_symlinks)"
fi
if [ "$users" = yes ]; then
  # who: the user converting (root, a, b); the case's setup; then what
  # must hold after: refused or written, and OUT's owner.
  mkdir -m 2775 group && chgrp "$group" group
  mkdir -m 1777 sticky
  mkdir -m 755 locked
  while read -r who setup outcome owner; do
    rm -rf case && mkdir -m 777 case
    out=case/out.pbm
    case $setup in
    own-0444) old "$out" && chown "$ua" "$out" && chmod 444 "$out" ;;
    other-in-setgid) out=group/out.pbm && old "$out" && chown "$ub:$group" "$out" && chmod 644 "$out" ;;
    other-0666-sticky) out=sticky/out.pbm && old "$out" && chown "$ub" "$out" && chmod 666 "$out" ;;
    writable-in-locked) out=locked/out.pbm && old "$out" && chmod 666 "$out" ;;
    user-0640) old "$out" && chown "$ua:$group" "$out" && chmod 640 "$out" ;;
    esac
    cp "$out" before.txt
    user=(); [ "$who" = root ] || user=(as "$([ "$who" = a ] && echo "$ua" || echo "$ub")")
    shell_may "${user[@]}" && shell=written || shell=refused
    cp before.txt "$out" 2> /dev/null
    "${user[@]}" "$tool" convert img.pbm "$out" 2> err.txt
    rc=$?
    name="$who converts into $setup"
    check "$name: the shell is $outcome" test "$shell" = "$outcome"
    if [ "$outcome" = refused ]; then
      check "$name: refused, as the shell (exit $rc)" test "$rc" -eq 1 -a "$(grep -c 'Permission denied' err.txt)" -eq 1
      check "$name: the file untouched" cmp -s before.txt "$out"
    else
      check "$name: written (exit $rc)" test "$rc" -eq 0 && check "$name: the image" same "$out" img-ref.pbm
    fi
    want=$([ "$owner" = a ] && echo "$ua" || { [ "$owner" = b ] && echo "$ub" || echo root; })
    check "$name: still owned by $want" test "$(stat -c %U "$out")" = "$want"
    [ "$setup" = user-0640 ] && check "$name: its mode kept" test "$(stat -c %a "$out")" = 640
  done <<'EOF'
a    own-0444           refused a
a    other-in-setgid    refused b
a    other-0666-sticky  written b
a    writable-in-locked written root
root user-0640          written a
EOF
  # fs.protected_regular=1: the system refuses the shell another user's
  # file in a sticky folder, and so the tool.
  regular=$(sysctl -n fs.protected_regular 2> /dev/null)
  out=sticky/out.pbm && rm -f "$out" && old "$out" && chown "$ub" "$out" && chmod 666 "$out" && cp "$out" before.txt
  if [ -n "$regular" ] && sysctl -qw fs.protected_regular=1 2> /dev/null; then
    cleanups+=('sysctl -qw fs.protected_regular="$regular"')
    shell_may as "$ua" && shell=written || shell=refused
    as "$ua" "$tool" convert img.pbm "$out" 2> err.txt
    rc=$?
    name="another user's 0666 file in a sticky folder, fs.protected_regular=1"
    check "$name: the shell is refused" test "$shell" = refused
    check "$name: the tool is refused too (exit $rc)" test "$rc" -eq 1 -a "$(grep -c 'Permission denied' err.txt)" -eq 1
    check "$name: the file untouched" cmp -s before.txt "$out"
    sysctl -qw fs.protected_regular="$regular"
  else
    skip "fs.protected_regular (cannot be set here)"
  fi
  # A root-owned folder renamed by a user, inside her folder, to a name
  # like the tool's old temporary folders: root converts beside it.
  mkdir -m 755 home && chown "$ua" home
  mkdir home/rootdir && printf 'keep\n' > home/rootdir/file
  as "$ua" mv home/rootdir home/.xbm-save-x
  "$tool" convert img.pbm home/out.xbm 2> err.txt
  check "root's folder renamed .xbm-save-x beside OUT: the conversion succeeds" test "$?" -eq 0
  check "root's folder renamed .xbm-save-x beside OUT: kept with its file" test -s home/.xbm-save-x/file
  rm -rf case home
fi

# --- names like the tool's own ---------------------------------------------------
# Folders the user made, beside OUT and in $TMPDIR, whose names the tool's
# earlier builds used: nothing the tool did not make is removed.
for place in . "$TMPDIR"; do
  for prefix in .xbm-save- .xbm-new-; do
    mkdir -p "$place/${prefix}photos" && printf 'mine\n' > "$place/${prefix}photos/p1.jpg"
  done
done
"$tool" convert img.pbm beside.xbm && "$tool" convert img.pbm - --format xbm > /dev/null
for place in . "$TMPDIR"; do
  for prefix in .xbm-save- .xbm-new-; do
    check "a folder of the user's named ${prefix}photos in ${place/#$work/.}: kept" test -s "$place/${prefix}photos/p1.jpg"
  done
done
rm -rf ./.xbm-* "$TMPDIR"/.xbm-*

# --- inputs without end ------------------------------------------------------------
# Refused from their first bytes, as file(1) reads a few: nothing is
# copied into $TMPDIR. (A 64 MiB $TMPDIR, so that a tool that copies
# fails in seconds.)
if [ "$root" = yes ]; then
  mkdir small && mount -t tmpfs -o size=64m,mode=1777 tmpfs small && cleanups+=('umount "$work/small"')
  while read -r how; do
    TMPDIR=$work/small timeout 20 bash -c "$how" > /dev/null 2> err.txt
    rc=$?
    check "$how: refused at once (exit $rc), in words" test "$rc" -eq 1 -a "$(grep -c 'not XBM text, and no signature of a picture this tool reads' err.txt)" -eq 1
    check "$how: \$TMPDIR's disk never filled" test "$(grep -c 'No space' err.txt)" -eq 0
  done <<EOF
"$tool" info /dev/zero
"$tool" convert /dev/urandom -
cat /dev/zero | "$tool" convert - out.xbm
EOF
  # A full \$TMPDIR is named as the culprit.
  mkdir tiny && mount -t tmpfs -o size=64k,mode=1777 tmpfs tiny && cleanups+=('umount "$work/tiny"')
  TMPDIR=$work/tiny "$tool" convert - out.pbm < big.xbm 2> err.txt
  check "a full \$TMPDIR: exit 1" test "$?" -eq 1
  check "a full \$TMPDIR: named in the message" test "$(grep -c "^\$TMPDIR ($work/tiny): ERR_FILE_WRITE (-5): .*No space left on device" err.txt)" -eq 1
else
  skip "inputs without end (they need a small private \$TMPDIR)"
fi

# --- OUT that is IN -------------------------------------------------------------
# found by device and inode, whatever the path: OUT is touched only once IN
# is read and the image complete, as when IN and OUT are one name (where
# the tool writing as it reads would destroy IN first).
cp img-ref.xbm t.xbm && cp t.xbm t.before
"$tool" convert --format pbm t.before t.pbm
# what t.xbm holds after (the image, or the image appended), how OUT is given
while read -r after how; do
  cp t.before t.xbm
  bash -c "$how" > /dev/null 2> err.txt
  rc=$?
  if [ "$after" = appended ]; then cat t.before t.pbm > want.bin; else cp t.pbm want.bin; fi
  check "$how: exit 0 ($rc)" test "$rc" -eq 0
  check "$how: t.xbm the whole image, $after" cmp -s t.xbm want.bin
done <<EOF
image    "$tool" convert --format pbm t.xbm - 1<>t.xbm
image    "$tool" convert --format pbm t.xbm /dev/fd/3 3<>t.xbm
appended "$tool" convert --format pbm t.xbm /proc/self/fd/3 3>>t.xbm
image    ln -sf t.xbm l.xbm && "$tool" convert --format pbm t.xbm l.xbm
image    ln -f t.xbm h.xbm && "$tool" convert --format pbm h.xbm t.xbm
EOF
rm -f l.xbm h.xbm

# --- writing over in place -------------------------------------------------------
# ext2 has no fallocate: OUT of two names is written there as cp writes it.
if [ "$root" = yes ] && command -v mkfs.ext2 > /dev/null && truncate -s 16M ext2.img &&
  mkfs.ext2 -q -F ext2.img && mkdir ext2 && mount -o loop ext2.img ext2 2> /dev/null; then
  cleanups+=('umount "$work/ext2"')
  for format in pbm xbm; do
    old "ext2/a.$format" && ln "ext2/a.$format" "ext2/b.$format"
    "$tool" convert big.pbm "ext2/a.$format" 2> err.txt
    check "ext2, OUT of two names ($format): written (exit $?)" test ! -s err.txt
    check "ext2, OUT of two names ($format): both names the image" same "ext2/b.$format" "ref.$format"
  done
  # And full: the free space is checked first, the file left whole.
  head -c 15000000 /dev/urandom > ext2/filler 2> /dev/null
  old ext2/a.pbm && cp ext2/a.pbm before.txt
  "$tool" convert big.pbm ext2/a.pbm 2> err.txt
  check "ext2 without room: exit 1, in words" test "$?" -eq 1 -a "$(grep -c 'No space left on device' err.txt)" -eq 1
  check "ext2 without room: both names keep the old file" cmp -s before.txt ext2/b.pbm
else
  skip "ext2 in a loop file (needs root, mkfs.ext2 and a loop mount)"
fi
# Faults sent from outside during the copy wait for its end, as every
# other signal does: OUT and its other name are the whole image.
for signal in ABRT SEGV BUS FPE ILL TRAP SYS; do
  rm -f a.pbm b.pbm && old a.pbm && ln a.pbm b.pbm
  XBM_TEST_STOP_AT=inplace "$tool" convert big.pbm a.pbm 2> err.txt &
  pid=$!
  reached=no
  stopped "$pid" && reached=yes && kill -s "$signal" "$pid"
  kill -s CONT "$pid"
  { wait "$pid"; } 2> /dev/null
  rc=$?
  name="SIG$signal from outside during the in-place copy"
  check "$name: aimed" test "$reached" = yes
  check "$name: the signal's status after the copy ($rc)" test "$rc" -eq "$(signal_status "$signal")"
  check "$name: both names the whole image" same b.pbm ref.pbm
done
# Another program's lock on OUT: the tool says at once what it waits for,
# and a signal ends the wait with OUT untouched.
rm -f a.pbm b.pbm && old a.pbm && ln a.pbm b.pbm && cp a.pbm before.txt
# (The holder is the process that sleeps, so that ending it lets go.)
(exec 8>> a.pbm && flock 8 && exec sleep 60) > /dev/null 2>&1 &
locker=$!
for _ in $(seq 50); do flock -n a.pbm true || break; sleep 0.1; done
"$tool" convert img.pbm a.pbm 2> err.txt &
pid=$!
# Said as the tool finds the lock taken; a loaded machine may take a while
# to get it there.
for _ in $(seq 100); do grep -q waiting err.txt && break; sleep 0.1; done
check "a lock held by another program: said at once" has err.txt "a.pbm: waiting for another program's lock on the file"
kill -s TERM "$pid"
{ wait "$pid"; } 2> /dev/null
rc=$?
check "a lock held by another program: SIGTERM ends the wait ($rc)" test "$rc" -eq 143
check "a lock held by another program: OUT untouched" cmp -s before.txt b.pbm
kill "$locker" 2> /dev/null
wait "$locker" 2> /dev/null
# A file bind-mounted over OUT is written, as cp writes it.
if [ "$root" = yes ]; then
  old source.pbm && old mounted.pbm && mount --bind source.pbm mounted.pbm && cleanups+=('umount "$work/mounted.pbm" 2> /dev/null')
  "$tool" convert img.pbm mounted.pbm 2> err.txt
  check "a file bind-mounted over OUT: written (exit $?)" test ! -s err.txt
  check "a file bind-mounted over OUT: the file mounted holds the image" same source.pbm img-ref.pbm
  umount mounted.pbm
fi
# OUT's name of 250 bytes, the in-place copy cut short: the complete image
# is kept under a name that fits the file system.
long=$(printf 'n%.0s' $(seq 246)).pbm
if command -v prlimit > /dev/null; then
  old "$long" && ln "$long" other.pbm
  XBM_TEST_STOP_AT=inplace "$tool" convert big.pbm "$long" 2> err.txt &
  pid=$!
  stopped "$pid" && prlimit --pid "$pid" --fsize=100000
  kill -s CONT "$pid"
  wait "$pid"
  rc=$?
  kept=$(find . -maxdepth 1 -name 'nnn*.xbm-new' | head -n 1)
  check "a 250-byte OUT cut short in place: exit 1, saying where the image is" test "$rc" -eq 1 -a "$(grep -c 'the complete image is kept in' err.txt)" -eq 1
  check "a 250-byte OUT cut short in place: the image kept whole" test -n "$kept" && same "$kept" ref.pbm
  rm -f nnn* other.pbm
else
  skip "a long OUT cut short (prlimit missing)"
fi

# --- descriptors ----------------------------------------------------------------
# As opening the path would: emptied unless appending; a deleted file or
# another process's descriptor refused in words; /dev/stdout takes the
# default format of "-".
head -c 100000 big.pbm > longer.bin
"$tool" convert img.pbm /dev/fd/3 3<> longer.bin 2> err.txt
check "/dev/fd/3 open <> on a longer file: emptied first, the image alone" cmp -s longer.bin img-ref.pbm
"$tool" convert img.pbm /dev/stdout > stdout.bin 2> err.txt
check "/dev/stdout: the default format of '-' (PBM)" cmp -s stdout.bin img-ref.pbm
exec 4> gone.pbm
rm gone.pbm
"$tool" convert img.pbm "/proc/self/fd/4" 2> err.txt
check "a descriptor on a deleted file: refused in words" has err.txt "/proc/self/fd/4: ERR_FILE_OPEN (-10): names descriptor 4, whose file is deleted"
"$tool" convert img.pbm "/proc/$$/fd/4" --format pbm 2> err.txt
check "another process's descriptor: refused in words" has err.txt "names another process's descriptor"
exec 4>&-
check "descriptors: no file named after a deleted one" test -z "$(find . -name '*(deleted)*')"

# --- names in messages -------------------------------------------------------------
"$tool" $'bad\ecommand' 2> err.txt
check "a control character in a usage error: escaped" test "$(grep -c "unknown command 'bad\\\\x1bcommand'" err.txt)" -eq 1
"$tool" convert "$(printf 'x%.0s' $(seq 3000))" out.pbm 2> err.txt
check "a 3000-byte name: shortened in the middle, one short line" test "$(wc -c < err.txt)" -lt 400 -a "$(grep -c 'xxx\.\.\.xxx' err.txt)" -eq 1
if [ "$root" = yes ] && command -v setfattr > /dev/null && unshare -U -r true 2> /dev/null && old sec.pbm &&
  setfattr -n $'security.x\ey' -v kept sec.pbm 2> /dev/null; then
  unshare -U -r "$tool" convert img.pbm sec.pbm 2> err.txt
  check "a control character in an attribute's name: escaped" has err.txt 'the attribute security.x\x1by'
else
  skip "a control character in an attribute's name (needs root, a user namespace and security.* attributes)"
fi

check "no name of the tool's own left" no_leftovers
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
