#!/usr/bin/env bash
# Builds everything on both legs and runs every test: natively on Linux, and
# the MinGW-w64 build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
# Wine maps non-ASCII file names only under a UTF-8 locale; a fresh machine may set none.
export LC_ALL=C.UTF-8
bash scripts/install-deps.sh
export WINEDEBUG=-all
# No Mono or Gecko installer prompts on a machine without a display.
export WINEDLLOVERRIDES="mscoree,mshtml="
# A clean machine has no Wine prefix yet; make it once, outside the timed tests.
[ -d "${WINEPREFIX:-$HOME/.wine}/drive_c" ] || wineboot --init >/dev/null 2>&1 || true

status=0
for leg in linux windows; do
    echo "=== $leg: configure and build"
    cmake --preset "$leg" >/dev/null
    cmake --build --preset "$leg"
    echo "=== $leg: test"
    ctest --preset "$leg" || status=1
done
# The fuzz targets (clang), each for a short fixed number of inputs.
echo "=== fuzz: configure, build and test"
{ cmake --preset fuzz >/dev/null && cmake --build --preset fuzz && ctest --preset fuzz; } || status=1
exit $status
