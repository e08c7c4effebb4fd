# Shared by the tool's command-line checks (tests/interop/cli.sh on Linux,
# tests/windows/tool.sh under Wine): counted cases and the checks both use.
passed=0 failed=0

check() { # NAME CONDITION...: one case
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $name"; fi
}
has() { grep -qF -- "$2" "$1"; }
no_leftovers() { [ -z "$(find . -name '.xbm-save-*' -print -quit)" ]; }
