#!/usr/bin/env bash
# The manual page xbm(1) (host/tool/xbm.1): man renders it without a
# warning, and it keeps in step with the help texts: the same commands, the
# same options and the same dither methods.
# Usage: manual.sh XBM_TOOL MANUAL_PAGE
set -uo pipefail
tool=$(realpath "$1") page=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
fail() { echo "FAILED: $*"; failed=1; }

MANWIDTH=80 man --warnings -l "$page" >page.txt 2>warnings.txt || fail "man -l exits $?"
[ -s page.txt ] || fail "man -l rendered nothing"
[ ! -s warnings.txt ] || { fail "man -l warns:"; cat warnings.txt; }
grep -q '^NAME' page.txt && grep -q '^SYNOPSIS' page.txt || fail "no NAME or SYNOPSIS section"

"$tool" --help >main.txt && "$tool" info --help >info.txt && "$tool" convert --help >convert.txt &&
  "$tool" view --help >view.txt ||
  fail "a help text"
# Long options, commands and dither methods as each text names them.
options() { grep -ohE -- '--[a-z][a-z-]*' "$@" | sort -u; }
# Commands: the words at the start of the main help's command lines.
commands() { sed -n '/^commands:/,/^$/p' main.txt | awk 'NF && !/:$/ { print $1 }' | sort -u; }
methods() { tr -s ' ,()\n' '\n' < "$1" | grep -xE 'floyd-steinberg|fs|atkinson|ordered|none' | sort -u; }
# The man page: options and commands as rendered, hyphens made plain.
sed 's/‐/-/g' page.txt >plain.txt

cmp -s <(options main.txt info.txt convert.txt view.txt) <(options plain.txt) || {
  fail "options differ (<: help texts, >: manual page)"
  diff <(options main.txt info.txt convert.txt view.txt) <(options plain.txt)
}
for c in $(commands); do
  grep -qE "^       (xbm )?$c( |$)" plain.txt || fail "command $c is not described"
done
[ "$(methods convert.txt)" = "$(methods <(sed -n '/--dither METHOD/,/--invert$/p' plain.txt))" ] ||
  fail "dither methods differ: help '$(methods convert.txt | xargs)'"
[ "$failed" -eq 0 ] && echo "manual page: rendered without warnings; $(options plain.txt | wc -l) options, $(commands | wc -l) commands and the dither methods as the help texts name them"
[ "$failed" -eq 0 ]
