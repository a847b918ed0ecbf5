#!/usr/bin/env python3
"""validate-json.py SCHEMA FILE: prints each place FILE breaks SCHEMA, exits 1 if any."""
import json
import sys

import jsonschema


def main(schema_path, file_path):
    with open(schema_path, encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    jsonschema.Draft202012Validator.check_schema(schema)
    with open(file_path, encoding="utf-8") as data_file:
        data = json.load(data_file)
    errors = sorted(jsonschema.Draft202012Validator(schema).iter_errors(data), key=lambda e: list(e.absolute_path))
    for error in errors:
        place = "/".join(str(part) for part in error.absolute_path) or "(top)"
        print(f"{place}: {error.message}"[:400])
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
