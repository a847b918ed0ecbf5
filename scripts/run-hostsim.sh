#!/usr/bin/env bash
# Runs both plug-ins in tavro-hostsim on the embedded demo page (or your page,
# with --page-dir DIR), leaving a transcript and a screenshot per host in
# hostsim-output/ (or the folder given as the first argument). Extra
# arguments after the folder go to both runs. Relative paths are taken from
# the folder you run this in. In the unpacked simulator package (a
# hostsim/tavro-hostsim beside this folder) nothing is installed or built.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
# The UTF-8 locale the tests run under, also where the machine sets none.
export LC_ALL=C.UTF-8
output="${1:-hostsim-output}"
[ $# -gt 0 ] && shift
simulator="$repo/hostsim/tavro-hostsim"
if [ ! -x "$simulator" ]; then
    simulator="$repo/build/linux/hostsim/tavro-hostsim"
    echo "=== Installing what is missing"
    bash "$repo/scripts/install-deps.sh"
    echo "=== Building tavro-hostsim and the plug-ins"
    (cd "$repo" && cmake --preset linux >/dev/null && cmake --build --preset linux --target tavro-hostsim TavroPalette Tavro)
fi
mkdir -p "$output"
status=0
for mode in vectorworks archicad; do
    echo "=== Running $mode"
    rm -rf "$output/$mode-drive"
    "$simulator" "$mode" \
        --root "$output/$mode-drive" \
        --transcript "$output/$mode-transcript.json" \
        --screenshot "$output/$mode-palette.png" "$@" || status=1
done
echo "Transcripts, screenshots and simulated drives are in $output/"
exit $status
