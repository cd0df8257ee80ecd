"""The value a cell of the sweep table asks for, in the form quilar-field
prints it, so that "the program reads the intended value" is a comparison of
two texts: the bits of a double, a decimal integer, the bytes of a text."""

import re
import struct

TEXT_WIDTH = 12
_REAL = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")
_INTEGER = re.compile(r"[+-]?\d+")
INT32 = (-2 ** 31, 2 ** 31 - 1)


class CellError(Exception):
    """The cell cannot stand for a value of the parameter's kind."""


def real_bits(value):
    """A double as quilar-field prints it: the 16 hexadecimal digits of its bits."""
    return struct.pack(">d", value).hex()


def text_bytes(text):
    """A text value as bytes of the parameter file (UTF-8, one byte a character
    for the program), as a str of those bytes."""
    return text.encode("utf-8").decode("latin-1")


def intended(kind, cell):
    """(value, expected): the value to write (float, int or byte str) and what
    quilar-field must print for the parameter when it is read back."""
    if kind == "real":
        if not _REAL.fullmatch(cell):
            raise CellError("%r is not a decimal number" % cell)
        value = float(cell)
        if value in (float("inf"), float("-inf")):
            raise CellError("%r is too large for a double" % cell)
        return value, real_bits(value)
    if kind == "integer":
        if not _INTEGER.fullmatch(cell):
            raise CellError("%r is not a whole number" % cell)
        value = int(cell)
        if not INT32[0] <= value <= INT32[1]:
            raise CellError("%r does not fit a signed 32-bit integer" % cell)
        return value, str(value)
    raw = text_bytes(cell)
    if len(raw) > TEXT_WIDTH:
        raise CellError("%r is longer than the %d characters of a text field"
                          % (cell, TEXT_WIDTH))
    if any(c in raw for c in "\r\n\x1a"):
        raise CellError("%r holds a line end or code 26" % cell)
    return raw, raw.ljust(TEXT_WIDTH).encode("latin-1").hex()
