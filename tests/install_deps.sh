#!/usr/bin/env bash
# Installs every Debian package the build and the test suites need. The
# lists are tests/deps/*.txt, one package a line ('#' starts a comment); a
# package named with :i386 turns on the i386 architecture first. A package
# written ?NAME is optional: the tests that need it skip without it, and a
# machine that cannot install it says so and goes on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mapfile -t wanted < <(cat "$root"/tests/deps/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=() optional=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "${p#\?}" 2>/dev/null | grep -q "install ok installed" && continue
  case $p in
  \?*) optional+=("${p#\?}") ;;
  *) missing+=("$p") ;;
  esac
done
[ ${#missing[@]} -eq 0 ] && [ ${#optional[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  $sudo dpkg --add-architecture i386
fi
all=("${missing[@]}" "${optional[@]}")
echo "installing: ${all[*]}"
# Another run on the same machine may hold the package lock: wait for it.
lock="-o DPkg::Lock::Timeout=900"
$sudo apt-get $lock update -qq
install() { DEBIAN_FRONTEND=noninteractive $sudo apt-get $lock install -y -qq --no-install-recommends "$@" >/dev/null; }
[ ${#missing[@]} -eq 0 ] || install "${missing[@]}"
[ ${#optional[@]} -eq 0 ] || install "${optional[@]}" ||
  echo "could not install the optional packages ${optional[*]}: the tests that need them are skipped"
