"""quilar-check against real runs of quilar: what the checker says a parameter
file gives is what the program makes of it.

Every case writes a Quifile.dat into a temporary folder, runs quilar-check and
quilar there, and compares: the warnings name the lines of the traps, the values
the checker shows are the ones the run records (read back through quilar-table),
its exit status is the program's, and its forecast (print times, result size)
is what the run writes.
"""
import os
import re
import subprocess
import time

import pytest

from harness.folders import Folder
from harness.parameter_files import edited, joined, lines_of
from harness.programs import program
from harness.result_files import single, table_rows

CHECK = program("quilar-check")


class Run:
    """quilar-check and quilar on one parameter file (None: no file), in a
    folder of its own."""

    def __init__(self, lines):
        with Folder(prefix="quilar-check-") as work:
            if lines is not None:
                work.write("Quifile.dat", joined(lines))
            before = work.entries()
            self.check = work.run(CHECK, text=True, timeout=120)
            assert work.entries() == before, "quilar-check wrote a file"
            self.program = work.run("quilar", timeout=300)
            self.made = work.made()
            self.rows = None
            if self.made:
                name = sorted(self.made)[0]
                self.rows, self.size = table_rows(work.file(name)), len(self.made[name])
        self.report = self.check.stdout

    def warning(self, line):
        return [w for w in re.findall(r"^  line (\d+): (.*)$", self.report, re.M)
                if int(w[0]) == line]

    def shown_value(self, key):
        """The value the checker's parameter list gives for a key."""
        m = re.search(r"^  %s +.*\n +columns .*: value (\S+)" % re.escape(key), self.report, re.M)
        return m.group(1) if m else None

    def recorded(self):
        """The print times of the run's result file, through quilar-table, and
        the file's size."""
        assert self.rows is not None, "the run wrote no result file"
        return self.rows, self.size


def check_alone(lines, setup=None, options=()):
    """quilar-check alone on a file whose run would take too long to make."""
    with Folder(prefix="quilar-check-") as work:
        path = work.file("Quifile.dat")
        if setup:
            setup(path)
        else:
            work.write("Quifile.dat", joined(lines))
        return work.run(CHECK, *options, text=True, timeout=120)


def assert_forecast(run, rows, size):
    """The checker's print times and result size against the file the run wrote."""
    m = re.search(r"^  print   (\d+) print times? \(exact", run.report, re.M)
    assert m and int(m.group(1)) == len(rows), "forecast: print times %s, file has %d" % (
        m and m.group(1), len(rows))
    m = re.search(r"^  result  .* = (\d+) bytes$", run.report, re.M)
    assert m and int(m.group(1)) == size, "forecast: size %s, file has %d" % (
        m and m.group(1), size)


# Tiny steps and a tiny final time, because DE takes the DELTA record.
TRAPS = [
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
TRAP_WARNINGS = {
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


@pytest.fixture(scope="module")
def traps():
    return Run(TRAPS)


def test_traps_end_as_the_program_ends_them(traps):
    assert traps.check.returncode == 0, "checker exit %d" % traps.check.returncode
    assert traps.program.returncode == 0, "program exit %d" % traps.program.returncode


@pytest.mark.parametrize("line, text", [pytest.param(line, text, id="line %d" % line)
                                        for line, text in sorted(TRAP_WARNINGS.items())])
def test_traps_are_warned_of_on_their_lines(traps, line, text):
    found = traps.warning(line)
    assert any(text in w[1] for w in found), "line %d lacks %r: %r" % (line, text, found)


def test_traps_are_the_only_warnings(traps):
    others = {int(w) for w in re.findall(r"^  line (\d+): ", traps.report, re.M)} - set(
        TRAP_WARNINGS)
    assert not others, "unexpected warnings on lines %s" % sorted(others)


def test_traps_read_what_the_checker_shows(traps):
    rows, size = traps.recorded()
    first = rows[0]
    # What the checker says each key reads is what the run records.
    for key, label in [("B", "B"), ("DE", "DE"), ("CLI", "CLI"), ("IMAX", "IMAX"),
                       ("KM", "KM"), ("Kd", "KD"), ("FRAOPT", "FRAOPT")]:
        shown = traps.shown_value(key)
        if shown is None:  # no record: the start value
            start = re.search(r"^  %s +no record: the start value (\S+)" % key, traps.report,
                              re.M)
            assert start, "the checker shows no value of %s" % key
            shown = start.group(1)
        assert single(shown) == single(first[label]), "checker %s = %s, run records %s" % (
            key, shown, first[label])
    for label, value in [("B", 1.3), ("DE", 1e-6), ("CLI", 0.0005), ("IMAX", 3e-7),
                         ("KM", 0.015), ("KD", 0.0), ("FRAOPT", 0.0)]:
        assert single(first[label]) == single(value), "run records %s = %s" % (
            label, first[label])
    assert len(first) == 47 + 6 * 10, "the run did not use INC 10"
    assert_forecast(traps, rows, size)


def test_example():
    run = Run(lines_of())
    assert run.check.returncode == 0 and run.program.returncode == 0, "exit status"
    assert "Warnings\n  none\n" in run.report, "warnings on the shipped example"
    rows, size = run.recorded()
    assert_forecast(run, rows, size)
    passes = re.search(r"^  steps   (\d+) passes", run.report, re.M)
    assert passes and float(rows[-1]["ICOUNT"]) == int(passes.group(1)), (
        "passes %s, last print time has ICOUNT %s" % (passes and passes.group(1),
                                                      rows[-1]["ICOUNT"]))


STOP, FAULT = 2, 1


@pytest.mark.parametrize("lines, status, words", [
    pytest.param(None, STOP, "CAN NOT OPEN INPUT FILE - or does not exist", id="missing file"),
    pytest.param(edited(records={"SWE": "SWE      2.0"}), STOP,
                 "FORMAT OF INPUT FILE NOT OK - or does not exist", id="malformed switch"),
    pytest.param(edited(records={"INC": "INC      0"}), STOP,
                 "INC OUT OF RANGE - 1 TO 10000 LAYERS ALLOWED", id="no layers"),
    pytest.param(edited(records={"SWE": "SWE      2"}, drop=("BD",)), FAULT,
                 "floating-point error: division by zero", id="B of zero"),
    pytest.param(edited(records={"LI": "LI       0.0"}), FAULT,
                 "floating-point error: division by zero", id="no root length"),
    pytest.param(edited(records={"PRDELH": "PRDELH   0.0"}), FAULT,
                 "floating-point error: invalid operation", id="no print interval"),
    pytest.param(edited(records={"DELTA": "DELTA    0.0"}), FAULT, "the clock does not advance",
                 id="no step"),
    pytest.param(edited(records={"V": "V        1.0E+99"}), FAULT,
                 "floating-point error: overflow", id="too large to record"),
])
def test_endings(lines, status, words):
    """A run that stops (2) or fails (1): the checker's status and the program's words."""
    run = Run(lines)
    assert run.check.returncode == status, "checker exit %d, expected %d" % (
        run.check.returncode, status)
    assert run.program.returncode == status, "program exit %d, expected %d" % (
        run.program.returncode, status)
    said = run.program.stdout.decode() + run.program.stderr.decode()
    assert words in said, "the program did not say %r" % words
    outcome = run.report[run.report.find("\nOutcome\n"):]
    assert words in outcome, "the checker's outcome lacks %r" % words
    assert not run.made, "the run left %s" % sorted(run.made)


# A bound on the checker's work that keeps a run it must estimate short.
SHORT_WORK = ["--max-layer-passes", "2000000"]


def test_a_step_counter_that_would_overflow():
    # A step that never moves the clock far: the estimate of the rest says the
    # step counter overflows, and the outcome and exit status follow it.
    done = check_alone(edited(records={"FTD": "FTD      0.0"}), options=SHORT_WORK)
    outcome = done.stdout[done.stdout.find("\nOutcome\n"):]
    assert done.returncode == 1, "FTD 0: checker exit %d, expected 1" % done.returncode
    assert "ICOUNT would pass 2147483647" in outcome, "FTD 0: outcome %r" % outcome


@pytest.mark.parametrize("fintim", ["1.E38"])
def test_estimates_beyond_any_counter(fintim):
    # Estimates beyond any counter are said to be so, not wrapped or negative.
    done = check_alone(edited(records={"FINTIM": "FINTIM   " + fintim}), options=SHORT_WORK)
    assert done.returncode == 1 and not done.stderr, "FINTIM %s: exit %d, %r" % (
        fintim, done.returncode, done.stderr)
    assert "ESTIMATE: more than 10^15 in all" in done.stdout and "-" not in re.search(
        r"print .*", done.stdout).group(0), "FINTIM %s: the estimate of print times: %r" % (
            fintim, done.stdout[-600:])


def imax_shown(text):
    """The value the checker shows for IMAX written as `text`, or None."""
    back = check_alone(edited(records={"IMAX": "IMAX     " + text}))
    shown = re.search(r"^  IMAX +.*\n +columns .*: value (\S+)", back.stdout, re.M)
    return shown and shown.group(1)


@pytest.mark.parametrize("written, meant", [
    ("12345-5", 0.12345), ("15E3", 15000.0), ("5", 5.0), ("1234567", None)])
def test_advice_for_a_real_without_a_decimal_point(written, meant):
    # The advice is a text that fits the seven columns and reads back as the
    # everyday number meant, or, where none fits, the nearest values that do,
    # each with a text that reads back so.
    done = check_alone(edited(records={"IMAX": "IMAX     " + written}))
    advice = re.search(r"has no decimal point.*? reads \S+ \((.*)\)$", done.stdout, re.M)
    assert advice is not None, "none in %r" % done.stdout[-400:]
    offered = re.findall(r'(\S+) \("([^"]+)"\)', advice.group(1))
    texts = re.findall(r'write "([^"]+)" for (\S+)', advice.group(1))
    if meant is None:
        assert "no text of the seven columns reads 1234567" in advice.group(1) and (
            len(offered) == 2), advice.group(1)
        pairs = [(text, float(value)) for value, text in offered]
    else:
        assert texts and float(texts[0][1]) == meant, advice.group(1)
        pairs = [(texts[0][0], meant)]
    for text, value in pairs:
        assert len(text) <= 7, "%r is wider than the field" % text
        shown = imax_shown(text)
        assert shown and float(shown) == value, "%r reads %s, not %r" % (text, shown, value)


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


def test_killed_it_leaves_nothing_running(folder):
    # Killed while it follows the step loop, the checker leaves nothing running:
    # it follows the loop in its own process.
    folder.write("Quifile.dat", joined(edited(records={"FTD": "FTD      0.0"})))
    checker = subprocess.Popen([CHECK, "--max-layer-passes", "2000000000"], cwd=folder.path,
                               stdout=subprocess.DEVNULL, start_new_session=True)
    time.sleep(0.3)
    checker.kill()
    checker.wait()
    time.sleep(0.2)
    assert not session_members(checker.pid), "processes of the checker remain"


def test_the_bound_on_work_is_the_users_to_set():
    # The report says where it stopped.
    done = check_alone(lines_of(), options=["--max-layer-passes", "2000"])
    assert done.returncode == 0 and "followed for 200 passes" in done.stdout and (
        "ESTIMATE" in done.stdout), "bound on work: %r" % done.stdout[-800:]


@pytest.mark.parametrize("wrong", [
    ["--max-layer-passes"], ["--max-layer-passes", "0"], ["--frob"], ["a", "b"]])
def test_a_wrong_command_line_is_refused(folder, wrong):
    done = folder.run(CHECK, *wrong, text=True)
    assert done.returncode == 3 and "usage: quilar-check" in done.stderr, (
        "command line %r: exit %d" % (wrong, done.returncode))


def test_a_fifo_as_parameter_file_is_refused_at_once(folder):
    # Like a folder, by the checker and by the program; neither waits for a
    # writer.
    os.mkfifo(folder.file("Quifile.dat"))
    done = folder.run(CHECK, text=True, timeout=120)
    assert done.returncode == 2, "checker exit %d" % done.returncode
    program_run = folder.run("quilar", timeout=30)
    assert program_run.returncode == 2 and b"CAN NOT OPEN INPUT FILE" in program_run.stdout, (
        "program exit %d" % program_run.returncode)
