#!/usr/bin/env bash
# Side-by-side benchmark of the xbm tool (XBM through the filter) against
# the XBM peers Debian ships: netpbm's xbmtopbm and pbmtoxbm, libX11's
# XReadBitmapFileData (tests/interop/xread_bitmap.c), Pillow (python3-pil,
# Image.open(f).load(), Python's start-up included) and ImageMagick's
# convert. "syscalls" is the filter in a small host whose kernel makes one
# system call per service (bench/syscall_host.cpp), loading with the rows
# discarded and saving from a PBM: the whole process is timed.
#
#   bench/run.sh            the full run (about 20 minutes)
#   bench/run.sh --quick    smaller images, 3 runs (about a minute)
#   bench/run.sh --runs N   N runs of every measurement (default 11)
#   bench/run.sh --keep     keep the images in build/bench-data afterwards
#
# Every case runs every tool on the same input file, alternating tools run
# by run; the table gives the median wall time, the spread (lowest and
# highest run), throughput in MB/s of XBM text (read for a load, written for
# a save) and in megapixels per second, the largest peak resident size of
# the runs (from /usr/bin/time -v) and each tool's time over ours (above 1:
# ours is faster). Loads are XBM to PBM, saves PBM to XBM; XBM inputs are
# written by pbmtoxbm (byte arrays, or -x10 for 16-bit word arrays) unless
# the image name says "ours". Not a test: nothing here passes or fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data="$root/build/bench-data"
build="$root/build/bench-release"

quick=0
runs=11
keep=0
while [ $# -gt 0 ]; do
  case $1 in
  --quick) quick=1 runs=3 ;;
  --runs) runs=$2; shift ;;
  --keep) keep=1 ;;
  -h | --help) sed -n '2,18p' "$0"; exit 0 ;;
  *) echo "bench/run.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

for tool in xbmtopbm pbmtoxbm /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh: $tool is missing (bash tests/install_deps.sh)" >&2; exit 1; }
done
# Debian's Python, where python3-pil is installed.
python=/usr/bin/python3
"$python" -c 'import PIL' 2>/dev/null || { echo "bench/run.sh: python3-pil is missing (bash tests/install_deps.sh)" >&2; exit 1; }
magick=$(command -v convert-im6.q16 || command -v convert-im6 || true)

echo "building the tool and the bench programs in build/bench-release ..." >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DXBM_BUILD_TESTS=OFF \
  -DXBM_BUILD_BENCH=ON >"$data.configure.log" 2>&1 || { cat "$data.configure.log"; exit 1; }
cmake --build "$build" -j 2 --target bench_programs >"$data.build.log" 2>&1 ||
  { tail -n 40 "$data.build.log"; exit 1; }
ours="$build/bin/xbm"
gen="$build/bin/gen_pbm"
xread="$build/bin/xread_bitmap_peer"
syscalls="$build/bin/bench_syscall_host"

mkdir -p "$data"
cd "$data"
trap '[ $keep -eq 1 ] || rm -f "$data"/*.pbm "$data"/*.xbm; rm -rf "$data/out"' EXIT
mkdir -p out

# --- Images ------------------------------------------------------------------
# name WIDTH HEIGHT CONTENT: NAME.pbm, and NAME.xbm (pbmtoxbm, bytes)
pbm() { [ -s "$1.pbm" ] || "$gen" "$2" "$3" "$4" "$1.pbm"; }
xbm_bytes() { [ -s "$1.xbm" ] || pbmtoxbm "$2.pbm" >"$1.xbm"; }
xbm_words() { [ -s "$1.xbm" ] || pbmtoxbm -x10 "$2.pbm" >"$1.xbm"; }
xbm_ours() { [ -s "$1.xbm" ] || "$ours" convert --no-progress "$2.pbm" "$1.xbm"; }

if [ $quick -eq 1 ]; then
  square=2048 tall=500000 wide=100000 im=1024
  scale=(1024 2048 4096 8192)
else
  square=8192 tall=8000000 wide=1000000 im=4096
  scale=(1024 4096 8192 32768)
fi

# --- Measuring ---------------------------------------------------------------
results="$data/results.txt"
: >"$results"

# run_once LABEL OUT COMMAND...: one timed run; appends "seconds rss_kb"
# to LABEL's samples and notes the size of OUT (removed first).
run_once() {
  local label=$1 out=$2
  shift 2
  rm -f "$out"
  local t0=$EPOCHREALTIME
  if ! /usr/bin/time -v -o out/time.txt "$@" >out/stdout 2>out/stderr; then
    echo "bench/run.sh: failed: $*" >&2
    cat out/stderr >&2
    exit 1
  fi
  local t1=$EPOCHREALTIME
  local rss
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' out/time.txt)
  echo "$t0 $t1 $rss" | awk '{printf "%.6f %d\n", $2 - $1, $3}' >>"out/$label.samples"
  # (A load that writes nothing, rows discarded, has no size.)
  stat -c %s "$out" >"out/$label.size" 2>/dev/null || echo 0 >"out/$label.size"
}

# measure GROUP IMAGE DIRECTION IN - PIXELS TOOL...: every TOOL
# (names below) on IN, `runs` times, alternating.
measure() {
  local group=$1 image=$2 direction=$3 in=$4 text=$5 pixels=$6
  shift 6
  local tools=("$@") tool r
  rm -f out/*.samples
  for ((r = 0; r < runs; r++)); do
    for tool in "${tools[@]}"; do
      case $direction:$tool in
      load:ours) run_once ours out/o.pbm "$ours" convert --no-progress "$in" out/o.pbm ;;
      load:xbmtopbm) run_once xbmtopbm out/o.pbm sh -c 'exec xbmtopbm "$1" >"$2"' sh "$in" out/o.pbm ;;
      load:XReadBitmapFileData) run_once XReadBitmapFileData out/o.pbm "$xread" "$in" out/o.pbm ;;
      load:ImageMagick) run_once ImageMagick out/o.pbm "$magick" "$in" out/o.pbm ;;
      load:syscalls) run_once syscalls out/none "$syscalls" load "$in" ;;
      load:Pillow) run_once Pillow out/none "$python" -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).load()' "$in" ;;
      save:ours) run_once ours out/o.xbm "$ours" convert --no-progress "$in" out/o.xbm ;;
      save:pbmtoxbm) run_once pbmtoxbm out/o.xbm sh -c 'exec pbmtoxbm "$1" >"$2"' sh "$in" out/o.xbm ;;
      save:pbmtoxbm-x10) run_once pbmtoxbm-x10 out/o.xbm sh -c 'exec pbmtoxbm -x10 "$1" >"$2"' sh "$in" out/o.xbm ;;
      save:ImageMagick) run_once ImageMagick out/o.xbm "$magick" "$in" out/o.xbm ;;
      save:syscalls) run_once syscalls out/o.xbm "$syscalls" save "$in" out/o.xbm ;;
      esac
    done
  done
  # Text: the XBM input of a load, the XBM each tool wrote for a save.
  local bytes
  for tool in "${tools[@]}"; do
    if [ "$direction" = load ]; then bytes=$(stat -c %s "$in"); else bytes=$(cat "out/$tool.size"); fi
    sort -n "out/$tool.samples" | awk -v g="$group" -v i="$image" -v d="$direction" \
      -v t="$tool" -v b="$bytes" -v p="$pixels" '
      { s[NR] = $1; if ($2 > m) m = $2 }
      END {
        med = NR % 2 ? s[(NR + 1) / 2] : (s[NR / 2] + s[NR / 2 + 1]) / 2
        printf "%s\t%s\t%s\t%s\t%.4f\t%.4f\t%.4f\t%.1f\t%.1f\t%.1f\t%d\n", g, d, i, t, med,
          s[1], s[NR], b / med / 1e6, p / med / 1e6, m / 1024, p
      }' >>"$results"
  done
}

mpx() { echo $(($1 * $2)); }

# --- Cases ---------------------------------------------------------------------
echo "making the images ..." >&2
pbm S$square "$square" "$square" random
pbm W$square "$square" "$square" white
pbm T$tall 8 "$tall" random
pbm D$wide "$wide" 8 random
pbm M$im "$im" "$im" random
xbm_bytes S$square S$square
xbm_bytes W$square W$square
xbm_words X10$square S$square
xbm_ours O$square S$square
xbm_bytes T$tall T$tall
xbm_bytes D$wide D$wide
xbm_bytes M$im M$im

loadpeers=(ours syscalls xbmtopbm XReadBitmapFileData Pillow)
nopillow=(ours syscalls xbmtopbm XReadBitmapFileData)
echo "load shapes ..." >&2
measure shape "${square}x${square} random" load S$square.xbm - "$(mpx "$square" "$square")" "${loadpeers[@]}"
measure shape "${square}x${square} mostly white" load W$square.xbm - "$(mpx "$square" "$square")" "${loadpeers[@]}"
# Pillow reads neither 16-bit word arrays (a truncated image, it says) nor
# the text this product writes (it does not recognise the file).
measure shape "${square}x${square} random, words" load X10$square.xbm - "$(mpx "$square" "$square")" "${nopillow[@]}"
measure shape "${square}x${square} random, ours" load O$square.xbm - "$(mpx "$square" "$square")" "${nopillow[@]}"
measure shape "8x${tall} random" load T$tall.xbm - "$(mpx 8 "$tall")" "${loadpeers[@]}"
measure shape "${wide}x8 random" load D$wide.xbm - "$(mpx "$wide" 8)" "${loadpeers[@]}"
if [ -n "$magick" ]; then
  measure shape "${im}x${im} random" load M$im.xbm - "$(mpx "$im" "$im")" "${loadpeers[@]}" ImageMagick
fi

echo "save shapes ..." >&2
savepeers=(ours syscalls pbmtoxbm)
measure shape "${square}x${square} random" save S$square.pbm out/o.xbm "$(mpx "$square" "$square")" "${savepeers[@]}" pbmtoxbm-x10
measure shape "${square}x${square} mostly white" save W$square.pbm out/o.xbm "$(mpx "$square" "$square")" "${savepeers[@]}"
measure shape "8x${tall} random" save T$tall.pbm out/o.xbm "$(mpx 8 "$tall")" "${savepeers[@]}"
measure shape "${wide}x8 random" save D$wide.pbm out/o.xbm "$(mpx "$wide" 8)" "${savepeers[@]}"
if [ -n "$magick" ]; then
  measure shape "${im}x${im} random" save M$im.pbm out/o.xbm "$(mpx "$im" "$im")" "${savepeers[@]}" ImageMagick
fi

# Time per megapixel and memory against size: ours only (the peers hold the
# whole image, so their memory grows with it), XBM written by ours.
echo "scaling and memory ..." >&2
# The smallest size and the 1x1 start-up take a few milliseconds, of which
# the process start-up is most and varies from run to run: more runs there,
# so that their medians (and the start-up subtracted below) hold still.
scaleruns=$runs
smallruns=$((runs * 4 + 1))
for n in "${scale[@]}"; do
  pbm "s$n" "$n" "$n" random
  xbm_ours "s$n" "s$n"
  [ "$n" -lt 16384 ] || runs=3
  [ "$n" -gt 1024 ] || runs=$smallruns
  measure scale "${n}x${n} random" load "s$n.xbm" - "$(mpx "$n" "$n")" ours
  measure scale "${n}x${n} random" save "s$n.pbm" out/o.xbm "$(mpx "$n" "$n")" ours
  runs=$scaleruns
  [ "$n" -ge 16384 ] && rm -f "s$n.xbm" "s$n.pbm" out/o.xbm out/o.pbm || true
done
# Process start-up: a 1x1 image each way, subtracted from the scale rows in
# the time-per-megapixel table.
pbm one 1 1 random
xbm_ours one one
runs=$smallruns
measure startup "1x1" load one.xbm - 1 ours
measure startup "1x1" save one.pbm out/o.xbm 1 ours
runs=$scaleruns
# The same sizes in process (Google Benchmark, no process start-up, rows
# discarded): its time per megapixel.
echo "in-process scaling ..." >&2
# Three repetitions each, their median: the first benchmark of a process
# runs on a cold machine.
reps=(--benchmark_repetitions=3 --benchmark_report_aggregates_only=true)
XBM_BENCH_DIR="$data" "$build/bin/bench_filter" --benchmark_filter='Scale' "${reps[@]}" \
  >out/inprocess.txt 2>/dev/null || { echo "bench/run.sh: bench_filter failed" >&2; exit 1; }
# And over a kernel that keeps the files in memory: the filter's own cost,
# apart from the file system.
"$build/bin/bench_filter_memory" --benchmark_filter='Scale' "${reps[@]}" \
  >out/inmemory.txt 2>/dev/null || { echo "bench/run.sh: bench_filter_memory failed" >&2; exit 1; }
# Memory flatness: the RSS of the scale rows at 1024x1024 and the largest.

# --- The table -------------------------------------------------------------------
echo
echo "$(nproc) cores; $(uname -m); $runs runs per measurement ($smallruns at 1024^2 and 1x1, 3 at 16384^2 and above); bench/run.sh$([ $quick -eq 1 ] && echo ' --quick')"
echo
awk -F'\t' '
  BEGIN {
    printf "| %-6s | %-4s | %-30s | %-19s | %8s | %-17s | %8s | %8s | %8s | %9s |\n",
      "group", "dir", "image", "tool", "seconds", "spread", "MB/s", "Mpx/s", "RSS MiB", "vs ours"
    print "|--------|------|--------------------------------|---------------------|----------|-------------------|----------|----------|----------|-----------|"
  }
  {
    key = $1 SUBSEP $2 SUBSEP $3
    if ($4 == "ours") base[key] = $5
    row[NR] = $0
  }
  END {
    for (n = 1; n <= NR; n++) {
      split(row[n], f, "\t")
      key = f[1] SUBSEP f[2] SUBSEP f[3]
      ratio = (key in base && base[key] > 0) ? sprintf("%.2fx", f[5] / base[key]) : "-"
      printf "| %-6s | %-4s | %-30s | %-19s | %8.3f | %-17s | %8.1f | %8.1f | %8.1f | %9s |\n",
        f[1], f[2], f[3], f[4], f[5], sprintf("%.3f-%.3f", f[6], f[7]), f[8], f[9], f[10], ratio
    }
  }' "$results"
echo
echo "vs ours: the tool's median time over ours (above 1: ours is faster)."

# --- Time per megapixel ----------------------------------------------------------
echo
echo "Time per megapixel (ms/Mpx): the tool, the tool less its 1x1 start-up, and fltLoad/fltSave in process"
echo "over the kernel stand-in's files and over an in-memory kernel"
echo
scale_rows() {
  sed -n 's/^BM_\(Load\|Save\)Scale\/width:\([0-9]*\)\/height:\([0-9]*\)\/.*_median .* time\/Mpx=\([0-9.]*\)\([mun]*\)s.*/\1 \2 \3 \4 \5/p' "$1"
}
scale_rows out/inprocess.txt >out/inprocess.rows
scale_rows out/inmemory.txt >out/inmemory.rows
awk -F'\t' -v inproc=out/inprocess.rows -v inmem=out/inmemory.rows '
  function readRows(file, into,    line, f, scale, d) {
    while ((getline line < file) > 0) {
      split(line, f, " ")
      scale = f[5] == "m" ? 1 : f[5] == "u" ? 1e-3 : f[5] == "n" ? 1e-6 : 1e3
      d = tolower(f[1])
      into[d SUBSEP (f[2] * f[3])] = f[4] * scale
    }
  }
  BEGIN {
    readRows(inproc, inp)
    readRows(inmem, inm)
    printf "| %-4s | %-22s | %10s | %13s | %16s | %14s | %14s |\n", "dir", "image", "Mpx", "tool ms/Mpx",
      "less start-up", "in process", "memory kernel"
    print "|------|------------------------|------------|---------------|------------------|----------------|----------------|"
  }
  $1 == "startup" { start[$2] = $5; next }
  $1 == "scale" { n++; dir[n] = $2; img[n] = $3; med[n] = $5; px[n] = $11 }
  END {
    for (i = 1; i <= n; i++) {
      mpx = px[i] / 1e6
      key = dir[i] SUBSEP px[i]
      ip = (key in inp) ? sprintf("%.3f", inp[key]) : "-"
      im = (key in inm) ? sprintf("%.3f", inm[key]) : "-"
      printf "| %-4s | %-22s | %10.1f | %13.3f | %16.3f | %14s | %14s |\n", dir[i], img[i], mpx,
        med[i] * 1000 / mpx, (med[i] - start[dir[i]]) * 1000 / mpx, ip, im
    }
    printf "\nstart-up (1x1): load %.4f s, save %.4f s\n", start["load"], start["save"]
  }' "$results"
