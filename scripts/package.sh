#!/usr/bin/env bash
# Builds every deliverable package into out/packages/: both legs, each
# through its workflow preset (configure, build, cpack).
set -euo pipefail
cd "$(dirname "$0")/.."
# The UTF-8 locale the tests run under, also where the machine sets none.
export LC_ALL=C.UTF-8
bash scripts/install-deps.sh
rm -rf out/packages
for leg in linux windows; do
    echo "=== $leg: packages"
    cmake --workflow --preset "package-$leg"
done
echo "Packages in out/packages/:"
ls -1 out/packages/*.zip out/packages/*.tar.gz
