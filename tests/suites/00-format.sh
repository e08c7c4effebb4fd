#!/usr/bin/env bash
# The tree's formatting (.clang-format), before anything is built.
set -euo pipefail
bash tests/check_format.sh
