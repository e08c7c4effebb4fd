# Shared by the tool's command-line checks (tests/interop/cli.sh and
# targets.sh on Linux, tests/windows/tool.sh under Wine): counted cases and
# the checks they use. Sourced with the caller's arguments XBM_TOOL
# SAMPLES_DIR: sets $tool and $samples, and moves into a scratch folder
# $work, removed on exit.
passed=0 failed=0
tool=$(realpath "$1") samples=$(realpath "$2")
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work" || exit 1

check() { # NAME CONDITION...: one case
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}
has() { grep -qF -- "$2" "$1"; }
no_leftovers() { [ -z "$(find . -name '.xbm-save-*' -print -quit)" ]; }
