"""Writes a strings file of the resource package in the form Vectorworks
reads: UTF-16 little endian with its byte order mark and CRLF line ends.
The source is UTF-8 text in the same syntax."""

import sys


def main(source: str, target: str) -> None:
    with open(source, encoding="utf-8") as f:
        text = f.read()
    # Only line feeds end lines: other separators may stand inside a value.
    lines = text.replace("\r\n", "\n").split("\n")
    if lines[-1] == "":
        lines.pop()
    text = "".join(line + "\r\n" for line in lines)
    with open(target, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
