#!/usr/bin/env bash
# Pixels agree exactly with every peer, in both directions:
#   netpbm       pbmtoxbm (byte arrays) and pbmtoxbm -x10 (16-bit words)
#                files load here; files saved here decode in xbmtopbm
#   libX11       files saved here decode in XReadBitmapFileData
#   ImageMagick  its XBM files load here, ours decode there (see below for
#                the one change its reader needs); PNG through the tool and
#                through ImageMagick agree
#   Pillow, GraphicsMagick, libgd
#                their XBM files load here, ours decode there (Pillow after
#                one change, below)
#   gdk-pixbuf   files saved here decode in its XBM loader
# on random images at awkward widths and a few drawn ones. Pixels are
# compared as plain PBM text, so only the pixels count, not the header's
# spelling. Where a peer cannot read our text, it must refuse it with its
# known message and read the copy changed as little as it needs.
# Usage: peers.sh XBM_TOOL XREAD_BITMAP SAMPLES_DIR GDK_PIXBUF_READ GD_XBM
set -uo pipefail
tool=$(realpath "$1") xread=$(realpath "$2") samples=$(realpath "$3")
gdk=$(realpath "$4") gd=$(realpath "$5")
magick=/usr/bin/convert
[ -x "$magick" ] || magick=$(command -v convert)
# Debian's python, which has python3-pil (another python3 may come first on
# the PATH).
python=/usr/bin/python3
for p in pbmtoxbm xbmtopbm pbmnoise pbmmake pnmtoplainpnm pamtopnm gm "$magick"; do
  command -v "$p" >/dev/null || { echo "missing peer program: $p"; exit 1; }
done
"$python" -c 'import PIL' || { echo "missing peer: Pillow (python3-pil)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

declare -A agreed failed
order=()
failures=0
# tally KEY IMAGE STATUS: one result in row KEY (status 0: as expected).
tally() {
  local key=$1 image=$2
  [[ -v agreed[$key] ]] || { agreed[$key]=0; failed[$key]=0; order+=("$key"); }
  if [ "$3" -eq 0 ]; then
    agreed[$key]=$((agreed[$key] + 1))
  else
    failed[$key]=$((failed[$key] + 1))
    failures=$((failures + 1))
    echo "DIFFER: $key: $image"
  fi
}
# agree KEY IMAGE EXPECTED.pbm ACTUAL(.pbm, any PNM form): one comparison.
agree() {
  [ -s "$4" ] && cmp -s <(pnmtoplainpnm "$3") <(pnmtoplainpnm "$4" 2>/dev/null)
  tally "$1" "$2" $?
}
# refuses KEY IMAGE MESSAGE READER IN.xbm: READER IN OUT fails on a file
# that is there, saying MESSAGE.
refuses() {
  [ -s "$5" ] && ! "$4" "$5" refused.pbm >refusal.txt 2>&1 && grep -q "$3" refusal.txt
  tally "$1" "$2" $?
}
magick_read() { "$magick" "$1" "pbm:$2"; }
# Pillow takes a set bit for its pixel value 1, which it shows as white,
# where the X11 tools, netpbm and this product show it black: the same bits
# make negatives of each other. Its images are inverted on the way in and
# out, so that the bits are compared.
#   pillow read IN.xbm OUT.pbm | pillow write IN.pbm OUT.xbm
pillow() {
  "$python" -c '
import sys
from PIL import Image, ImageChops
image = Image.open(sys.argv[2])
if sys.argv[1] == "read" and image.format != "XBM":
    sys.exit("not read as XBM: %s" % image.format)
ImageChops.invert(image).save(sys.argv[3])' "$@"
}
pillow_read() { pillow read "$@"; }

# The images: random ones at awkward widths, two densities, and drawn ones.
images=()
seed=1
for w in 1 7 9 15 17 31 33 1000; do
  heights="1 5 16"
  [ "$w" -eq 1000 ] && heights="3 40"
  for h in $heights; do
    seed=$((seed + 1))
    pbmnoise -randomseed=$seed "$w" "$h" > "rand_${w}x${h}.pbm"
    images+=("rand_${w}x${h}")
  done
  seed=$((seed + 1))
  pbmnoise -randomseed=$seed -ratio=1/8 "$w" 3 > "sparse_${w}x3.pbm"
  images+=("sparse_${w}x3")
done
for s in "$samples"/*.pbm; do
  name=drawn_$(basename "$s" .pbm)
  pnmtoplainpnm "$s" > "$name.pbm"
  images+=("$name")
done
pbmmake -black 13 3 > drawn_black.pbm
pbmmake -white 9 2 > drawn_white.pbm
images+=(drawn_black drawn_white)
for shape in 13x7 16x2 100x37; do
  seed=$((seed + 1))
  pbmnoise -randomseed=$seed "${shape%x*}" "${shape#*x}" > "rand_$shape.pbm"
  images+=("rand_$shape")
done

for i in "${images[@]}"; do
  src=$i.pbm
  # netpbm writes, the tool loads.
  pbmtoxbm "$src" > "${i}_nb.xbm" && "$tool" convert "${i}_nb.xbm" "${i}_nb.pbm"
  agree "netpbm pbmtoxbm (bytes) -> xbm load" "$i" "$src" "${i}_nb.pbm"
  pbmtoxbm -x10 "$src" > "${i}_nw.xbm" && "$tool" convert "${i}_nw.xbm" "${i}_nw.pbm"
  agree "netpbm pbmtoxbm -x10 (words) -> xbm load" "$i" "$src" "${i}_nw.pbm"
  # The tool saves, the peers decode.
  "$tool" convert "$src" "${i}.xbm"
  xbmtopbm "${i}.xbm" > "${i}_x2p.pbm"
  agree "xbm save -> netpbm xbmtopbm" "$i" "$src" "${i}_x2p.pbm"
  "$xread" "${i}.xbm" > "${i}_x11.pbm"
  agree "xbm save -> libX11 XReadBitmapFileData" "$i" "$src" "${i}_x11.pbm"
  # ImageMagick's XBM reader cannot step over the space our writer puts
  # before each comma (" 0x5e , 0x00 ,": it stops at the comma and calls the
  # header improper), so it refuses our file, unless the image is one byte
  # and the text has no comma; it reads a copy without those spaces: the
  # same values, which it must decode to the same pixels.
  if grep -q ' ,' "${i}.xbm"; then
    refuses "xbm save -> ImageMagick: refused (space before a comma)" "$i" \
      "improper image header" magick_read "${i}.xbm"
  else
    "$magick" "${i}.xbm" "pbm:${i}_im1.pbm"
    agree "xbm save, one byte (no comma) -> ImageMagick" "$i" "$src" "${i}_im1.pbm"
  fi
  sed 's/ ,/,/g' "${i}.xbm" > "${i}_tight.xbm"
  "$magick" "${i}_tight.xbm" "pbm:${i}_im.pbm"
  agree "xbm save (spaces before commas removed) -> ImageMagick" "$i" "$src" "${i}_im.pbm"
  # Pillow's header pattern allows no space between a #define's value and
  # the line end, where ours has one: it refuses the file as not an image,
  # and reads the copy without those two spaces.
  refuses "xbm save -> Pillow: refused (space after #define value)" "$i" \
    "cannot identify image file" pillow_read "${i}.xbm"
  sed -E 's/^(#define .*) $/\1/' "${i}.xbm" > "${i}_flush.xbm"
  pillow read "${i}_flush.xbm" "${i}_pr.pbm"
  agree "xbm save (no space after #define values) -> Pillow" "$i" "$src" "${i}_pr.pbm"
  pillow write "$src" "${i}_pw.xbm" && "$tool" convert "${i}_pw.xbm" "${i}_pw.pbm"
  agree "Pillow XBM -> xbm load" "$i" "$src" "${i}_pw.pbm"
  # GraphicsMagick, both ways.
  gm convert "${i}.xbm" "pbm:${i}_gr.pbm"
  agree "xbm save -> GraphicsMagick" "$i" "$src" "${i}_gr.pbm"
  gm convert "$src" "${i}_gw.xbm" && "$tool" convert "${i}_gw.xbm" "${i}_gw.pbm"
  agree "GraphicsMagick XBM -> xbm load" "$i" "$src" "${i}_gw.pbm"
  # gdk-pixbuf reads XBM only; libgd both ways (it takes binary PBM).
  "$gdk" "${i}.xbm" "${i}_gdk.pbm"
  agree "xbm save -> gdk-pixbuf" "$i" "$src" "${i}_gdk.pbm"
  "$gd" read "${i}.xbm" "${i}_dr.pbm"
  agree "xbm save -> libgd gdImageCreateFromXbm" "$i" "$src" "${i}_dr.pbm"
  pamtopnm "$src" > "${i}_raw.pbm" && "$gd" write "${i}_raw.pbm" "${i}_dw.xbm" &&
    "$tool" convert "${i}_dw.xbm" "${i}_dw.pbm"
  agree "libgd gdImageXbmCtx -> xbm load" "$i" "$src" "${i}_dw.pbm"
  # ImageMagick writes, the tool loads.
  "$magick" "$src" "${i}_mw.xbm" && "$tool" convert "${i}_mw.xbm" "${i}_mw.pbm"
  agree "ImageMagick XBM -> xbm load" "$i" "$src" "${i}_mw.pbm"
  # XBM to XBM: pushed rows spooled for the save.
  "$tool" convert "${i}.xbm" "${i}_again.xbm" && xbmtopbm "${i}_again.xbm" > "${i}_again.pbm"
  agree "xbm load -> xbm save (spooled) -> netpbm" "$i" "$src" "${i}_again.pbm"
  # PNG: the tool writes, ImageMagick reads; ImageMagick writes every kind
  # of PNG, the tool reads.
  "$tool" convert "${i}.xbm" "${i}.png" && "$magick" "${i}.png" "pbm:${i}_png.pbm"
  agree "xbm -> tool PNG -> ImageMagick" "$i" "$src" "${i}_png.pbm"
  for kind in plain PNG8 PNG24 PNG32 PNG48 gray8 interlaced; do
    case $kind in
    plain) "$magick" "$src" "${i}_$kind.png" ;;
    gray8) "$magick" "$src" -colorspace Gray -define png:bit-depth=8 -define png:color-type=0 "${i}_$kind.png" ;;
    interlaced) "$magick" "$src" -interlace PNG "${i}_$kind.png" ;;
    *) "$magick" "$src" "$kind:${i}_$kind.png" ;;
    esac
    "$tool" convert "${i}_$kind.png" "${i}_$kind.pbm"
    agree "ImageMagick PNG ($kind) -> tool" "$i" "$src" "${i}_$kind.pbm"
  done
done

# Tall narrow images: rows of one and two bytes, many more than the tool
# hands its PBM output in one block, into a file and to standard output.
for shape in 8x70000 16x40000; do
  w=${shape%x*} h=${shape#*x}
  seed=$((seed + 1))
  i=tall_$shape
  pbmnoise -randomseed=$seed "$w" "$h" > "$i.pbm"
  pbmtoxbm "$i.pbm" > "${i}_nb.xbm" && "$tool" convert "${i}_nb.xbm" "${i}_nb.pbm"
  agree "netpbm pbmtoxbm (bytes) -> xbm load, tall" "$i" "$i.pbm" "${i}_nb.pbm"
  pbmtoxbm -x10 "$i.pbm" > "${i}_nw.xbm" && "$tool" convert "${i}_nw.xbm" - > "${i}_nw.pbm"
  agree "netpbm pbmtoxbm -x10 (words) -> xbm load to stdout, tall" "$i" "$i.pbm" "${i}_nw.pbm"
  "$tool" convert "$i.pbm" "${i}.xbm" && xbmtopbm "${i}.xbm" > "${i}_x2p.pbm"
  agree "xbm save -> netpbm xbmtopbm, tall" "$i" "$i.pbm" "${i}_x2p.pbm"
done

# The least text that trips each refusal, on one image: the copy the peer
# reads with one space put back. Any one space before a comma (the first or
# the last) trips ImageMagick, and the space after either #define's value
# alone trips Pillow.
i=rand_13x7
sed '4s/,/ ,/' "${i}_tight.xbm" > first_space.xbm
refuses "ImageMagick: the first space before a comma alone" "$i" \
  "improper image header" magick_read first_space.xbm
sed '$s/\(.*\),/\1 ,/' "${i}_tight.xbm" > last_space.xbm
refuses "ImageMagick: the last space before a comma alone" "$i" \
  "improper image header" magick_read last_space.xbm
for line in 1 2; do
  sed "${line}s/\$/ /" "${i}_flush.xbm" > "define_$line.xbm"
  refuses "Pillow: the space after #define $line's value alone" "$i" \
    "cannot identify image file" pillow_read "define_$line.xbm"
done

# The longest identifiers: libX11 refuses a header line of 254 characters or
# more, line end included, so the array line of the cut identifier (219
# characters) must stay within 253. Names of 215, 216 and 240 characters and
# ".xbm": identifiers of 219 as they stand, of 220 and 244 cut.
seed=$((seed + 1))
pbmnoise -randomseed=$seed 16 2 > long_names.pbm
for length in 215 216 240; do
  i=$(printf 'n%.0s' $(seq "$length"))
  "$tool" convert long_names.pbm "$i.xbm" && "$xread" "$i.xbm" > "long_${length}_x11.pbm"
  agree "xbm save, long identifier -> libX11 XReadBitmapFileData" "$length n's" long_names.pbm "long_${length}_x11.pbm"
  xbmtopbm "$i.xbm" > "long_${length}_x2p.pbm"
  agree "xbm save, long identifier -> netpbm xbmtopbm" "$length n's" long_names.pbm "long_${length}_x2p.pbm"
done

# The threshold: grey levels go black below half, as ImageMagick's 50%.
# (A horizontal ramp of the 256 grey levels: none sits exactly at half.)
"$magick" -size 2x256 gradient:white-black -rotate 90 ramp.png
"$tool" convert ramp.png ramp_tool.pbm
"$magick" ramp.png -threshold 50% pbm:ramp_im.pbm
agree "grey PNG threshold: tool = ImageMagick -threshold 50%" ramp ramp_im.pbm ramp_tool.pbm
# Transparent pixels are white, whatever their colour.
"$magick" -size 16x2 xc:black -alpha set -channel A -evaluate set 0 +channel clear.png
"$tool" convert clear.png clear.pbm
pbmmake -white 16 2 > white.pbm
agree "transparent PNG -> white" clear white.pbm clear.pbm

total=0
for key in "${order[@]}"; do
  printf '%-64s %3d images, %3d agree, %d differ\n' "$key:" \
    $((agreed[$key] + failed[$key])) "${agreed[$key]}" "${failed[$key]}"
  total=$((total + agreed[$key] + failed[$key]))
done
echo "$((total - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
