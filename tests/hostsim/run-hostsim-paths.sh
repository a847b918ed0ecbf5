#!/usr/bin/env bash
# run-hostsim-paths.sh SIMULATOR RUN_HOSTSIM_SCRIPT: scripts/run-hostsim.sh,
# run from a folder of its own, takes the output folder and --page-dir from
# that folder, not from the repository. The script runs in a copy of the
# repository's layout whose install and build steps do nothing, so that the
# build tree under test is left alone; its simulator is the real one.
set -euo pipefail
simulator="$1"
script="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

repo="$scratch/repo"
mkdir -p "$repo/scripts" "$repo/build/linux/hostsim" "$scratch/bin" "$scratch/caller/my page"
cp "$script" "$repo/scripts/run-hostsim.sh"
printf '#!/bin/sh\n' > "$repo/scripts/install-deps.sh"
printf '#!/bin/sh\n' > "$scratch/bin/cmake"
chmod +x "$scratch/bin/cmake"
ln -s "$simulator" "$repo/build/linux/hostsim/tavro-hostsim"
cat > "$scratch/caller/my page/index.html" <<'HTML'
<script>console.log('hostsim:done ' + JSON.stringify({ok: true, page: 'mine'}))</script>
HTML

cd "$scratch/caller"
PATH="$scratch/bin:$PATH" bash "$repo/scripts/run-hostsim.sh" out --page-dir "my page" --intercept > "$scratch/output.txt" 2>&1 || {
    cat "$scratch/output.txt"
    echo "run-hostsim.sh failed"
    exit 1
}
fail() { cat "$scratch/output.txt"; echo "$1"; exit 1; }
for mode in vectorworks archicad; do
    grep -q "=== Running $mode" "$scratch/output.txt" || fail "no heading for $mode"
    transcript="$scratch/caller/out/$mode-transcript.json"
    [ -f "$transcript" ] || fail "no $transcript: the output folder was not taken from the caller's folder"
    [ -f "$scratch/caller/out/$mode-palette.png" ] || fail "no screenshot for $mode"
    grep -q "\"pageFolder\": *\"$scratch/caller/my page\"" "$transcript" || fail "$mode served another folder: $(grep -o '"pageFolder": *"[^"]*"' "$transcript")"
    grep -q '"page": *"mine"' "$transcript" || fail "$mode did not run the caller's page"
done
[ ! -e "$repo/out" ] || fail "the output landed in the repository"
echo "run-hostsim.sh takes its paths from the caller's folder"
