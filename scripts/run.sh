#!/usr/bin/env bash
# Builds everything on both legs.
set -euo pipefail
cd "$(dirname "$0")/.."
# The UTF-8 locale the tests run under, also where the machine sets none.
export LC_ALL=C.UTF-8
bash scripts/install-deps.sh
for leg in linux windows; do
    cmake --preset "$leg" >/dev/null
    cmake --build --preset "$leg"
done
# Both plug-ins in the host simulator on the demo page; transcripts and
# screenshots land in hostsim-output/.
bash scripts/run-hostsim.sh hostsim-output
