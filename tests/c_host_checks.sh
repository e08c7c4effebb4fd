# Shared by the C host's checks (tests/interop/c_host.sh on Linux,
# tests/windows/c_host.sh under Wine): failures, and the C host run on
# files against the installed tool. Sourced in an empty working folder.
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
say() { # the command, then run it
  echo "+ $*"
  "$@"
}

# c_host_cases SAMPLES_DIR KERNEL_LINE: the C host (the caller's function
# host ARGS..., standard output without CRs) on the samples and on an image
# whose width is no multiple of 8, each in a folder of its own (the saved
# identifier comes from the name as given, the tool's from the bare name).
# Its lines must report the file, its PBM and saved XBM must be the bytes
# the tool (the caller's function tool ARGS...) makes of the same file.
# KERNEL_LINE, when not empty, is the host's last line.
c_host_cases() {
  local samples=$1 kernel_line=$2 f base w h
  pbmnoise -randomseed=3 37 11 >noise.pbm
  tool convert noise.pbm noise.xbm
  cp "$samples"/*.xbm .
  mkdir host tool
  for f in *.xbm; do
    base=${f%.xbm}
    (cd host && host "../$f" "$base.pbm" "$base.xbm") >"$base.out" || fail "c_host $f"
    cat "$base.out"
    tool convert "$f" "tool/$base.pbm"
    # The C host saves under its file name, which the filter makes
    # BASE_xbm; the tool saves under that name too.
    tool convert "$f" "tool/$base.xbm" --name "${base}_xbm"
    read -r w h < <(xbmtopbm "$f" | pamfile -machine | awk '{ print $4, $5 }')
    grep -qx "info: $w x $h pixels, 1 bit per pixel, image size $(((w + 31) / 32 * 4 * h)) bytes" \
      "$base.out" || fail "$f: info"
    # The palette as the host's own SetBitmapPalette keeps it.
    grep -qx "load: $h rows, palette ffffff 000000, PBM in $base.pbm" "$base.out" || fail "$f: load"
    grep -qx "save: XBM in $base.xbm" "$base.out" || fail "$f: save"
    [ -z "$kernel_line" ] || [ "$(tail -n 1 "$base.out")" = "$kernel_line" ] || fail "$f: kernel"
    cmp -s "host/$base.pbm" "tool/$base.pbm" || fail "$f: PBM differs from the tool's"
    cmp -s "host/$base.xbm" "tool/$base.xbm" || fail "$f: saved XBM differs from the tool's"
  done
  # The pixels netpbm reads in the image.
  cmp -s <(pnmtoplainpnm host/noise.pbm) <(pnmtoplainpnm noise.pbm) || fail "noise: pixels"
}
