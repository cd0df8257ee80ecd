"""quilar-table on real result files of quilar, read back with Python's csv module.

A run with 100 layers and every block (so that the file repeats labels and shows
** for indices of 100 and more) is converted to both forms; every number of the
CSV must be the single-precision value of the result file's E15.7 field, every
column name unique, and the long form's (variable, layer) pairs unique per print
time. Files that are not result files must give exit status 2, a message that
names the line, and no output at all; a large file must convert with bounded
memory.
"""
import csv
import io
import os

import pytest

from harness.parameter_files import EXAMPLE, example_run
from harness.programs import program, run
from harness.result_files import result_columns, single
from harness.watched_runs import watched_run

TABLE = program("quilar-table")


def table(*args):
    return run([TABLE, *args], text=True)


def temporaries(folder):
    return [n for n in folder.entries() if ".tmp" in n]


@pytest.fixture(scope="module")
def hundred_layers(module_folder):
    """The result file of a run of 100 layers, its labels and its values (by
    column, then print time) by its own layout."""
    path = example_run(module_folder.path, {"INC": "100", "FINTIM": "0.25"})
    with open(path, "rb") as f:
        data = f.read()
    assert data.count(b"\n") == data.count(b"\r\n"), "the result file's lines are not CR LF"
    columns = result_columns(path)
    labels = [label for label, _ in columns]
    values = [[single(field) for field in fields] for _, fields in columns]
    return path, labels, values


@pytest.fixture(scope="module")
def wide(hundred_layers):
    done = table(hundred_layers[0])
    assert done.returncode == 0, "wide: exit %d %s" % (done.returncode, done.stderr)
    return done.stdout


def test_the_file_shows_star_labels(hundred_layers):
    _, labels, _ = hundred_layers
    assert len(labels) == 47 + 11 * 100, "%d columns" % len(labels)
    assert labels.count("DXR(**)     ") == 1 and labels.count("XR(**)      ") == 1, (
        "the file should show ** labels")


def test_wide_form_holds_every_value_under_unique_names(hundred_layers, wide):
    _, labels, values = hundred_layers
    columns, rows = len(labels), len(values[0])
    reader = list(csv.reader(io.StringIO(wide)))
    header, body = reader[0], reader[1:]
    assert len(header) == columns and len(set(header)) == columns, "names not unique"
    for name in ("TIME", "V-pot", "V", "LI", "LI_2", "KD", "XR(101)", "XL(100)", "DXA(99)",
                 "EXR(0)", "DXR(100)", "XL(100)_2", "VOLLAY(100)", "DISLAY(100)"):
        assert name in header, "no column %s" % name
    assert header.index("DXR(100)") == 47 + 99, "DXR(100) out of place"
    assert len(body) == rows, "%d rows, the file has %d print times" % (len(body), rows)
    mismatches = sum(single(body[r][c]) != values[c][r] for r in range(rows)
                     for c in range(columns))
    assert mismatches == 0, "%d numbers differ from the result file" % mismatches


def test_long_form_holds_every_value_once(hundred_layers, folder):
    path, labels, values = hundred_layers
    columns, rows = len(labels), len(values[0])
    out = folder.file("long.csv")
    long = table(path, "--long", "--out", out)
    assert long.returncode == 0 and long.stdout == "", "exit %d" % long.returncode
    with open(out, newline="") as f:
        reader = csv.DictReader(f)
        assert reader.fieldnames == ["time_s", "variable", "layer", "value"], "header"
        records = list(reader)
    assert len(records) == rows * columns, "%d rows" % len(records)
    keys = set()
    for i, record in enumerate(records):
        r, c = divmod(i, columns)
        assert single(record["time_s"]) == values[0][r], "time of row %d" % i
        assert single(record["value"]) == values[c][r], "value of row %d" % i
        keys.add((record["time_s"], record["variable"], record["layer"]))
    assert len(keys) == len(records), "(time, variable, layer) repeats"
    by_name = {(x["variable"], x["layer"]) for x in records[:columns]}
    for pair in (("DXR", "100"), ("XR", "101"), ("XL", "100"), ("XL_2", "100"), ("LI_2", "-1"),
                 ("VOLLAY", "1"), ("EXR", "0")):
        assert pair in by_name, "no %s" % (pair,)
    assert not temporaries(folder), "a temporary file is left"


def test_lf_line_ends_read_alike(hundred_layers, wide, folder):
    # A result file converted to LF line ends.
    with open(hundred_layers[0], "rb") as f:
        lf = folder.write("lf.r", f.read().replace(b"\r\n", b"\n"))
    assert table(lf).stdout == wide, "a different table"


def not_result_files(data):
    """Each case: what the file holds and the line its message names."""
    second = data.index(b"\r\n") + 2
    third = data.index(b"\r\n", second) + 2
    with open(EXAMPLE, "rb") as f:
        parameter_file = f.read()
    return {
        "empty": (b"", 1),
        "parameter file": (parameter_file, 1),
        "cut inside a line": (data[:third + 40], 3),
        "a value that is no number": (data[:second + 20] + b"x" + data[second + 21:], 2),
        "lines of different lengths": (data[:third - 17] + b"\r\n" + data[third:], 3),
        "a label out of place": (data[:third] + b"Q" + data[third + 1:], 3),
        "a column line missing": (data[:second] + data[third:], 2),
    }


@pytest.mark.parametrize("name", [
    "empty", "parameter file", "cut inside a line", "a value that is no number",
    "lines of different lengths", "a label out of place", "a column line missing"])
def test_a_file_that_is_no_result_file_is_refused(hundred_layers, folder, name):
    with open(hundred_layers[0], "rb") as f:
        content, line = not_result_files(f.read())[name]
    bad = folder.write("bad.r", content)
    result = table(bad)
    assert result.returncode == 2, "exit %d" % result.returncode
    assert result.stdout == "", "wrote to standard output"
    assert ("line %d:" % line) in result.stderr, "%r does not name line %d" % (
        result.stderr, line)
    target = folder.write("existing.csv", "kept\n")
    result = table(bad, "--long", "--out", target)
    assert result.returncode == 2 and folder.read("existing.csv") == b"kept\n", (
        "--out touched the existing file")
    assert not temporaries(folder), "a temporary file is left"


@pytest.fixture(scope="module")
def big_file(hundred_layers, module_folder):
    """A result file of about 100 MB: each line of the 100 layers' file with
    its first value repeated."""
    path, labels, _ = hundred_layers
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    rows = 100 * 1000 * 1000 // (15 * len(labels))
    big = module_folder.file("big.r")
    with open(big, "wb") as f:
        f.write(lines[0] + b"\r\n")
        for line in lines[1:-1]:
            first = line[12:27]
            f.write(line[:12] + first * rows + b"\r\n")
    return big


@pytest.mark.parametrize("form", ["--wide", "--long"])
def test_a_large_file_converts_in_bounded_memory(big_file, folder, form):
    """The conversion holds a fixed amount: at most half the file."""
    size = os.path.getsize(big_file)
    out = folder.file("big.csv")
    # Started from a bare Python, so that the peak is the program's own.
    done = watched_run([TABLE, big_file, form, "--out", out], folder.path, timeout=600,
                       small_start=True)
    assert done.status == 0, "exit status: %r" % done
    assert done.peak_kib * 1024 < size // 2, "big file of %d MB: %d MB of memory" % (
        size >> 20, done.peak_kib >> 10)
    print("%s: %d MB result file, %d MB CSV, peak memory at most %d MB" % (
        form, size >> 20, os.path.getsize(out) >> 20, done.peak_kib >> 10))
