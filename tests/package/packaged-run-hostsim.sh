#!/usr/bin/env bash
# packaged-run-hostsim.sh UNPACKED: the package's scripts/run-hostsim.sh on
# its examples/minimal-page, run from a folder of its own: both hosts pass
# with a transcript and a screenshot each, and nothing is installed or built.
set -euo pipefail
unpacked="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
fail() { cat log.txt; echo "$1"; exit 1; }
bash "$unpacked/scripts/run-hostsim.sh" out --page-dir "$unpacked/examples/minimal-page" --intercept > log.txt 2>&1 ||
    fail "run-hostsim.sh failed"
! grep -q "=== Building\|=== Installing" log.txt || fail "the package's script installed or built"
for mode in vectorworks archicad; do
    grep -q "tavro-hostsim: $mode session passed" log.txt || fail "$mode did not pass"
    [ -s "out/$mode-transcript.json" ] || fail "no $mode transcript"
    [ -s "out/$mode-palette.png" ] || fail "no $mode screenshot"
done
