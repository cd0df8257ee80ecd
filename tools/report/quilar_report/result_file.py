"""Reads a QUILAR result file into its labelled columns.

The file is the result table transposed: a header line (the 12 characters of
FILE), then one line per recorded variable, each a 12-character label followed
by one 15-character E15.7 field per print time, every line ended by CR LF.
"""

import re

LABEL_WIDTH = 12
FIELD_WIDTH = 15

# An E15.7 field of a single-precision value always has a two-digit exponent
# with its letter ("  -.1234560E+03"); the letterless form "1.2-100" of larger
# exponents is accepted too, so that a damaged file is reported, not misread.
_LETTERLESS_EXPONENT = re.compile(r"^([+-]?\d*\.?\d*)([+-]\d+)$")


class ResultFileError(Exception):
    """The file is not a readable result file; the message names the line."""


class ResultFile:
    """header: the header text; labels[c] and values[c] for every column line."""

    def __init__(self, header, labels, values):
        self.header = header
        self.labels = labels
        self.values = values

    @property
    def print_times(self):
        return len(self.values[0]) if self.values else 0


def _field_value(text, path, line_number, position):
    stripped = text.strip()
    try:
        return float(stripped)
    except ValueError:
        pass
    match = _LETTERLESS_EXPONENT.match(stripped)
    if match and match.group(1) not in ("", ".", "+", "-"):
        return float(match.group(1) + "E" + match.group(2))
    raise ResultFileError("%s line %d: value %d is not a number: %r"
                          % (path, line_number, position, text))


def _column_line(line, path, line_number):
    if len(line) < LABEL_WIDTH + FIELD_WIDTH:
        raise ResultFileError("%s line %d: too short for a label and one value"
                              % (path, line_number))
    body = line[LABEL_WIDTH:]
    if len(body) % FIELD_WIDTH:
        raise ResultFileError("%s line %d: values are not %d characters each"
                              % (path, line_number, FIELD_WIDTH))
    values = [_field_value(body[i:i + FIELD_WIDTH], path, line_number, i // FIELD_WIDTH + 1)
              for i in range(0, len(body), FIELD_WIDTH)]
    return line[:LABEL_WIDTH].rstrip(" "), values


def read_result_file(path):
    """Every column of the file at path, in file order."""
    with open(path, "rb") as f:
        data = f.read()
    # The header may hold code 0 (FILE absent) or any other byte: latin-1 keeps
    # every byte as one character.
    lines = data.decode("latin-1").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    lines = [line[:-1] if line.endswith("\r") else line for line in lines]
    if len(lines) < 2:
        raise ResultFileError("%s: no column lines after the header" % path)
    labels, values = [], []
    for number, line in enumerate(lines[1:], start=2):
        label, row = _column_line(line, path, number)
        if values and len(row) != len(values[0]):
            raise ResultFileError("%s line %d: %d values where line 2 has %d"
                                  % (path, number, len(row), len(values[0])))
        labels.append(label)
        values.append(row)
    return ResultFile(lines[0], labels, values)
