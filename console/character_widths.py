#!/usr/bin/env python3
# Writes console/character_widths.inc, the table of characters that take no
# column or two, from Debian's libutf8proc (its Unicode version in the
# header). The table is generated so that the Windows and WebAssembly builds,
# which have no utf8proc, draw with the same widths; the console tests check
# it against the installed library. Run: python3 console/character_widths.py
import ctypes
import os

library = ctypes.CDLL("libutf8proc.so.2")
library.utf8proc_charwidth.restype = ctypes.c_int
library.utf8proc_charwidth.argtypes = [ctypes.c_int32]
library.utf8proc_version.restype = ctypes.c_char_p


def ranges(width):
    found = []
    start = None
    for code in range(0x110000):
        inside = 0xA0 <= code and not (0xD800 <= code <= 0xDFFF) and \
            library.utf8proc_charwidth(code) == width
        if inside and start is None:
            start = code
        elif not inside and start is not None:
            found.append((start, code - 1))
            start = None
    if start is not None:
        found.append((start, 0x10FFFF))
    return found


def table(name, found):
    lines = ["inline constexpr CharacterRange %s[] = {" % name]
    row = ""
    for first, last in found:
        item = "{0x%X, 0x%X}," % (first, last)
        if len(row) + len(item) + 1 > 96:
            lines.append("   " + row)
            row = ""
        row += " " + item
    if row:
        lines.append("   " + row)
    lines.append("};")
    return "\n".join(lines)


here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "character_widths.inc"), "w") as out:
    out.write("// Characters that take no column, and characters two columns wide, from\n")
    out.write("// utf8proc %s; written by console/character_widths.py.\n" %
              library.utf8proc_version().decode())
    out.write("// clang-format off\n")
    out.write(table("zeroWidthCharacters", ranges(0)) + "\n")
    out.write(table("wideCharacters", ranges(2)) + "\n")
    out.write("// clang-format on\n")
