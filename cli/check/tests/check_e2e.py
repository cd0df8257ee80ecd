#!/usr/bin/env python3
"""quilar-check against real runs of quilar: what the checker says a parameter
file gives is what the program makes of it.

Every case writes a Quifile.dat into a temporary folder, runs quilar-check and
quilar there, and compares: the warnings name the lines of the traps, the values
the checker shows are the ones the run records (read back through quilar-table),
its exit status is the program's, and its forecast (print times, result size)
is what the run writes.

Usage: check_e2e.py QUILAR QUILAR_CHECK QUILAR_TABLE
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
HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "..", "examples", "potassium", "Quifile.dat")
FAILURES = []
FOLDERS = []


def single(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def expect(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def example_lines():
    with open(EXAMPLE) as f:
        return f.read().splitlines()


def with_records(changes, drop=()):
    """The example file with some records replaced (by key) and some dropped."""
    out = []
    for line in example_lines():
        key = line.split()[0]
        if key in drop:
            continue
        out.append(changes.pop(key) if key in changes else line)
    return out


class Run:
    """quilar-check and quilar on one parameter file, in a folder of their own."""

    def __init__(self, lines):
        self.work = tempfile.mkdtemp(prefix="quilar-check-")
        FOLDERS.append(self.work)
        if lines is not None:
            with open(os.path.join(self.work, "Quifile.dat"), "w", newline="\n") as f:
                f.write("\n".join(lines) + "\n")
        before = set(os.listdir(self.work))
        self.check = subprocess.run([CHECK], cwd=self.work, capture_output=True, text=True,
                                    timeout=120)
        expect(set(os.listdir(self.work)) == before, "quilar-check wrote a file")
        self.program = subprocess.run([QUILAR], cwd=self.work, capture_output=True,
                                      stdin=subprocess.DEVNULL, timeout=300)
        self.report = self.check.stdout

    def warning(self, line):
        return [w for w in re.findall(r"^  line (\d+): (.*)$", self.report, re.M)
                if int(w[0]) == line]

    def shown_value(self, key):
        """The value the checker's parameter list gives for a key."""
        m = re.search(r"^  %s +.*\n +columns .*: value (\S+)" % re.escape(key), self.report, re.M)
        return m.group(1) if m else None

    def recorded(self):
        """The first print time of the run's result file, through quilar-table."""
        names = [n for n in os.listdir(self.work) if n != "Quifile.dat"]
        table = subprocess.run([TABLE, os.path.join(self.work, names[0])], capture_output=True,
                               text=True, check=True)
        rows = list(csv.DictReader(io.StringIO(table.stdout)))
        return rows, os.path.getsize(os.path.join(self.work, names[0]))


def check_traps():
    # Tiny steps and a tiny final time, because DE takes the DELTA record.
    lines = [
        "FILE     traps.out",
        "INC      10",
        "INC      20",
        "AGE      0",
        "SWA      0",
        "SWB      0",
        "SWC      2",
        "SWD      0",
        "SWE      2",
        "SWF      0",
        "BD       1.3",        # 11: B takes it
        "B        2.5",        # 12: never read
        "T        0.3",
        "DELTA    1.0E-6",     # 14: DE takes it
        "DE       1.0E-5",     # 15: never read
        "CLI      5",          # 16: no point: 0.0005
        "FL       0.3",
        "V        10.0",
        " FRAOPT  0.5",        # 19: leading blank
        "DL       1.98E-5",
        "KD       5.0",        # 21: not Kd
        "UP       1.0E-7",
        "R        0.02",
        "LI       1.0",
        "IMAX    13.0E-7",     # 25: starts in column 9, reads 3.0E-7
        "KM       0.0150009",  # 26: beyond column 16, reads 0.015
        "CMIN     0.002",
        "FTD      0.1",
        "PRDELH   1.0E-8",
        "FINTIM   1.0E-9",
    ]
    run = Run(lines)
    expect(run.check.returncode == 0, "traps: checker exit %d" % run.check.returncode)
    expect(run.program.returncode == 0, "traps: program exit %d" % run.program.returncode)
    wanted = {
        3: "this INC record is never read: INC takes line 2",
        11: "B takes the BD record",
        12: "this B record is never read: B takes line 11",
        14: "DE takes the DELTA record",
        15: "this DE record is never read: DE takes line 14",
        16: "the real \"5\" has no decimal point",
        19: "begins with a blank",
        21: "\"KD\" is not the key Kd",
        25: "the value starts in column 9 instead of 10",
        26: "the value runs on past column 16",
        27: "CMIN 0.002 is above CLI 0.0005",  # the root takes up nothing at the start
    }
    for line, text in wanted.items():
        found = run.warning(line)
        expect(any(text in w[1] for w in found), "traps: line %d lacks %r: %r" % (line, text, found))
    others = {int(w) for w in re.findall(r"^  line (\d+): ", run.report, re.M)} - set(wanted)
    expect(not others, "traps: unexpected warnings on lines %s" % sorted(others))

    rows, size = run.recorded()
    first = rows[0]
    # What the checker says each key reads is what the run records.
    for key, label in [("B", "B"), ("DE", "DE"), ("CLI", "CLI"), ("IMAX", "IMAX"),
                       ("KM", "KM"), ("Kd", "KD"), ("FRAOPT", "FRAOPT")]:
        shown = run.shown_value(key)
        if shown is None:  # no record: the start value
            shown = re.search(r"^  %s +no record: the start value (\S+)" % key, run.report,
                              re.M).group(1)
        expect(single(float(shown)) == single(float(first[label])),
               "traps: checker %s = %s, run records %s" % (key, shown, first[label]))
    for label, value in [("B", 1.3), ("DE", 1e-6), ("CLI", 0.0005), ("IMAX", 3e-7),
                         ("KM", 0.015), ("KD", 0.0), ("FRAOPT", 0.0)]:
        expect(single(float(first[label])) == single(value), "traps: run records %s = %s" %
               (label, first[label]))
    expect(len(first) == 47 + 6 * 10, "traps: the run did not use INC 10")
    forecast(run, rows, size)


def forecast(run, rows, size):
    """The checker's print times and result size against the file the run wrote."""
    m = re.search(r"^  print   (\d+) print times? \(exact", run.report, re.M)
    expect(m and int(m.group(1)) == len(rows), "forecast: print times %s, file has %d" %
           (m and m.group(1), len(rows)))
    m = re.search(r"^  result  .* = (\d+) bytes$", run.report, re.M)
    expect(m and int(m.group(1)) == size, "forecast: size %s, file has %d" %
           (m and m.group(1), size))


def check_example():
    run = Run(example_lines())
    expect(run.check.returncode == 0 and run.program.returncode == 0, "example: exit status")
    expect("Warnings\n  none\n" in run.report, "example: warnings on the shipped example")
    rows, size = run.recorded()
    forecast(run, rows, size)
    passes = re.search(r"^  steps   (\d+) passes", run.report, re.M)
    expect(passes and float(rows[-1]["ICOUNT"]) == int(passes.group(1)),
           "example: passes %s, last print time has ICOUNT %s" %
           (passes and passes.group(1), rows[-1]["ICOUNT"]))


def check_ending(name, lines, status, words):
    """A run that stops (2) or fails (1): the checker's status and the program's words."""
    run = Run(lines)
    expect(run.check.returncode == status, "%s: checker exit %d, expected %d" %
           (name, run.check.returncode, status))
    expect(run.program.returncode == status, "%s: program exit %d, expected %d" %
           (name, run.program.returncode, status))
    said = run.program.stdout.decode() + run.program.stderr.decode()
    expect(words in said, "%s: the program did not say %r" % (name, words))
    outcome = run.report[run.report.find("\nOutcome\n"):]
    expect(words in outcome, "%s: the checker's outcome lacks %r" % (name, words))
    expect(not [n for n in os.listdir(run.work) if n != "Quifile.dat"],
           "%s: the run left a file" % name)


def check_endings():
    stop, fault = 2, 1
    check_ending("missing file", None, stop, "CAN NOT OPEN INPUT FILE - or does not exist")
    check_ending("malformed switch", with_records({"SWE": "SWE      2.0"}), stop,
                 "FORMAT OF INPUT FILE NOT OK - or does not exist")
    check_ending("no layers", with_records({"INC": "INC      0"}), stop,
                 "INC OUT OF RANGE - 1 TO 10000 LAYERS ALLOWED")
    check_ending("B of zero", with_records({"SWE": "SWE      2"}, drop=("BD",)), fault,
                 "floating-point error: division by zero")
    check_ending("no root length", with_records({"LI": "LI       0.0"}), fault,
                 "floating-point error: division by zero")
    check_ending("no print interval", with_records({"PRDELH": "PRDELH   0.0"}), fault,
                 "floating-point error: invalid operation")
    check_ending("no step", with_records({"DELTA": "DELTA    0.0"}), fault,
                 "the clock does not advance")
    check_ending("too large to record", with_records({"V": "V        1.0E+99"}), fault,
                 "floating-point error: overflow")


# A bound on the checker's work that keeps a run it must estimate short.
SHORT_WORK = ["--max-layer-passes", "2000000"]


def check_alone(lines, setup=None, options=()):
    """quilar-check alone on a file whose run would take too long to make."""
    work = tempfile.mkdtemp(prefix="quilar-check-")
    FOLDERS.append(work)
    path = os.path.join(work, "Quifile.dat")
    if setup:
        setup(path)
    else:
        with open(path, "w", newline="\n") as f:
            f.write("\n".join(lines) + "\n")
    return subprocess.run([CHECK] + list(options), cwd=work, capture_output=True, text=True,
                          timeout=120)


def check_estimates():
    # A step that never moves the clock far: the estimate of the rest says the
    # step counter overflows, and the outcome and exit status follow it.
    done = check_alone(with_records({"FTD": "FTD      0.0"}), options=SHORT_WORK)
    outcome = done.stdout[done.stdout.find("\nOutcome\n"):]
    expect(done.returncode == 1, "FTD 0: checker exit %d, expected 1" % done.returncode)
    expect("ICOUNT would pass 2147483647" in outcome, "FTD 0: outcome %r" % outcome)
    # Estimates beyond any counter are said to be so, not wrapped or negative.
    for fintim in ("1.E38",):
        done = check_alone(with_records({"FINTIM": "FINTIM   " + fintim}), options=SHORT_WORK)
        expect(done.returncode == 1 and not done.stderr, "FINTIM %s: exit %d, %r" %
               (fintim, done.returncode, done.stderr))
        expect("ESTIMATE: more than 10^15 in all" in done.stdout and "-" not in
               re.search(r"print .*", done.stdout).group(0),
               "FINTIM %s: the estimate of print times: %r" % (fintim, done.stdout[-600:]))


def check_advice():
    # The advice for a real without a decimal point is a text that fits the
    # seven columns and reads back as the everyday number meant, or, where none
    # fits, the nearest values that do, each with a text that reads back so.
    cases = [("12345-5", 0.12345), ("15E3", 15000.0), ("5", 5.0), ("1234567", None)]
    for written, meant in cases:
        done = check_alone(with_records({"IMAX": "IMAX     " + written}))
        advice = re.search(r"has no decimal point.*? reads \S+ \((.*)\)$", done.stdout, re.M)
        expect(advice is not None, "advice for %s: none in %r" % (written, done.stdout[-400:]))
        if advice is None:
            continue
        offered = re.findall(r'(\S+) \("([^"]+)"\)', advice.group(1))
        texts = re.findall(r'write "([^"]+)" for (\S+)', advice.group(1))
        if meant is None:
            expect("no text of the seven columns reads 1234567" in advice.group(1) and
                   len(offered) == 2, "advice for %s: %r" % (written, advice.group(1)))
            pairs = [(text, float(value)) for value, text in offered]
        else:
            expect(texts and float(texts[0][1]) == meant, "advice for %s: %r" %
                   (written, advice.group(1)))
            pairs = [(texts[0][0], meant)] if texts else []
        for text, value in pairs:
            expect(len(text) <= 7, "advice for %s: %r is wider than the field" % (written, text))
            back = check_alone(with_records({"IMAX": "IMAX     " + text}))
            shown = re.search(r"^  IMAX +.*\n +columns .*: value (\S+)", back.stdout, re.M)
            expect(shown and float(shown.group(1)) == value,
                   "advice for %s: %r reads %s, not %r" % (written, text,
                                                           shown and shown.group(1), value))


def session_members(sid):
    members = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                if int(fields[3]) == sid:
                    members.append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    return members


def check_killed():
    # Killed while it follows the step loop, the checker leaves nothing running:
    # it follows the loop in its own process.
    work = tempfile.mkdtemp(prefix="quilar-check-")
    FOLDERS.append(work)
    with open(os.path.join(work, "Quifile.dat"), "w") as f:
        f.write("\n".join(with_records({"FTD": "FTD      0.0"})) + "\n")
    checker = subprocess.Popen([CHECK, "--max-layer-passes", "2000000000"], cwd=work,
                               stdout=subprocess.DEVNULL, start_new_session=True)
    import time
    time.sleep(0.3)
    checker.kill()
    checker.wait()
    time.sleep(0.2)
    expect(not session_members(checker.pid), "killed: processes of the checker remain")


def check_command_line():
    # The bound on work is the user's to set; the report says where it stopped.
    done = check_alone(example_lines(), options=["--max-layer-passes", "2000"])
    expect(done.returncode == 0 and "followed for 200 passes" in done.stdout and
           "ESTIMATE" in done.stdout, "bound on work: %r" % done.stdout[-800:])
    for wrong in (["--max-layer-passes"], ["--max-layer-passes", "0"], ["--frob"], ["a", "b"]):
        done = subprocess.run([CHECK] + wrong, capture_output=True, text=True)
        expect(done.returncode == 3 and "usage: quilar-check" in done.stderr,
               "command line %r: exit %d" % (wrong, done.returncode))


def check_fifo():
    # A FIFO as parameter file is refused at once, like a folder, by the checker
    # and by the program; neither waits for a writer.
    done = check_alone(None, setup=os.mkfifo)
    expect(done.returncode == 2, "FIFO: checker exit %d" % done.returncode)
    work = os.path.dirname(os.path.join(FOLDERS[-1], "Quifile.dat"))
    program = subprocess.run([QUILAR], cwd=work, capture_output=True, timeout=30,
                             stdin=subprocess.DEVNULL)
    expect(program.returncode == 2 and b"CAN NOT OPEN INPUT FILE" in program.stdout,
           "FIFO: program exit %d" % program.returncode)


def main():
    try:
        check_example()
        check_traps()
        check_endings()
        check_estimates()
        check_advice()
        check_killed()
        check_command_line()
        check_fifo()
    finally:
        for folder in FOLDERS:
            shutil.rmtree(folder, ignore_errors=True)
    if FAILURES:
        print("%d failures" % len(FAILURES))
        return 1
    print("all quilar-check cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
