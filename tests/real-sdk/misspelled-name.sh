#!/usr/bin/env bash
# A check that cannot fail proves nothing: copies a source the check passes,
# misspells one SDK name in the copy and expects the check to fail on the copy,
# naming the misspelt name.
#
#   misspelled-name.sh <host> <source> <include-folder> <name> <misspelling>
set -uo pipefail
host=$1 source=$2 include=$3 name=$4 misspelling=$5
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

temp=$(mktemp -d "${TMPDIR:-/tmp}/misspelled-name.XXXXXX") || exit 2
trap 'rm -rf "$temp"' EXIT
copy=$temp/$(basename "$source")
sed "s/\\b$name\\b/$misspelling/g" "$source" > "$copy"
if cmp -s "$source" "$copy"; then
    echo "$source does not name $name: nothing was misspelt"
    exit 1
fi

output=$(bash "$root/scripts/check-real-sdk.sh" --host "$host" --skip-missing -I "$include" "$copy")
status=$?
echo "$output"
case $status in
    77) exit 77 ;;
    1) ;;
    0) echo "the check passed a source that names '$misspelling'"; exit 1 ;;
    *) echo "the check did not run (exit $status)"; exit 1 ;;
esac
if ! grep -q "^FAILED  .*$(basename "$copy")" <<< "$output"; then
    echo "no FAILED line for the copy"
    exit 1
fi
if ! grep -q "^    .*error: .*'$misspelling'" <<< "$output"; then
    echo "the errors shown do not name '$misspelling'"
    exit 1
fi
echo "the check fails on '$misspelling', as it should"
