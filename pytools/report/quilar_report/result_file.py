"""Reads a QUILAR result file through quilar-table, so that the report takes a
file by the same rules as the table does: quilar-table checks every line,
label and E15.7 field (a value beyond single precision, NaN or Inf is no
field the program writes) and names the line of the first fault, and gives
the values as CSV with names of their own (column_layout.h). The CSV is read
as it comes, one row per print time, keeping the columns the report draws:
memory stays bounded whatever the size of the file.
"""

import array
import csv
import io
import os
import shutil
import subprocess

LABEL_WIDTH = 12

# quilar-table's exit statuses (cli/table/main.cpp).
_NOT_A_RESULT_FILE = 2


class ResultFileError(Exception):
    """The file cannot be read (status 1) or is no result file (status 2)."""

    def __init__(self, message, status):
        super().__init__(message)
        self.status = status


class TableMissing(Exception):
    """quilar-table is not where it is installed or built."""


def find_tool(script, name):
    """A tool beside the script (in bin/, installed and in the build tree
    alike), or on PATH."""
    place = os.path.join(os.path.dirname(os.path.realpath(script)), name)
    if os.path.isfile(place) and os.access(place, os.X_OK):
        return os.path.normpath(place)
    found = shutil.which(name)
    if found is None:
        raise TableMissing("%s is missing: it is installed beside quilar-report "
                           "(cmake --install), or built with it (cmake --build build)" % name)
    return found


def find_quilar_table(script):
    return find_tool(script, "quilar-table")


class ResultColumns:
    """names[c]: the CSV name of column c (0-based, file order); first[c]: its
    value at the first print time; kept[c]: its values at every print time,
    single precision as in the file, for the columns asked for."""

    def __init__(self, header, names, first, kept, rows):
        self.header = header
        self.names = names
        self.first = first
        self.kept = kept
        self.rows = rows


def read_header(path):
    """The header line: the 12 characters of FILE, every byte kept. The file is
    the one quilar-table has just read; opened without waiting, it holds
    nothing up should it have been replaced by a FIFO meanwhile."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
    with open(fd, "rb") as f:
        return f.read(LABEL_WIDTH).decode("latin-1")


def read_result_file(path, quilar_table, wanted):
    """The columns of the result file at path; wanted(names) gives the indices
    of the columns to keep whole."""
    process = subprocess.Popen([quilar_table, path], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    try:
        columns = _read_csv(io.TextIOWrapper(process.stdout, encoding="ascii", newline=""),
                            wanted)
    finally:
        process.stdout.close()
        message = process.stderr.read().decode("utf-8", "replace").strip()
        process.stderr.close()
        status = process.wait()
    if status != 0:
        prefix = "quilar-table: "
        if message.startswith(prefix):
            message = message[len(prefix):]
        raise ResultFileError(message or "quilar-table failed with status %d" % status,
                              2 if status == _NOT_A_RESULT_FILE else 1)
    columns.header = read_header(path)
    return columns


def _read_csv(text, wanted):
    reader = csv.reader(text)
    names = next(reader, None)
    if names is None:
        return ResultColumns("", [], [], {}, 0)
    kept = {c: array.array("f") for c in wanted(names)}
    first = None
    rows = 0
    for row in reader:
        if first is None:
            first = [float(value) for value in row]
        for c, values in kept.items():
            values.append(float(row[c]))
        rows += 1
    return ResultColumns("", names, first or [], kept, rows)
