#!/usr/bin/env python3
"""Runs two builds of QUILAR on the same inputs and reports every difference.

A developer's check that a change leaves the program's behaviour as it was:
every recorded run (tests/data/conformance, tests/data/cases) and a few hundred
parameter files mutated from them with a fixed seed (values, switches, INC,
DELTA and FTD, dropped and duplicated records, and the values that make each
kind of arithmetic fault) go through the old and the new `quilar`, each in a
fresh working directory of the same name, with a time limit. Standard output,
standard error, the exit status and every file the run leaves behind must be
the same bytes. Given both builds' `quilar-check`, each input goes through it
too and its output and status are compared. With --new-warnings the new
quilar may write lines beginning "quilar: warning: " on standard error that
the old one does not (a change that adds warnings and nothing else); how many
of its runs warned is told.

Usage:
  compare_builds.py OLD_QUILAR NEW_QUILAR [--check OLD_CHECK NEW_CHECK]
                    [--mutations N] [--seed S] [--timeout SECONDS] [--show N]
                    [--new-warnings]

Exit status 0 when nothing differs, 1 otherwise.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
RECORDED = [os.path.join(SOURCE, "tests", "data", "conformance"),
            os.path.join(SOURCE, "tests", "data", "cases")]
INPUTS = ("Quifile.dat", "args", "stdin")

# The keys in the order of the mutated files, and which of them hold whole
# numbers.
# B stands before BD and DE before DELTA, so that each finds its own record.
KEYS = ["FILE", "INC", "AGE", "SWA", "SWB", "SWC", "SWD", "SWE", "SWF", "B", "BD", "T", "CLI",
        "DE", "FL", "V", "FRAOPT", "DL", "Kd", "UP", "R", "LI", "IMAX", "KM", "CMIN", "DELTA", "FTD",
        "PRDELH", "FINTIM"]
INTEGERS = {"INC", "AGE", "SWA", "SWB", "SWC", "SWD", "SWE", "SWF"}
SWITCHES = ["SWA", "SWB", "SWC", "SWD", "SWE", "SWF"]

BASE = {
    "FILE": "mutated.out", "INC": "10", "AGE": "0", "SWA": "0", "SWB": "0", "SWC": "7",
    "SWD": "0", "SWE": "0", "SWF": "1", "BD": "1.3", "T": "0.3", "B": "6.8", "CLI": "0.05",
    "DE": "1.0E-6", "FL": "0.3",
    "V": "10.0", "FRAOPT": "0.0", "DL": "1.98E-5", "Kd": "5.0", "UP": "1.0E-7", "R": "0.02",
    "LI": "1.0", "IMAX": "3.0E-7", "KM": "0.015", "CMIN": "0.002", "DELTA": "100.0",
    "FTD": "0.1", "PRDELH": "1.0", "FINTIM": "0.25",
}

# Changes that end a run with each cause the program tells for an arithmetic
# fault, and with the other ends of a run.
FAULTS = [
    {"SWE": "2", "B": "0.0"},                      # B 0 in the derivation of DE
    {"SWE": "0", "Kd": "0.0", "BD": "0.0"},        # B 0, derived
    {"LI": "0.0"},                                 # a root of no length
    {"V": "-10.0"},                                # V and LI differ in sign
    {"KM": "0.0", "CLI": "0.0"},                   # ALPHA over KM + CLI = 0
    {"SWF": "0", "DE": "0.0"},                     # GAMMA over DE = 0
    {"SWE": "2", "B": "0.0", "SWF": "0", "DE": "1.0E-6"},  # GAMMA with B 0
    {"SWD": "1", "UP": "0.0"},                     # steady start over UP = 0
    {"SWD": "1", "R": "0.0"},                      # a root of no radius
    {"SWB": "1", "R": "0.0", "V": "0.0"},          # V equals VOLR
    {"PRDELH": "1.0E305"},                         # time control beyond range
    {"FINTIM": "1.0E305"},
    {"T": "1.0"},                                  # no solid phase
    {"T": "0.0"}, {"T": "0.0", "SWF": "0"},        # no liquid
    {"SWE": "2", "B": "-1.0", "T": "0.5"},         # XS is -XL: a layer of nothing
    {"SWD": "3"},                                  # every layer empty
    {"CLI": "0.0"},                                # no solute
    {"PRDELH": "0.0"},                             # print interval 0
    {"CLI": "1.0E39"},                             # beyond single precision
    {"CLI": "1.0E300", "Kd": "1.0E10"},            # overflow in the pools
    {"DELTA": "0.0"},                              # the clock stands still
    {"DELTA": "-5.0"},
    {"FTD": "-0.1"},                               # no step keeps a pool within FTD
    {"FTD": "3.0"},                                # FTD beyond 1
    {"FTD": "1.0E-300", "FINTIM": "0.0"},          # steps down to subnormal
    {"DELTA": "1.0E308"},                          # rate sums near overflow
    {"UP": "1.0E300"},
    {"INC": "0"}, {"INC": "-3"}, {"INC": "10001"}, {"INC": "1"}, {"INC": "2"}, {"INC": "103"},
    {"AGE": "1.5"},                                # malformed whole number
    {"T": "abc"},                                  # malformed number
]

REAL_FACTORS = ["0.0", "-1.0", "1.0E-3", "1.0E3", "1.0E300", "1.0E-300", "2.0", "0.5"]
REAL_VALUES = ["0.0", "-0.0", "1.0", "-1.0", "1.0E38", "3.5E38", "1.0E-320", "7", "1.0E+5",
               " 0.25", "1.5E-2", "9.99E99"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def render(records):
    return "".join("%-9s%s\n" % (key, value) for key, value in records).encode()


def scaled(value, factor):
    try:
        return repr(float(value) * float(factor)).upper()
    except ValueError:
        return value


def mutate(rng):
    """One mutated parameter file, as (records, what was changed)."""
    values = dict(BASE)
    what = []
    changes = rng.randint(1, 3)
    for _ in range(changes):
        kind = rng.random()
        if kind < 0.25:
            fault = rng.choice(FAULTS)
            values.update(fault)
            what.append("fault " + ",".join("%s=%s" % kv for kv in sorted(fault.items())))
        elif kind < 0.45:
            key = rng.choice(SWITCHES)
            values[key] = str(rng.randint(-1, 3))
            what.append("%s=%s" % (key, values[key]))
        elif kind < 0.55:
            values["INC"] = str(rng.choice([1, 2, 3, 4, 5, 9, 17, 64, 101, 150]))
            what.append("INC=" + values["INC"])
        elif kind < 0.7:
            key = rng.choice(["DELTA", "FTD"])
            values[key] = rng.choice(["0.0", "-1.0", "0.5", "1.0E6", "3600.0", "0.9", "1.0",
                                      "1.5", "1.0E300"])
            what.append("%s=%s" % (key, values[key]))
        else:
            key = rng.choice([k for k in KEYS if k not in INTEGERS and k != "FILE"])
            if rng.random() < 0.5:
                values[key] = scaled(values[key], rng.choice(REAL_FACTORS))
            else:
                values[key] = rng.choice(REAL_VALUES)
            what.append("%s=%s" % (key, values[key]))
    records = [(key, values[key]) for key in KEYS]
    shape = rng.random()
    if shape < 0.08:
        gone = rng.randrange(len(records))
        what.append("drop " + records[gone][0])
        del records[gone]
    elif shape < 0.16:
        twice = rng.randrange(len(records))
        what.append("twice " + records[twice][0])
        records.insert(twice, (records[twice][0], rng.choice(REAL_VALUES)))
    elif shape < 0.2:
        a, b = rng.randrange(len(records)), rng.randrange(len(records))
        records[a], records[b] = records[b], records[a]
        what.append("swap %s %s" % (records[a][0], records[b][0]))
    return render(records), "; ".join(what)


def recorded_inputs():
    for folder in RECORDED:
        for name in sorted(os.listdir(folder)):
            case = os.path.join(folder, name)
            if not os.path.isdir(case):
                continue
            inputs = {n: read(os.path.join(case, n)) for n in INPUTS
                      if os.path.isfile(os.path.join(case, n))}
            note = read(os.path.join(case, "NOTE")).decode().strip() if os.path.isfile(
                os.path.join(case, "NOTE")) else ""
            yield os.path.relpath(case, SOURCE), inputs, note == "directory"


def run_in(work, program, inputs, directory, timeout, check):
    """Everything one program leaves: status, stdout, stderr, files."""
    shutil.rmtree(work, ignore_errors=True)
    os.mkdir(work)
    for name, data in inputs.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
    if directory:
        os.mkdir(os.path.join(work, "Quifile.dat"))
    args = []
    if not check and "args" in inputs:
        args = inputs["args"].split(b"\n")
        if args and args[-1] == b"":
            args.pop()
    stdin = inputs.get("stdin", b"") if not check else b""
    before = set(os.listdir(work))
    try:
        proc = subprocess.run([os.fsencode(program)] + args, cwd=work, input=stdin,
                              capture_output=True, timeout=timeout)
        ended = (proc.returncode, proc.stdout, proc.stderr)
    except subprocess.TimeoutExpired:
        ended = ("timed out", b"", b"")
    files = {}
    for name in sorted(set(os.listdir(work)) - before):
        path = os.path.join(work, name)
        files[name] = read(path) if os.path.isfile(path) else "<not a file>"
    for name in before & set(os.listdir(work)):
        path = os.path.join(work, name)
        if os.path.isfile(path) and read(path) != inputs.get(name, b""):
            files[name + " (changed)"] = read(path)
    return {"exit": ended[0], "stdout": ended[1], "stderr": ended[2], "files": files}


WARNING = b"quilar: warning: "


def without_warnings(stderr):
    """Standard error without its lines of warnings."""
    return b"".join(line for line in stderr.splitlines(keepends=True)
                    if not line.startswith(WARNING))


def differences(old, new):
    found = []
    for part in ("exit", "stdout", "stderr"):
        if old[part] != new[part]:
            found.append("%s: %r against %r" % (part, old[part][:300] if isinstance(
                old[part], bytes) else old[part], new[part][:300] if isinstance(
                    new[part], bytes) else new[part]))
    if sorted(old["files"]) != sorted(new["files"]):
        found.append("files: %s against %s" % (sorted(old["files"]), sorted(new["files"])))
    else:
        for name in old["files"]:
            if old["files"][name] != new["files"][name]:
                found.append("file %s differs" % name)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("old_quilar")
    parser.add_argument("new_quilar")
    parser.add_argument("--check", nargs=2, metavar=("OLD_CHECK", "NEW_CHECK"))
    parser.add_argument("--mutations", type=int, default=400)
    parser.add_argument("--seed", type=int, default=20240521)
    parser.add_argument("--timeout", type=float, default=10.0)
    parser.add_argument("--show", type=int, default=10, help="differences shown in full")
    parser.add_argument("--new-warnings", action="store_true",
                        help="the new quilar may add warning lines on standard error")
    options = parser.parse_args()
    options.old_quilar = os.path.abspath(options.old_quilar)
    options.new_quilar = os.path.abspath(options.new_quilar)
    if options.check:
        options.check = [os.path.abspath(p) for p in options.check]

    cases = list(recorded_inputs())
    rng = random.Random(options.seed)
    for n in range(options.mutations):
        text, what = mutate(rng)
        cases.append(("mutation %d (%s)" % (n, what), {"Quifile.dat": text}, False))

    programs = [("quilar", options.old_quilar, options.new_quilar, False)]
    if options.check:
        programs.append(("quilar-check", options.check[0], options.check[1], True))
    compared = 0
    warned = 0
    differing = []
    outcomes = {}
    root = tempfile.mkdtemp(prefix="quilar-compare-")
    try:
        work = os.path.join(root, "run")
        for label, inputs, directory in cases:
            for program, old, new, check in programs:
                a = run_in(work, old, inputs, directory, options.timeout, check)
                b = run_in(work, new, inputs, directory, options.timeout, check)
                compared += 1
                if program == "quilar":
                    outcomes[a["exit"]] = outcomes.get(a["exit"], 0) + 1
                if options.new_warnings and program == "quilar" and isinstance(b["stderr"],
                                                                                bytes):
                    reported = without_warnings(b["stderr"])
                    warned += reported != b["stderr"]
                    b = dict(b, stderr=reported)
                found = differences(a, b)
                if found:
                    differing.append((program, label, found))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    for program, label, found in differing[:options.show]:
        print("%s on %s:" % (program, label))
        for line in found:
            print("  " + line)
    summary = ", ".join("%s: %d" % (k, v) for k, v in sorted(outcomes.items(), key=str))
    print("%d inputs, %d comparisons, %d differences (quilar exit statuses %s)%s" %
          (len(cases), compared, len(differing), summary,
           "; the new quilar warned in %d runs" % warned if options.new_warnings else ""))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
