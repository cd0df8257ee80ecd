"""The run's warnings, end to end: an edit of the shipped example, the warnings
quilar must print for it, and what --strict makes of them.

Every case writes the example with its edit into a temporary folder and runs
quilar there, then quilar --strict, then quilar-check:

- standard error holds exactly the warnings the case names (each line
  "quilar: warning: ", each named warning once, no other), besides the
  program's own report of an end that is not normal;
- a sound file (the example, the benchmark workloads, the recorded runs
  without a flaw) gets no warning at all;
- with --strict a warning about the parameter file is an error stop: exit
  status 2, nothing on standard output, no file written, the same warnings and
  one line that says why; reports of pools below zero end the run with exit
  status 1 and leave an existing result file as it was;
- quilar-check lists the same warnings, word for word, in its Warnings, and
  with --warnings prints exactly the lines quilar prints.
"""
import os
import re

import pytest

from harness.folders import Folder
from harness.parameter_files import edited, joined, lines_of
from harness.programs import SOURCE, program

QUILAR, CHECK = program("quilar"), program("quilar-check")
WARNING = "quilar: warning: "


# Each case: a name, the file's lines, and the warnings quilar must print, as
# (line of the file or None, a text the warning holds). "pools" marks a run
# whose only warning comes at its end.
POOLS_ONLY = ["SWB      1", "IMAX     1.0E20", "CLI      1.0E30", "FINTIM   0.1"]
CASES = [
    ("mistyped key", edited(records={"IMAX": "IMX      3.0E-7"}),
     [(21, '"IMX" is read by no key: did you mean IMAX? (IMAX finds no record and keeps its '
           'start value 0)')]),
    ("key in the wrong case", edited(records={"Kd": "KD       5.0"}),
     [(17, '"KD" is not the key Kd (keys are compared character by character, case included)')]),
    ("a record no key reads", edited(append=["ROOTS    12"]),
     [(28, '"ROOTS" is read by no key')]),
    ("a record with a leading blank", edited(records={"FRAOPT": " FRAOPT  0.5"}),
     [(15, "the record begins with a blank, so no key matches it")]),
    ("a second record of a key", edited(after={"INC": "INC      20"}),
     [(3, "this INC record is never read: INC takes line 2")]),
    ("a B record the switches leave unread", edited(after={"BD": "B        2.5"}),
     [(11, "this B record is never read: B is looked up only when SWE is 2 (SWE 0: derived")]),
    ("B takes the BD record", edited(records={"SWE": "SWE      2"}),
     [(10, "B takes the BD record: the first record that begins with B wins, so B reads 1.3")]),
    ("a value one column early", edited(records={"IMAX": "IMAX    3.0E-7"}),
     [(21, 'column 9 holds "3", never read (columns 1 to 9 are skipped): the value starts in '
           'column 9 instead of 10 and loses its first characters; IMAX reads 0')]),
    ("characters in the skipped columns", edited(records={"SWC": "SWC  =   7"}),
     [(6, 'column 6 holds "=", never read (columns 1 to 9 are skipped); SWC reads 7')]),
    ("a value that runs on past its field", edited(records={"KM": "KM       0.0150009"}),
     [(22, 'the value runs on past column 16: "09" from column 17 is ignored, KM reads 0.015')]),
    ("characters beyond the field", edited(records={"LI": "LI       1.0     cm of root"}),
     [(20, 'characters beyond column 16 are ignored: "cm of root"')]),
    ("an empty value field", edited(records={"FRAOPT": "FRAOPT"}),
     [(15, "columns 10-16 hold no value: FRAOPT reads 0")]),
    ("implied decimals", edited(records={"CLI": "CLI      500"}),
     [(12, 'the real "500" has no decimal point, so its last four digits are decimals: CLI '
           'reads 0.05 (write "500." for 500)')]),
    ("implied decimals make V smaller than the root", edited(records={"V": "V        10"}),
     [(14, 'the real "10" has no decimal point, so its last four digits are decimals: V reads '
           '0.001'),
      (14, "V 0.001 is not above the root's own volume R x R x LI x pi, about 0.00125664: no "
           "soil is left around the root"),
      (None, "20 reports of pools below zero from TIMED 0: the results are not physical")]),
    ("a negative root radius", edited(records={"R": "R        -0.02"}),
     [(19, "R -0.02 is not above 0: the root has no radius"),
      (None, "864 reports of pools below zero from TIMED 0.00116: the results are not "
             "physical")]),
    ("no root radius at all", edited(drop=["R"]),
     [(None, "R 0 is not above 0 (no record gives R, so its start value holds): the root has "
             "no radius")]),
    ("a root of no length", edited(records={"LI": "LI       0.0"}),
     [(20, "LI 0 is not above 0: the root has no length")]),
    ("a negative uptake rate", edited(records={"IMAX": "IMAX     -3.0E-7"}),
     [(21, "IMAX -3e-07 is below 0: the root would give off nutrient where it takes it up"),
      (None, "reports of pools below zero")]),
    ("a negative half-saturation", edited(records={"KM": "KM       -0.015"}),
     [(22, "KM -0.015 is below 0")]),
    ("a liquid fraction above 1", edited(records={"T": "T        1.3"}),
     [(11, "T 1.3 is above 1: the liquid takes more than the whole of a layer's volume"),
      (None, "reports of pools below zero from TIMED 0")]),
    ("a negative bulk density, B derived", edited(records={"BD": "BD       -1.3"}),
     [(10, "BD -1.3 is below 0, and SWE 0 derives B from it"),
      (None, "reports of pools below zero from TIMED 0")]),
    ("a negative bulk density, B none", edited(records={"BD": "BD       -1.3", "SWE": "SWE      1"}),
     []),
    ("a negative DL, DE derived", edited(records={"DL": "DL       -2.E-5"}),
     [(16, "DL -0.00002 is below 0, and SWF 1 derives DE from it: diffusion would carry the "
           "nutrient up its gradient")]),
    ("a negative DL, DE read", edited(records={"DL": "DL       -2.E-5", "SWF": "SWF      0"},
                                      after={"CLI": "DE       1.0E-6"}),
     []),
    ("CMIN above CLI", edited(records={"CMIN": "CMIN     0.1"}),
     [(23, "CMIN 0.1 is above CLI 0.05: the root takes up nothing while the concentration "
           "next to it stays at or below CMIN")]),
    ("no largest step", edited(records={"DELTA": "DELTA    0.0"}),
     [(24, "DELTA 0 is not above 0: the clock cannot advance")]),
    ("no largest step in a run of its start only",
     edited(records={"DELTA": "DELTA    0.0", "FINTIM": "FINTIM   0.0"}), []),
    ("a negative FTD", edited(records={"FTD": "FTD      -0.1"}),
     [(25, "FTD -0.1 is not above 0: no time step keeps the change of a pool within FTD of it")]),
    ("a negative FTD in a run of its start only",
     edited(records={"FTD": "FTD      -0.1", "FINTIM": "FINTIM   0.0"}),
     [(25, "FTD -0.1 is below 0: no time step keeps the change of a pool within FTD of it")]),
    ("release pools drained", edited(
        records={"SWB": POOLS_ONLY[0], "IMAX": POOLS_ONLY[1], "CLI": POOLS_ONLY[2],
         "FINTIM": POOLS_ONLY[3]}),
     [(None, "870 reports of pools below zero from TIMED 0.00116: the results are not "
             "physical")]),
]


def sound_files():
    """Every parameter file of the examples and the benchmarks' workloads, and
    the recorded runs of ordinary files (the others are written with traps)."""
    for top in ("examples", "bench"):
        for where, _, names in sorted(os.walk(os.path.join(SOURCE, top))):
            for name in sorted(n for n in names if n.endswith(".dat")):
                path = os.path.join(where, name)
                yield os.path.relpath(path, SOURCE), lines_of(path)
    for case in ("m0001", "m0002"):
        yield "recorded run " + case, lines_of(
            os.path.join(SOURCE, "tests", "data", "conformance", case, "Quifile.dat"))


def run(command, lines, *args, keep=None):
    """Runs in a fresh folder with the lines as Quifile.dat: (process, files
    written, folder's files before)."""
    with Folder(prefix="quilar-warnings-") as work:
        work.write("Quifile.dat", joined(lines))
        for name, data in (keep or {}).items():
            work.write(name, data)
        before = set(work.entries())
        proc = work.run(command, *args)
        return proc, work.made(before=()), before


def warning_lines(stderr):
    return [line[len(WARNING):] for line in stderr.decode("latin-1").splitlines()
            if line.startswith(WARNING)]


@pytest.mark.parametrize("lines, wanted", [pytest.param(lines, wanted, id=name)
                                           for name, lines, wanted in CASES] +
                         [pytest.param(lines, [], id=name) for name, lines in sound_files()])
def test_warnings_and_what_strict_makes_of_them(lines, wanted):
    proc, files, _ = run(QUILAR, lines)
    got = warning_lines(proc.stderr)
    # Every warning named, once, and no other.
    for line, text in wanted:
        prefix = "Quifile.dat line %d: " % line if line else ""
        matches = [w for w in got if w.startswith(prefix) and text in w]
        assert len(matches) == 1, "%r found %d times in %r" % (text, len(matches), got)
    for w in got:
        assert any(w.startswith("Quifile.dat line %d: " % line if line else "") and text in w
                   for line, text in wanted), "unexpected warning %r" % w
    before_run = [w for w in got if "pools below zero" not in w]

    # quilar-check says the same, word for word.
    check, _, _ = run(CHECK, lines)
    report = check.stdout.decode("latin-1")
    section = report[report.find("\nWarnings\n"):report.find("\nWhat the run derives")]
    for w in got:
        m = re.match(r"Quifile\.dat line (\d+): (.*)$", w)
        shown = "  line %s: %s" % m.groups() if m else "  " + w
        assert shown + "\n" in section, "quilar-check lacks %r" % shown

    # quilar-check --warnings prints what quilar prints, line for line.
    listed, _, _ = run(CHECK, lines, "--warnings")
    assert listed.stdout.decode("latin-1").splitlines() == [WARNING + w for w in got]

    # --strict.
    result_name = [n for n in files if n != "Quifile.dat"]
    kept = {n: b"an earlier result\r\n" for n in result_name} or None
    strict, strict_files, before = run(QUILAR, lines, "--strict", keep=kept)
    reported = [line for line in strict.stderr.decode("latin-1").splitlines()
                if not line.startswith(WARNING)]
    if before_run:
        assert strict.returncode == 2
        assert strict.stdout == b"", "the strict run printed its console"
        assert warning_lines(strict.stderr) == before_run
        assert reported == ["quilar: Quifile.dat: %d warning%s, and a strict run does not start "
                            "with any" % (len(before_run), "" if len(before_run) == 1 else "s")]
    elif len(got) > len(before_run):
        assert strict.returncode == 1, "strict exit after pools below zero"
        assert strict.stdout == proc.stdout, "the strict run's console differs"
        assert reported == ["quilar: pools went below zero, and a strict run writes no result "
                            "file"]
    else:
        assert (strict.returncode, strict.stdout, strict.stderr) == (
            proc.returncode, proc.stdout, proc.stderr), "--strict changed a run without warnings"
    if strict.returncode != 0:
        assert set(strict_files) == before and all(
            strict_files[n] == b"an earlier result\r\n" for n in result_name), (
            "the strict run wrote %s" % sorted(set(strict_files) - {"Quifile.dat"}))
