#!/usr/bin/env python3
"""quilar-table on real result files of quilar, read back with Python's csv module.

A run with 100 layers and every block (so that the file repeats labels and shows
** for indices of 100 and more) is converted to both forms; every number of the
CSV must be the single-precision value of the result file's E15.7 field, every
column name unique, and the long form's (variable, layer) pairs unique per print
time. Files that are not result files must give exit status 2, a message that
names the line, and no output at all; a large file must convert with bounded
memory.

Usage: table_e2e.py QUILAR QUILAR_TABLE
"""
import csv
import io
import os
import resource
import shutil
import struct
import subprocess
import sys
import tempfile

QUILAR, TABLE = (os.path.abspath(p) for p in sys.argv[1:3])
HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "..", "examples", "potassium", "Quifile.dat")
FAILURES = []


def expect(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def single(text):
    return struct.unpack("<f", struct.pack("<f", float(text)))[0]


def run_quilar(work, changes):
    lines = []
    with open(EXAMPLE) as f:
        for line in f.read().splitlines():
            key = line.split()[0]
            lines.append(changes.get(key, line))
    with open(os.path.join(work, "Quifile.dat"), "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run([QUILAR], cwd=work, check=True, stdout=subprocess.DEVNULL)
    return os.path.join(work, "potassium.r")


def read_result(path):
    """Labels and values of a result file, by its own layout."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    assert lines[-1] == b""
    labels, values = [], []
    for line in lines[1:-1]:
        labels.append(line[:12].decode())
        body = line[12:]
        values.append([single(body[i:i + 15]) for i in range(0, len(body), 15)])
    return labels, values


def table(*args):
    return subprocess.run([TABLE] + list(args), capture_output=True, text=True)


def check_hundred_layers(work):
    path = run_quilar(work, {"INC": "INC      100", "FINTIM": "FINTIM   0.25"})
    labels, values = read_result(path)
    columns, rows = len(labels), len(values[0])
    expect(columns == 47 + 11 * 100, "100 layers: %d columns" % columns)
    expect(labels.count("DXR(**)     ") == 1 and labels.count("XR(**)      ") == 1,
           "100 layers: the file should show ** labels")

    wide = table(path)
    expect(wide.returncode == 0, "wide: exit %d %s" % (wide.returncode, wide.stderr))
    reader = list(csv.reader(io.StringIO(wide.stdout)))
    header, body = reader[0], reader[1:]
    expect(len(header) == columns and len(set(header)) == columns, "wide: names not unique")
    for name in ("TIME", "V-pot", "V", "LI", "LI_2", "KD", "XR(101)", "XL(100)", "DXA(99)",
                 "EXR(0)", "DXR(100)", "XL(100)_2", "VOLLAY(100)", "DISLAY(100)"):
        expect(name in header, "wide: no column %s" % name)
    expect(header.index("DXR(100)") == 47 + 99, "wide: DXR(100) out of place")
    expect(len(body) == rows, "wide: %d rows, the file has %d print times" % (len(body), rows))
    mismatches = sum(single(body[r][c]) != values[c][r] for r in range(rows)
                     for c in range(columns))
    expect(mismatches == 0, "wide: %d numbers differ from the result file" % mismatches)

    out = os.path.join(work, "long.csv")
    long = table(path, "--long", "--out", out)
    expect(long.returncode == 0 and long.stdout == "", "long: exit %d" % long.returncode)
    with open(out, newline="") as f:
        reader = csv.DictReader(f)
        expect(reader.fieldnames == ["time_s", "variable", "layer", "value"], "long: header")
        records = list(reader)
    expect(len(records) == rows * columns, "long: %d rows" % len(records))
    keys = set()
    for i, record in enumerate(records):
        r, c = divmod(i, columns)
        expect(single(record["time_s"]) == values[0][r], "long: time of row %d" % i)
        expect(single(record["value"]) == values[c][r], "long: value of row %d" % i)
        keys.add((record["time_s"], record["variable"], record["layer"]))
        if len(FAILURES) > 20:
            break
    expect(len(keys) == len(records), "long: (time, variable, layer) repeats")
    by_name = {(x["variable"], x["layer"]) for x in records[:columns]}
    for pair in (("DXR", "100"), ("XR", "101"), ("XL", "100"), ("XL_2", "100"), ("LI_2", "-1"),
                 ("VOLLAY", "1"), ("EXR", "0")):
        expect(pair in by_name, "long: no %s" % (pair,))
    expect(not [n for n in os.listdir(work) if ".tmp" in n], "long: a temporary file is left")

    # A result file converted to LF line ends reads alike.
    lf = os.path.join(work, "lf.r")
    with open(path, "rb") as f, open(lf, "wb") as g:
        g.write(f.read().replace(b"\r\n", b"\n"))
    expect(table(lf).stdout == wide.stdout, "LF line ends: a different table")
    return path


def check_not_result_files(work, good):
    with open(good, "rb") as f:
        data = f.read()
    second = data.index(b"\r\n") + 2
    third = data.index(b"\r\n", second) + 2
    cases = {
        "empty": (b"", 1),
        "parameter file": (open(EXAMPLE, "rb").read(), 1),
        "cut inside a line": (data[:third + 40], 3),
        "a value that is no number": (data[:second + 20] + b"x" + data[second + 21:], 2),
        "lines of different lengths": (data[:third - 17] + b"\r\n" + data[third:], 3),
        "a label out of place": (data[:third] + b"Q" + data[third + 1:], 3),
        "a column line missing": (data[:second] + data[third:], 2),
    }
    target = os.path.join(work, "existing.csv")
    for name, (content, line) in cases.items():
        bad = os.path.join(work, "bad.r")
        with open(bad, "wb") as f:
            f.write(content)
        result = table(bad)
        expect(result.returncode == 2, "%s: exit %d" % (name, result.returncode))
        expect(result.stdout == "", "%s: wrote to standard output" % name)
        expect(("line %d:" % line) in result.stderr, "%s: %r does not name line %d" %
               (name, result.stderr, line))
        with open(target, "w") as f:
            f.write("kept\n")
        result = table(bad, "--long", "--out", target)
        with open(target) as f:
            expect(result.returncode == 2 and f.read() == "kept\n",
                   "%s: --out touched the existing file" % name)
    expect(sorted(os.listdir(work)) == sorted(set(os.listdir(work)) - {n for n in os.listdir(work)
                                                                        if ".tmp" in n}),
           "a temporary file is left")


def check_bounded_memory(work, good):
    """A result file of about 100 MB: the conversion holds a fixed amount."""
    labels, _ = read_result(good)
    with open(good, "rb") as f:
        lines = f.read().split(b"\r\n")
    rows = 100 * 1000 * 1000 // (15 * len(labels))
    big = os.path.join(work, "big.r")
    with open(big, "wb") as f:
        f.write(lines[0] + b"\r\n")
        for line in lines[1:-1]:
            first = line[12:27]
            f.write(line[:12] + first * rows + b"\r\n")
    size = os.path.getsize(big)
    for form in ("--wide", "--long"):
        child = subprocess.Popen([TABLE, big, form, "--out", os.path.join(work, "big.csv")],
                                 stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        # A child's peak counts the memory of this script it started from, so
        # the bound is half the file or this script's own peak, what is more.
        peak = usage.ru_maxrss * 1024
        own = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
        expect(os.waitstatus_to_exitcode(status) == 0, "big file %s: exit status" % form)
        expect(peak < max(size // 2, own + (1 << 20)), "big file of %d MB %s: %d MB of memory" %
               (size >> 20, form, peak >> 20))
        print("%s: %d MB result file, %d MB CSV, peak memory at most %d MB" % (
            form, size >> 20, os.path.getsize(os.path.join(work, "big.csv")) >> 20, peak >> 20))


def main():
    work = tempfile.mkdtemp(prefix="quilar-table-")
    try:
        good = check_hundred_layers(work)
        bad = os.path.join(work, "bad")
        os.mkdir(bad)
        check_not_result_files(bad, good)
        check_bounded_memory(work, good)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if FAILURES:
        print("%d failures" % len(FAILURES))
        return 1
    print("all quilar-table cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
