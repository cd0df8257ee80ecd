"""Reads the sweep table: a CSV file whose header names parameter keys and
whose every further row holds the values of one run."""

import csv


class TableError(Exception):
    """The table cannot be used; the message names the place."""


class SweepTable:
    """keys: the parameter keys of the header; rows: (line number, cells)."""

    def __init__(self, keys, rows):
        self.keys = keys
        self.rows = rows


def read_sweep_table(path, known_keys):
    """The table at path; known_keys are the program's keys, in lookup order."""
    try:
        with open(path, newline="", encoding="utf-8-sig") as f:
            records = list(_numbered(csv.reader(f)))
    except OSError as error:
        raise TableError("cannot read the sweep table %s: %s" % (path, error.strerror or error))
    except (UnicodeDecodeError, csv.Error) as error:
        raise TableError("%s: %s" % (path, error))
    records = [(line, row) for line, row in records if any(cell.strip() for cell in row)]
    if not records:
        raise TableError("%s: no header line" % path)
    header_line, header = records[0]
    keys = [cell.strip() for cell in header]
    for key in keys:
        if key not in known_keys:
            near = [k for k in known_keys if k.upper() == key.upper()]
            hint = " (the key is %s)" % near[0] if near else ""
            raise TableError("%s line %d: %r is not a parameter key of quilar%s; the keys "
                             "are %s" % (path, header_line, key, hint, " ".join(known_keys)))
        if keys.count(key) > 1:
            raise TableError("%s line %d: key %s appears twice" % (path, header_line, key))
    rows = []
    for line, row in records[1:]:
        if len(row) != len(keys):
            raise TableError("%s line %d: %d values for %d keys"
                             % (path, line, len(row), len(keys)))
        if any("\0" in cell for cell in row):
            raise TableError("%s line %d: a value holds a character of code 0" % (path, line))
        rows.append((line, [cell.strip() for cell in row]))
    if not rows:
        raise TableError("%s: a header but no runs" % path)
    return SweepTable(keys, rows)


def _numbered(reader):
    for row in reader:
        yield reader.line_num, row
