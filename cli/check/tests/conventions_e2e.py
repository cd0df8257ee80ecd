#!/usr/bin/env python3
"""The model's conventions as quilar-check and examples/README.md state them,
against runs of quilar:

- DE multiplies the gradient of the concentration in solution: every recorded
  diffusion rate is ((XLC(i) - XLC(i+1)) / THILAY) x OPPLAY(i+1) x DE, with the
  derived DE under SWF 1; SWF 0 with DE = DL x T x FL gives B times the flux.
- a layer holds (T + (1 - T) x B) x XLC.
- the worked example's uptakes in examples/README.md are those of the runs.
- a real without a decimal point has four implied decimals, also with an
  exponent: 15E3 reads 1.5, 15.E3 reads 15000.
- the checker's report has the section, with the file's own figures.

Usage: conventions_e2e.py QUILAR QUILAR_CHECK QUILAR_TABLE
"""
import csv
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

QUILAR, CHECK, TABLE = (os.path.abspath(p) for p in sys.argv[1:4])
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
EXAMPLE = os.path.join(ROOT, "examples", "potassium", "Quifile.dat")
README = os.path.join(ROOT, "examples", "README.md")
FAILURES = []
FOLDERS = []


def expect(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def single(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def example(changes, after_t=()):
    """The example file with records replaced by key, and records added after T's."""
    lines = []
    with open(EXAMPLE) as f:
        for line in f.read().splitlines():
            key = line.split()[0]
            lines.append("%-9s%s" % (key, changes[key]) if key in changes else line)
            if key == "T":
                lines.extend(after_t)
    return "\n".join(lines) + "\n"


def run(text):
    """quilar on `text`; the rows of its result file through quilar-table."""
    work = tempfile.mkdtemp(prefix="quilar-conventions-")
    FOLDERS.append(work)
    with open(os.path.join(work, "Quifile.dat"), "w", newline="\n") as f:
        f.write(text)
    done = subprocess.run([QUILAR], cwd=work, capture_output=True, stdin=subprocess.DEVNULL,
                          timeout=300)
    expect(done.returncode == 0, "quilar: exit %d" % done.returncode)
    table = subprocess.run([TABLE, os.path.join(work, "potassium.r")], capture_output=True,
                           text=True, check=True)
    return [{k: float(v) for k, v in row.items()} for row in csv.DictReader(io.StringIO(table.stdout))]


TEXTBOOK = ["DE       1.782-6"]  # DL x T x FL = 1.98E-5 x 0.3 x 0.3


def check_diffusion_rates():
    # SWD 2: the start rises towards the root, so every face has a gradient.
    derived = run(example({"SWD": "2"}))[0]
    textbook = run(example({"SWD": "2", "SWF": "0"}, TEXTBOOK))[0]
    # The result file holds seven digits of every value.
    expect(abs(derived["DE"] - 0.3 / 6.8 * 0.3 * 1.98e-5) <= 1e-6 * derived["DE"],
           "derived DE %r" % derived["DE"])
    expect(abs(textbook["DE"] - 1.782e-6) <= 1e-6 * textbook["DE"],
           "textbook DE %r" % textbook["DE"])
    for row, name in [(derived, "SWF 1"), (textbook, "SWF 0")]:
        # The faces whose difference of XLC stands clear of the seven digits.
        for i in range(1, 4):
            want = ((row["XLC(%d)" % i] - row["XLC(%d)" % (i + 1)]) / row["THILAY"]
                    * row["OPPLAY(%d)" % (i + 1)] * row["DE"])
            got = row["DXR(%d)" % i]
            expect(abs(got - want) <= 1e-4 * abs(want), "%s: DXR(%d) %r, from XLC %r" %
                   (name, i, got, want))
        # (T + (1 - T) x B) x XLC per volume, in solution and sorbed together.
        for k in range(1, 11):
            held = row["XL(%d)" % k if k < 10 else "XL(10)_2"] + row["XS(%d)" % k]
            want = row["VOLLAY(%d)" % k] * (0.3 + 0.7 * row["B"]) * row["XLC(%d)" % k]
            expect(abs(held - want) <= 1e-5 * want, "%s: layer %d holds %r, not %r" %
                   (name, k, held, want))
    for i in range(1, 10):
        ratio = textbook["DXR(%d)" % i] / derived["DXR(%d)" % i]
        expect(abs(ratio - 6.8) <= 1e-5 * 6.8, "face %d: the textbook flux is %r times" % (i, ratio))


def check_worked_example():
    with open(README) as f:
        text = f.read()
    rows = re.findall(r"^\| (\d+) layers[^|]*\| ([\d.E-]+) \S+ \| ([\d.E-]+) \S+ \|$", text, re.M)
    expect(len(rows) == 2, "README: the worked example's table has %d rows" % len(rows))
    for layers, derived, textbook in rows:
        for value, text_value in [(run(example({"INC": layers}))[-1]["TOTRT"], derived),
                                  (run(example({"INC": layers, "SWF": "0"}, TEXTBOOK))[-1]["TOTRT"],
                                   textbook)]:
            expect("%.3E" % value == text_value.replace("E-", "E-0"),
                   "README: %s layers give %.4g, the table says %s" % (layers, value, text_value))


def check_implied_decimals():
    for field, value in [("15E3", 1.5), ("15.E3", 15000.0), ("500", 0.05)]:
        row = run(example({"CLI": field}))[0]
        expect(single(row["CLI"]) == single(value), "CLI %s reads %r" % (field, row["CLI"]))


def check_report():
    work = tempfile.mkdtemp(prefix="quilar-conventions-")
    FOLDERS.append(work)
    shutil.copy(EXAMPLE, os.path.join(work, "Quifile.dat"))
    report = subprocess.run([CHECK], cwd=work, capture_output=True, text=True).stdout
    section = report[report.find("\nConventions of the model\n"):report.find("\nOutcome\n")]
    for words in ["DE      multiplies the gradient of the concentration in solution XLC",
                  "give SWF 0 and DE = DL x T x FL",
                  "here: DE = 2.621e-07 cm2/s; DL x T x FL = 1.782e-06 cm2/s, B = 6.8 times more",
                  "(T + (1 - T) x B) x XLC in all: here 5.06 x XLC",
                  "\"15E3\" reads 1.5"]:
        expect(words in section, "checker: the conventions lack %r" % words)


def main():
    try:
        check_diffusion_rates()
        check_worked_example()
        check_implied_decimals()
        check_report()
    finally:
        for f in FOLDERS:
            shutil.rmtree(f, ignore_errors=True)
    if FAILURES:
        print("%d failures" % len(FAILURES))
        return 1
    print("all convention cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
