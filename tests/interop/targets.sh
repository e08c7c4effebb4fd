#!/usr/bin/env bash
# What the xbm tool does to the file OUT names, in a scratch folder of its
# own: a regular file is replaced in one step and keeps its permission bits
# (and, as root, its owner and group); a symbolic link stays a link and the
# file it names gets the image; a file with two names shows the image under
# both; a FIFO is written, not replaced; a failed conversion changes none of
# them. No device file is touched. Usage: targets.sh XBM_TOOL SAMPLES_DIR
set -uo pipefail
checks="$(cd "$(dirname "$0")/.." && pwd)/tool_checks.sh"
. "$checks" "$@"
mkdir tmp
export TMPDIR=$work/tmp

pbmnoise -randomseed=3 37 11 > img.pbm
{ printf 'P4\n16 10\n'; head -c 6 /dev/zero; } > short.pbm
"$tool" convert img.pbm new.xbm
"$tool" convert img.pbm new.png
# Each output format, as a file of its own, is what a target must end up
# holding; XBM identifiers come from the name given, and are left out.
anonymous() { sed -E 's/[^ ]*_(width|height|bits)/NAME_\1/'; }
expected() { case $1 in *.xbm) anonymous < new.xbm ;; *.png) cat new.png ;; *) pamtopnm img.pbm ;; esac; }
same() { cmp -s <(case $1 in *.xbm) anonymous < "$1" ;; *) cat "$1" ;; esac) <(expected "$1"); }
old() { printf 'the old %s, which a failed conversion leaves\n' "$1" > "$1"; }

for out in out.pbm out.xbm out.png; do
  # --- a regular file: replaced, with its permission bits (and owner) ---
  for mode in 600 640 444; do
    old "$out" && chmod "$mode" "$out"
    "$tool" convert img.pbm "$out"
    check "$out, mode $mode: the new image" same "$out"
    check "$out, mode $mode: the mode kept" test "$(stat -c %a "$out")" = "$mode"
    rm -f "$out"
  done
  (umask 027 && "$tool" convert img.pbm "$out")
  check "$out, a new file: mode 666 less the umask" test "$(stat -c %a "$out")" = 640
  rm -f "$out"
  if [ "$(id -u)" -eq 0 ]; then
    old "$out" && chown nobody:nogroup "$out"
    "$tool" convert img.pbm "$out"
    check "$out owned by nobody: owner and group kept" test "$(stat -c %U:%G "$out")" = nobody:nogroup
    rm -f "$out"
  fi

  # --- a symbolic link: followed; the link stays ---
  mkdir -p real
  old "real/$out"
  ln -s "real/$out" "link-$out"
  cp "real/$out" before.txt
  "$tool" convert short.pbm "link-$out" 2> /dev/null
  check "link to $out, failed conversion: the file unchanged" cmp -s before.txt "real/$out"
  "$tool" convert img.pbm "link-$out"
  check "link to $out: still a link" test -L "link-$out"
  check "link to $out: the file it names has the image" same "real/$out"
  [[ $out != *.xbm ]] || check "link to $out: the identifier from the name given" has "real/$out" "#define link_out_width 37 "
  # A link to a link, relative to the folder it is in, and one that names
  # no file yet.
  ln -s "../link-$out" "real/link2-$out"
  rm "real/$out" && old "real/$out"
  "$tool" convert img.pbm "real/link2-$out"
  check "link to a link to $out: followed to the end" same "real/$out"
  check "link to a link to $out: both stay links" test -L "real/link2-$out" -a -L "link-$out"
  ln -s "fresh-$out" "real/dangling-$out"
  "$tool" convert img.pbm "real/dangling-$out"
  check "link to no file: the file made where it points" same "real/fresh-$out"
  check "link to no file: still a link" test -L "real/dangling-$out"

  # --- two names (hard links): written in place, both see the image ---
  old "a-$out" && ln "a-$out" "b-$out"
  inode=$(stat -c %i "a-$out")
  cp "a-$out" before.txt
  "$tool" convert short.pbm "a-$out" 2> /dev/null
  check "two names of $out, failed conversion: both unchanged" cmp -s before.txt "b-$out"
  "$tool" convert img.pbm "a-$out"
  check "two names of $out: the name given has the image" same "a-$out"
  check "two names of $out: the other name too" same "b-$out"
  check "two names of $out: the same file, two links" test "$(stat -c %i:%h "b-$out")" = "$inode:2"
  # Over a longer old file: exactly the new image.
  head -c 100000 /dev/zero > "a-$out"
  "$tool" convert img.pbm "b-$out"
  check "two names of a longer $out: exactly the image" same "a-$out"

  # --- a FIFO: written as it is, never replaced ---
  mkfifo "fifo-$out"
  timeout 20 cat "fifo-$out" > got.bin & # no reader waits for ever on a faulty tool
  reader=$!
  "$tool" convert img.pbm "fifo-$out"
  rc=$?
  wait "$reader"
  check "FIFO $out: exit 0" test "$rc" -eq 0
  check "FIFO $out: the reader gets the image" cmp -s <(case $out in *.xbm) anonymous < got.bin ;; *) cat got.bin ;; esac) <(expected "$out")
  check "FIFO $out: still a FIFO" test -p "fifo-$out"
  check "FIFO $out: nothing left beside it" no_leftovers
done

# A folder is no output file.
mkdir folder.pbm
"$tool" convert img.pbm folder.pbm 2> err.txt
check "a folder as OUT: exit 1" test "$?" -eq 1
check "a folder as OUT: in words" has err.txt "folder.pbm: ERR_FILE_OPEN (-10): the output path names a folder"
ln -s loop1.pbm loop2.pbm && ln -s loop2.pbm loop1.pbm
"$tool" convert img.pbm loop1.pbm 2> err.txt
check "a loop of links: exit 1" test "$?" -eq 1
check "a loop of links: in words" has err.txt "loop1.pbm: ERR_FILE_OPEN (-10): cannot open the file for writing (Too many levels of symbolic links)"
check "no temporary folder left" no_leftovers
check "no temporary folder left in TMPDIR" test -z "$(ls -A tmp)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
