"""Hostile parameter files: huge, one endless line, NUL bytes, no line ends,
carriage returns only.

Whatever "Quifile.dat" holds, the run must end in bounded time with bounded
memory and with a result that follows from the rules of the file: the same run
as without the junk where the junk cannot match a key (with a bounded number of
warnings about it on standard error), an error stop where no layer count can be
found. The files are made at test time in a fresh folder.

In a sanitizer build (every memory access checked) only a hang is caught: the
time bound is wider and the memory bound is not applied. In test_study the
accuracy study takes the file instead, in bounds of its own: it must report
what it reports for the file without the junk (or the same stop), keeping no
more of the file than the lookups read of it, however many runs it makes.
"""
import re

import pytest

from harness.folders import Folder
from harness.parameter_files import short_run
from harness.programs import program, sanitized
from harness.watched_runs import watched_run

MIB = 1024 * 1024
SIZE = 100 * MIB
SECONDS = 5.0
SANITIZED_SECONDS = 60.0
PEAK_KIB = 32 * 1024
# The study: a dozen runs in threads of one process, two at a time. It keeps
# what the lookups read of the file: a record that no lookup reads stays a line
# end, so a file of 45 million short records takes 45 MB, and a run whose file
# is changed reads a copy of its own while it runs.
STUDY_ARGS = ["--jobs", "2"]
STUDY_SECONDS = 20.0
STUDY_PEAK_KIB = {"short_records": 384 * 1024}
STUDY_PEAK_KIB_OTHERWISE = 64 * 1024

STOP = (b"INC OUT OF RANGE - 1 TO 10000 LAYERS ALLOWED\r\n"
        b"Stop - Program terminated.\r\n\r\n")

# Records that begin the way keys begin but never match one: a key is found in
# any record whose first characters are the key, so each of these differs
# from every key within the key's length. (The one-letter keys T, B, V and R
# match every record that begins with their letter, so none begins so.)
NEAR_MISSES = [
    b"FILx the result file is named further down", b"INx", b"AGx 12", b"SWx 1",
    b"CLx 0.05", b"Dx", b"Fx 0.3", b"FRAOPx", b"KD 5.0", b"Ux 1.0E-7", b"Lx", b"IMAx",
    b"Kx", b"CMIx", b"FTx", b"PRDELx", b"FINTIx",
    b"* a comment line that no key can match, of a more ordinary length than the others",
    b"", b"  leading blanks never match: INC      99",
]
# The shortest records that still begin like keys: each is read up to its
# line feed by every lookup whose key has the same first letter.
SHORT = [b"S", b"F", b"I", b"C", b"K", b"D", b"P", b"L", b"U", b"A", b"SW", b"FI"]


def write_repeated(folder, records, size, end=b"\n", before=b"", after=b""):
    """Writes "Quifile.dat": `before`, then the records, each followed by `end`,
    repeated to at least `size` bytes, then `after`. The file is written in
    pieces, so that the test itself stays small."""
    block = b"".join(r + end for r in records)
    block *= max(1, MIB // len(block))
    with open(folder.file("Quifile.dat"), "wb") as f:
        f.write(before)
        for _ in range(size // len(block) + 1):
            f.write(block)
        f.write(after)


def expect(condition, what, outcome):
    assert condition, "%s: %r" % (what, outcome)


def reference(quilar):
    """The run of the plain parameter file: its output and its result file."""
    with Folder() as folder:
        folder.write("Quifile.dat", short_run())
        outcome = watched_run([quilar], folder.path)
        expect(outcome.status == 0, "the plain run ends normally", outcome)
        return outcome.stdout, folder.read("result.out")


def same_run_as_plain(quilar, outcome, folder):
    stdout, result = reference(quilar)
    expect(outcome.status == 0 and outcome.report == b"", "a normal end", outcome)
    # The junk is warned about, in a bounded number of lines.
    expect(len(outcome.warnings) <= 1001, "at most a thousand warnings and a count", outcome)
    expect(outcome.stdout == stdout, "the console output of the plain run", outcome)
    expect(folder.entries() == ["Quifile.dat", "result.out"], "only the result file", outcome)
    expect(folder.read("result.out") == result, "the result file of the plain run", outcome)


def without_wall_times(report):
    """The report with the wall time of each run blanked: all else is exact."""
    return re.sub(rb" +(< )?[0-9.]+ s  ", b" ? s  ", report)


def same_study_as_plain(accuracy, outcome):
    with Folder() as plain:
        plain.write("Quifile.dat", short_run())
        expected = watched_run([accuracy, *STUDY_ARGS], plain.path)
    expect(outcome.status == expected.status and outcome.stderr == expected.stderr,
           "the exit status %d of the study of the plain file" % expected.status, outcome)
    expect(without_wall_times(outcome.stdout) == without_wall_times(expected.stdout),
           "the report of the plain file", outcome)


def error_stop(outcome, folder):
    # The console's stop, and one line on standard error that names INC.
    expect(outcome.status == 2 and outcome.report.count(b"\n") == 1 and b"INC is 0" in
           outcome.report, "the error stop", outcome)
    expect(outcome.stdout.endswith(STOP), "no layer count found", outcome)
    expect(folder.entries() == ["Quifile.dat"], "no file written", outcome)


def large_file(quilar, folder):
    """100 MB of records that almost match keys, then the parameters."""
    write_repeated(folder, NEAR_MISSES, SIZE, after=short_run())
    return lambda outcome: same_run_as_plain(quilar, outcome, folder)


def short_records(quilar, folder):
    """100 MB of one- and two-character records, then the parameters."""
    write_repeated(folder, SHORT, SIZE, after=short_run())
    return lambda outcome: same_run_as_plain(quilar, outcome, folder)


def single_long_line(quilar, folder):
    """The record of FILE goes on for 100 MB behind its value."""
    plain = short_run()
    first_end = plain.index(b"\r\n")
    write_repeated(folder, [b"x" * 1024], SIZE, end=b"", before=plain[:first_end] + b"  ",
                   after=plain[first_end:])
    return lambda outcome: same_run_as_plain(quilar, outcome, folder)


def nul_bytes(quilar, folder):
    """100 MB of code 0: one record that matches no key."""
    write_repeated(folder, [b"\0" * 1024], SIZE, end=b"")
    return lambda outcome: error_stop(outcome, folder)


def no_line_ends(quilar, folder):
    """The parameters without line ends, again and again up to 100 MB: one record,
    which only FILE matches; its text runs on into the next parameter."""
    records = short_run().split(b"\r\n")
    write_repeated(folder, records, SIZE, end=b"")

    def check(outcome):
        error_stop(outcome, folder)
        expect(b"THE NAME OF THE OUTPUT FILE IS: result.outIN\r\n" in outcome.stdout,
               "FILE read from the one record", outcome)
    return check


def only_carriage_returns(quilar, folder):
    """100 MB of carriage returns: one record whose data is empty."""
    write_repeated(folder, [b"\r" * 1024], SIZE, end=b"")
    return lambda outcome: error_stop(outcome, folder)


CASES = {f.__name__: f for f in (large_file, short_records, single_long_line, nul_bytes,
                                  no_line_ends, only_carriage_returns)}


def study_stop(outcome):
    # The run as given stops, in the program's words: nothing else is run.
    expect(outcome.status == 2 and b"\nThe run as given (0 layers) stops: INC OUT OF RANGE"
           in outcome.stdout,
           "the stop of the run as given", outcome)


# What the study of each case reports: that of the plain file where the run is
# the plain run, the stop of the run as given where it stops.
STUDIES = {"large_file": same_study_as_plain, "short_records": same_study_as_plain,
           "single_long_line": same_study_as_plain, "no_line_ends": lambda _, o: study_stop(o)}


@pytest.mark.parametrize("case", sorted(CASES))
def test_run(case, folder):
    """quilar on the hostile file."""
    quilar = program("quilar")
    check = CASES[case](quilar, folder)
    outcome = watched_run([quilar], folder.path, timeout=300, small_start=True)
    within_bounds(case, outcome, check, SECONDS, PEAK_KIB)


@pytest.mark.parametrize("case", sorted(STUDIES))
def test_study(case, folder):
    """quilar-accuracy on the hostile file."""
    CASES[case](program("quilar"), folder)
    accuracy = program("quilar-accuracy")
    outcome = watched_run([accuracy, *STUDY_ARGS], folder.path, timeout=300,
                          small_start=True)
    within_bounds(case, outcome, lambda o: STUDIES[case](accuracy, o), STUDY_SECONDS,
                  STUDY_PEAK_KIB.get(case, STUDY_PEAK_KIB_OTHERWISE))


def within_bounds(case, outcome, check, seconds, peak_kib):
    print("%s: %.2f s, peak %.1f MiB (the program alone %.1f MiB), exit status %d" % (
        case, outcome.seconds, outcome.peak_kib / 1024, outcome.own_peak_kib / 1024,
        outcome.status))
    check(outcome)
    limit = SANITIZED_SECONDS if sanitized() else seconds
    expect(outcome.seconds < limit, "ends within %g s" % limit, outcome)
    if not sanitized():
        expect(outcome.peak_kib < peak_kib, "peak memory below %d MiB" % (peak_kib // 1024),
               outcome)
