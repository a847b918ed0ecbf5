#!/usr/bin/env bash
# schema-fixtures.sh PYTHON VALIDATOR SCHEMA FOLDER: the transcript schema
# through this Python's jsonschema, offline. Every good-*.json follows it;
# every bad-log-N-*.json breaks it in log entry N, which the schema reaches
# only through its references, so a validator that cannot resolve them fails.
set -uo pipefail
python=$1 validator=$2 schema=$3 folder=$4
failed=0
for file in "$folder"/good-*.json; do
    if ! output=$("$python" "$validator" "$schema" "$file" 2>&1) || [ -n "$output" ]; then
        echo "FAIL: $(basename "$file") should follow the schema:"; echo "$output" | tail -5; failed=1
    fi
done
for file in "$folder"/bad-log-*.json; do
    entry=$(basename "$file" | sed -E 's/^bad-log-([0-9]+)-.*/\1/')
    output=$("$python" "$validator" "$schema" "$file" 2>&1)
    code=$?
    if [ $code -ne 1 ] || [[ "$(echo "$output" | head -1)" != "log/$entry"* ]]; then
        echo "FAIL: $(basename "$file") should break the schema at log/$entry (exit $code):"; echo "$output" | tail -5
        failed=1
    fi
done
exit $failed
