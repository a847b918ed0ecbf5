#!/usr/bin/env bash
# Builds everything (Linux leg) and runs both plug-ins in tavro-hostsim on
# the embedded demo page, leaving a transcript and a screenshot per host in
# hostsim-output/ (or the folder given as the first argument). Extra
# arguments after the folder go to both runs (e.g. --page-dir DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
# The UTF-8 locale the tests run under, also where the machine sets none.
export LC_ALL=C.UTF-8
output="${1:-hostsim-output}"
[ $# -gt 0 ] && shift
bash scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux
mkdir -p "$output"
status=0
for mode in vectorworks archicad; do
    echo "=== $mode"
    rm -rf "$output/$mode-drive"
    build/linux/hostsim/tavro-hostsim "$mode" \
        --root "$output/$mode-drive" \
        --transcript "$output/$mode-transcript.json" \
        --screenshot "$output/$mode-palette.png" "$@" || status=1
done
echo "Transcripts, screenshots and simulated drives are in $output/"
exit $status
