#!/usr/bin/env python3
"""Forwarding headers for include names written for a case-insensitive disk.

The hosts' SDKs are built on Windows (and macOS), where `#include <CommCtrl.h>`
finds `commctrl.h`. On Linux such a name is "file not found". For every
`#include` in the scanned files whose name is found on the include path only
when case is ignored, this writes <out>/<name as written> with one line that
includes the file the Windows compiler would have found: the first
case-insensitive match in the compiler's search order (the including file's
own folder first for the quoted form).

    caseshim.py --out DIR --search DIR... --scan DIR_OR_FILE...

Prints one line per shim written, "<name> -> <what it includes>", and nothing else.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(rb'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"\r\n]+)[>"]', re.MULTILINE)
SCANNED = {'.h', '.hh', '.hpp', '.hxx', '.inl', '.ipp', '.tpp', '.c', '.cc', '.cpp', '.cxx'}

_listings = {}


def listing(folder):
    """Lower-case name -> names in folder, sorted so that the choice is stable."""
    if folder not in _listings:
        entries = {}
        try:
            for name in sorted(os.listdir(folder)):
                entries.setdefault(name.lower(), []).append(name)
        except OSError:
            pass
        _listings[folder] = entries
    return _listings[folder]


def find_ignoring_case(base, name):
    """The path under base that spells name up to case, or None."""
    path = base
    for part in name.split('/'):
        if part in ('', '.'):
            continue
        if part == '..':
            path = os.path.dirname(path)
            continue
        matches = listing(path).get(part.lower())
        if not matches:
            return None
        path = os.path.join(path, part if part in matches else matches[0])
    return path if os.path.isfile(path) else None


def spelling(found, folder, search):
    """How a shim names the file: as the search path finds it where it can."""
    relative = os.path.relpath(found, folder).replace(os.sep, '/')
    if folder in search:
        first = next(f for f in search if os.path.isfile(os.path.join(f, relative)))
        if first == folder:
            return f'<{relative}>'
    return f'"{found}"'


def scanned_files(roots):
    for root in roots:
        if os.path.isfile(root):
            yield root
            continue
        for folder, _, files in os.walk(root):
            for name in files:
                if os.path.splitext(name)[1].lower() in SCANNED:
                    yield os.path.join(folder, name)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--out', required=True)
    parser.add_argument('--search', action='append', default=[])
    parser.add_argument('--scan', action='append', default=[])
    args = parser.parse_args(argv)
    search = [os.path.abspath(folder) for folder in args.search if os.path.isdir(folder)]

    shims = {}
    for source in scanned_files(args.scan):
        try:
            with open(source, 'rb') as handle:
                text = handle.read()
        except OSError:
            continue
        here = os.path.dirname(os.path.abspath(source))
        for form, raw in INCLUDE.findall(text):
            name = raw.decode('utf-8', 'replace').strip().replace('\\', '/')
            if os.path.isabs(name) or name in shims:
                continue
            folders = ([here] if form == b'"' else []) + search
            if any(os.path.isfile(os.path.join(folder, name)) for folder in folders):
                continue
            for folder in folders:
                found = find_ignoring_case(folder, name)
                if found:
                    break
            else:
                continue  # not there at all: another platform's header, never reached
            if '..' in name.split('/'):
                # A shim cannot stand in for a path relative to its includer.
                print(f'caseshim: {source}: "{name}" needs its case fixed by hand', file=sys.stderr)
                continue
            shims[name] = spelling(found, folder, search)

    for name, target in sorted(shims.items()):
        path = os.path.join(args.out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as handle:
            handle.write(f'#include {target}\n')
        print(f'{name} -> {target}')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
