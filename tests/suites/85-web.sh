#!/usr/bin/env bash
# The web page (web/, host/web): the filter, the tool's readers and its
# dithering built as WebAssembly with Debian's emscripten (the "web"
# preset, build/web), then the page driven in Debian's Chromium, headless,
# by playwright-core (tests/web: npm ci from its lockfile; no browser is
# downloaded): conversions against bin/xbm, the X11 bitmaps against
# xbmtopbm, sizes, names, downloads, the error sentences, the time a
# 4096 x 4096 picture takes (printed, not judged) and a screenshot
# (build/web/web-page.png).
set -euo pipefail
for tool in node npm chromium; do
  command -v "$tool" >/dev/null || { echo "85-web: $tool is not installed"; exit 1; }
done
mkdir -p build
echo "building the page (cmake --workflow --preset web) ..."
cmake --workflow --preset web >build/web.build.log 2>&1 ||
  { tail -n 60 build/web.build.log; exit 1; }
# bin/xbm builds itself on first use; built here so that its log stays out
# of the tests' output.
bin/xbm --version >/dev/null
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
node --test --test-reporter=spec tests/web/page.test.mjs
