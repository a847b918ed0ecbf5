#!/usr/bin/env bash
# Builds the host simulator and both plug-ins (Linux leg) and runs them on
# the demo page; transcripts and screenshots land in hostsim-output/.
# scripts/test.sh builds everything on both legs.
set -euo pipefail
cd "$(dirname "$0")/.."
# The UTF-8 locale the tests run under, also where the machine sets none.
export LC_ALL=C.UTF-8
exec bash scripts/run-hostsim.sh hostsim-output
