#!/usr/bin/env bash
# The netpbm family as input (PGM, PPM and PAM besides PBM, plain and raw,
# maxval 1 to 65535, with and without alpha), and PNG of the same pixels.
# For each image of the table the model (luma_model.py) gives the expected
# bits; netpbm's own converters make every other form of the same pixels
# (pamtopnm, pnmtoplainpnm, pamtopng, pngtopam), and the tool must give
# the expected bits from each. netpbm's pamthreshold, thresholding at half,
# must agree with the model on grey images; pamtopnm must
# read a BLACKANDWHITE PAM as the tool does.
# Usage: netpbm.sh XBM_TOOL
set -uo pipefail
tool=$(realpath "$1")
model="$(cd "$(dirname "$0")" && pwd)/luma_model.py"
for p in pamtopnm pnmtoplainpnm pamtopng pngtopam pamthreshold pamtopam pamdepth pamstack pbmnoise pgmnoise ppmpat python3; do
  command -v "$p" >/dev/null || { echo "missing program: $p"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

passed=0 failed=0
# agree NAME EXPECTED ACTUAL: the same pixels, compared as plain PBM.
agree() {
  if [ -s "$3" ] && cmp -s <(pnmtoplainpnm "$2") <(pnmtoplainpnm "$3" 2>/dev/null); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "DIFFER: $1"
  fi
}
# tool_bits IN OUT.pbm: the tool's PBM of IN. netpbm files go in under a
# .pbm name whatever their kind: the tool tells P1 to P7 by the signature.
tool_bits() {
  local in=$1
  case $in in
  *.png) ;;
  *) cp "$in" "$in.pbm" && in=$in.pbm ;;
  esac
  "$tool" convert "$in" "$2" 2>>errors.txt
}

# name kind width height maxval: random samples, many of them next to half.
cases="
grey_255     grey       37 5  255
grey_1       grey       33 4  1
grey_2       grey       17 3  2
grey_3       grey       12 2  3
grey_15      grey       9  6  15
grey_1000    grey       9  7  1000
grey_65535   grey       65 3  65535
rgb_255      rgb        37 5  255
rgb_15       rgb        13 4  15
rgb_300      rgb        8  2  300
rgb_65535    rgb        21 3  65535
greya_255    grey_alpha 19 4  255
greya_65535  grey_alpha 9  3  65535
rgba_255     rgb_alpha  23 5  255
rgba_6       rgb_alpha  7  2  6
rgba_65535   rgb_alpha  11 3  65535
bwa_1        bw_alpha   15 3  1
edges16      edges16    3  1  65535
"
seed=0
while read -r name kind w h maxval; do
  [ -n "$name" ] || continue
  seed=$((seed + 1))
  python3 "$model" random "$kind" "$w" "$h" "$maxval" "$seed" > "$name.pam"
  python3 "$model" expect "$name.pam" > "$name.expected.pbm"
  forms="pam"
  case $kind in
  grey | rgb)
    pamtopnm "$name.pam" > "$name.raw" && pnmtoplainpnm "$name.raw" > "$name.plain"
    forms="$forms raw plain"
    ;;
  esac
  # pamthreshold thresholds grey alone (colour it takes plane by plane).
  if [ "$kind" = grey ]; then
    pamthreshold -simple -threshold=0.5 "$name.pam" > "$name.netpbm.pbm"
    agree "$name: netpbm pamthreshold at half = model" "$name.expected.pbm" "$name.netpbm.pbm"
  fi
  # PNG holds depths 1, 2, 4, 8 and 16 only.
  case $maxval in
  1 | 3 | 15 | 255 | 65535)
    pamtopng "$name.pam" > "$name.png" && pamtopng -interlace "$name.pam" > "${name}_interlaced.png"
    pngtopam -alphapam "$name.png" > "$name.back" 2>/dev/null
    forms="$forms png interlaced.png back"
    ;;
  esac
  for form in $forms; do
    case $form in
    png) f=$name.png ;;
    interlaced.png) f=${name}_interlaced.png ;;
    *) f=$name.$form ;;
    esac
    tool_bits "$f" "$name.$form.out.pbm"
    agree "$name: $form -> tool" "$name.expected.pbm" "$name.$form.out.pbm"
  done
done <<<"$cases"

# Planes beyond those of the tuple type are ignored: noise planes stacked on
# by pamstack change nothing (the fifth was once read as opacity).
pgmnoise -randomseed=3 37 5 > noise.pgm
for base in grey_255 rgb_255; do
  type=GRAYSCALE
  [ "$base" = rgb_255 ] && type=RGB
  pamstack -tupletype=$type "$base.pam" noise.pgm noise.pgm noise.pgm noise.pgm > "${base}_extra.pam" 2>/dev/null
  tool_bits "${base}_extra.pam" "${base}_extra.out.pbm"
  agree "$base with planes beyond its tuple type -> tool" "$base.expected.pbm" "${base}_extra.out.pbm"
done

# BLACKANDWHITE PAM: 0 is black, the reverse of PBM.
for shape in "29 7" "8 1" "1 9"; do
  pbmnoise -randomseed=5 $shape > bw.pbm
  pamtopam < bw.pbm > bw.pam
  grep -qa "TUPLTYPE BLACKANDWHITE" bw.pam || echo "pamtopam wrote no BLACKANDWHITE PAM"
  tool_bits bw.pam bw.out.pbm
  agree "BLACKANDWHITE PAM ($shape) -> tool = the PBM" bw.pbm bw.out.pbm
  pamtopnm bw.pam > bw.netpbm.pbm
  agree "BLACKANDWHITE PAM ($shape) -> netpbm pamtopnm = the PBM" bw.pbm bw.netpbm.pbm
  pnmtoplainpnm bw.pbm > bw.plain
  tool_bits bw.plain bw.plain.out.pbm
  agree "plain PBM ($shape) -> tool = the PBM" bw.pbm bw.plain.out.pbm
done

# PAM headers at their edges, read as netpbm reads them: a line of 1024
# bytes (the longest taken; hostile_inputs.py has 1025 refused) and each
# _ALPHA tuple type at the least DEPTH it takes (one less is refused there).
pam_edge() { # NAME DEPTH TUPLTYPE EXTRA_LINE SAMPLES... (black, then white)
  local name=$1 depth=$2 type=$3 extra=$4
  shift 4
  { printf 'P7\n%s\nWIDTH 2\nHEIGHT 1\nDEPTH %s\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n' \
    "$extra" "$depth" "$type"
    printf "$(printf '\\%03o' "$@")"; } > "$name.pam"
  printf 'P4\n2 1\n\200' > "$name.want.pbm"
  tool_bits "$name.pam" "$name.out.pbm"
  agree "PAM header edge: $name" "$name.want.pbm" "$name.out.pbm"
}
long_line="#$(printf 'x%.0s' $(seq 1023))"
pam_edge line_1024 1 GRAYSCALE "$long_line" 0 255
pam_edge grey_alpha_depth_2 2 GRAYSCALE_ALPHA "#" 0 255 255 255
pam_edge rgb_alpha_depth_4 4 RGB_ALPHA "#" 0 0 0 255 255 255 255 255

# Memory stays one row: a 16-bit PPM of 36 MB.
if [ -x /usr/bin/time ]; then
  ppmpat -g2 -randomseed=9 3000 2000 | pamdepth 65535 > big16.ppm.pbm
  /usr/bin/time -f %M -o rss.txt "$tool" convert big16.ppm.pbm big16.out.pbm 2>>errors.txt
  kb=$(tail -n 1 rss.txt)
  if [ -s big16.out.pbm ] && [ "$kb" -lt 12000 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: 16-bit PPM of 36 MB: $kb KB resident"
  fi
fi

[ -s errors.txt ] && { echo "tool messages:"; head -n 20 errors.txt; }
echo "netpbm inputs: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
