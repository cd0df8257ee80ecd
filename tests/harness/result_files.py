"""A result file as its own layout holds it: a header line, then one line for
each column, its label in 12 characters and each print time's value in an
E15.7 field of 15, of single precision; and its rows as quilar-table gives
them."""
import csv
import io
import struct

from harness.programs import program, run


def single(x):
    """The single-precision value nearest to x, as a Python float."""
    return struct.unpack("<f", struct.pack("<f", float(x)))[0]


def result_columns(path):
    """The columns of a result file: (label of 12 characters, [field texts])."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    assert lines[-1] == b"", "the result file does not end with a line end"
    columns = []
    for line in lines[1:-1]:
        line = line.rstrip(b"\r")
        columns.append((line[:12].decode("latin-1"),
                        [line[i:i + 15].decode("latin-1") for i in range(12, len(line), 15)]))
    return columns


def table_rows(path):
    """The print times of a result file as quilar-table converts it: one dict
    for each, of the CSV's texts by column name."""
    done = run([program("quilar-table"), path], text=True)
    assert done.returncode == 0, "quilar-table on %s: %s" % (path, done.stderr)
    return list(csv.DictReader(io.StringIO(done.stdout)))
