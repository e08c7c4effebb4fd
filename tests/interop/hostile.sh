#!/usr/bin/env bash
# Hostile inputs to the tool's own readers (netpbm and PNG), made by
# hostile_inputs.py: declared sizes of 0, negative, 2^31 and 2^32 + 1,
# maxval 0 and 65536, bytes a plain raster cannot hold, samples above the
# maxval, PAM headers out of order, files cut short at every offset, PNG
# claiming 100000 x 100000 pixels in 4 KB, bad CRCs, palette indices
# beyond the palette. Each must end in exit 1 with one "FILE: ERR_...
# (CODE): words" message and leave nothing beside the input: no output
# and no temporary folder. The tool runs with 1 GB of address space: none
# of these files may need more. A file cut short is converted to one output
# format (in turn), every other file to each of XBM, PBM and PNG.
# Usage: hostile.sh XBM_TOOL
set -uo pipefail
tool=$(realpath "$1")
generator="$(cd "$(dirname "$0")" && pwd)/hostile_inputs.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$generator" inputs || { echo "FAILED: hostile_inputs.py"; exit 1; }

passed=0 failed=0
fail() { failed=$((failed + 1)); echo "FAILED: $*"; }
# convert_fails FILE WORDS OUT: the conversion in a folder of its own.
convert_fails() {
  local file=$1 words=$2 out=$3
  rm -rf box && mkdir box && cp "inputs/$file" box/
  (cd box && ulimit -v 1000000 && "$tool" convert "$file" "$out" >../out.txt 2>../err.txt)
  local rc=$? line named
  line=$(head -n 1 err.txt)
  # The message names the input, or the output when the image it declares
  # is one the output format cannot hold (XBM text beyond 2 GiB).
  named=${line%%: ERR_*}
  if [ "$rc" -ne 1 ]; then
    fail "$file -> $out: exit $rc, not 1 ($line)"
  elif [ "$named" != "$file" ] && [ "$named" != "$out" ] ||
    ! grep -qE ': ERR_[A-Z_]+ \(-[0-9]+\): .' <<<"$line"; then
    fail "$file -> $out: no 'FILE: ERR_... (CODE): words' message: $line"
  elif [ "$named" = "$file" ] && [ -n "$words" ] && ! grep -qF -- "$words" <<<"$line"; then
    fail "$file -> $out: the message lacks '$words': $line"
  elif [ "$(ls -A box)" != "$file" ]; then
    fail "$file -> $out: left beside the input: $(ls -A box | grep -vxF -- "$file" | tr '\n' ' ')"
  else
    passed=$((passed + 1))
  fi
}

outs=(out.xbm out.pbm out.png)
turn=0
while IFS=$'\t' read -r file words; do
  case $file in
  *_cut*)
    convert_fails "$file" "$words" "${outs[$((turn % 3))]}"
    turn=$((turn + 1))
    ;;
  *) for out in "${outs[@]}"; do convert_fails "$file" "$words" "$out"; done ;;
  esac
done <inputs/manifest.tsv

# The giant PNG is refused after the rows it holds, in the memory of a row.
if [ -x /usr/bin/time ]; then
  mkdir -p giant && cp inputs/png_100000x100000.png giant/
  (cd giant && /usr/bin/time -f %M -o ../rss.txt "$tool" convert png_100000x100000.png out.pbm 2>/dev/null)
  kb=$(tail -n 1 rss.txt)
  if [ "$kb" -lt 12000 ]; then passed=$((passed + 1)); else fail "100000 x 100000 PNG: $kb KB resident"; fi
fi

echo "hostile inputs: $(wc -l <inputs/manifest.tsv) files; $passed passed, $failed failed"
[ "$failed" -eq 0 ]
