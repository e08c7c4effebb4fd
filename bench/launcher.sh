#!/usr/bin/env bash
# What bin/xbm costs over the tool it runs, when the tool is up to date: a
# 1 x 1 conversion run directly as .xbm-build/bin/xbm, through bin/xbm, and
# through a script that only execs the tool (the price of starting a shell
# at all, which no launcher script can go below). hyperfine on one pinned
# processor, in rounds of a few runs of each in turn, so that a slow spell
# of the machine falls on all three; the median of each round, and of the
# rounds the median difference and its range. Not a test: nothing here
# passes or fails.
#
#   bench/launcher.sh               15 rounds of 41 runs of each
#   bench/launcher.sh --runs N      N runs of each a round
#   bench/launcher.sh --rounds N    N rounds
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=41 rounds=15
while [ $# -gt 0 ]; do
  case $1 in
  --runs) runs=$2; shift ;;
  --rounds) rounds=$2; shift ;;
  -h | --help) sed -n '2,13p' "$0"; exit 0 ;;
  *) echo "bench/launcher.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
for p in hyperfine /usr/bin/python3; do
  command -v "$p" >/dev/null || { echo "bench/launcher.sh: $p is missing (bash tests/install_deps.sh)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'P1\n1 1\n0\n' > one.pbm
# Builds the tool when it is missing or older than its sources.
"$root/bin/xbm" convert one.pbm warm.xbm
tool="$root/.xbm-build/bin/xbm"
printf '#!/bin/sh\nexec "%s" "$@"\n' "$tool" > exec_only
chmod +x exec_only
pin=()
if command -v taskset >/dev/null; then
  # The last processor this shell may use: the first takes more of the
  # machine's interrupts.
  cpu=$(taskset -pc $$ | sed 's/.*[-,: ]//')
  pin=(taskset -c "$cpu")
fi
echo "1 x 1 PBM to XBM, $rounds rounds of $runs runs of each, ${pin[*]:-not pinned} (ms):"
: > rounds.txt
for _ in $(seq "$rounds"); do
  "${pin[@]}" hyperfine -N -w 3 -r "$runs" --export-json times.json \
    "$tool convert one.pbm direct.xbm" \
    "$root/bin/xbm convert one.pbm launched.xbm" \
    "./exec_only convert one.pbm shell.xbm" >/dev/null 2>&1
  /usr/bin/python3 -c 'import json; print(*(r["median"] * 1000 for r in json.load(open("times.json"))["results"]))' >> rounds.txt
done
/usr/bin/python3 - <<'PY'
import statistics
rounds = [list(map(float, line.split())) for line in open("rounds.txt")]
def column(name, k):
    values = [r[k] for r in rounds]
    print("%-42s median %.3f  (rounds %.3f to %.3f)" % (name, statistics.median(values), min(values), max(values)))
def over(name, k):
    values = [r[k] - r[0] for r in rounds]
    print("%-42s median %+.3f (rounds %+.3f to %+.3f)" % (name, statistics.median(values), min(values), max(values)))
column("the tool", 0)
column("bin/xbm", 1)
column("a script that only execs the tool", 2)
over("bin/xbm over the tool", 1)
over("the script that only execs it over the tool", 2)
PY
