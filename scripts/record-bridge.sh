#!/usr/bin/env bash
# Records the sessions the recorded bridge (@tavro/host-bridge/mock) answers
# from, with today's plug-ins: both hosts, every bridge function and outcome
# (web/host-bridge/recordings/session). Run it after a plug-in's answer
# changes on purpose; the drift test says when it is due.
#   scripts/record-bridge.sh [OUTPUT-FOLDER]   (default: the shipped recordings)
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
output=${1:-$repository/web/host-bridge/recordings}
hostsim=${TAVRO_HOSTSIM:-$repository/build/linux/hostsim/tavro-hostsim}
session=$repository/web/host-bridge/recordings/session
mkdir -p "$output"
for host in vectorworks archicad; do
    "$hostsim" "$host" --offline --timeout 60 --page-dir "$session" --dialogs "$session/dialogs.json" \
        --record-bridge "$output/$host.json" >/dev/null
done
