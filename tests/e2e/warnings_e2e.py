#!/usr/bin/env python3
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

Usage: warnings_e2e.py QUILAR QUILAR_CHECK SOURCE_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

QUILAR, CHECK = (os.path.abspath(p) for p in sys.argv[1:3])
SOURCE = os.path.abspath(sys.argv[3])
EXAMPLE = os.path.join(SOURCE, "examples", "potassium", "Quifile.dat")
WARNING = "quilar: warning: "
FAILURES = []


def expect(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def example_lines():
    with open(EXAMPLE) as f:
        return f.read().splitlines()


def edited(changes=None, drop=(), after=None, append=()):
    """The example with records replaced (by key), dropped, records inserted
    after a key's record, and records appended."""
    changes = dict(changes or {})
    after = dict(after or {})
    out = []
    for line in example_lines():
        key = line.split()[0]
        if key in drop:
            continue
        out.append(changes.pop(key) if key in changes else line)
        if key in after:
            out.append(after.pop(key))
    assert not changes and not after, "the example has no record of %s" % (changes or after)
    return out + list(append)


# Each case: a name, the file's lines, and the warnings quilar must print, as
# (line of the file or None, a text the warning holds). "pools" marks a run
# whose only warning comes at its end.
POOLS_ONLY = ["SWB      1", "IMAX     1.0E20", "CLI      1.0E30", "FINTIM   0.1"]
CASES = [
    ("mistyped key", edited({"IMAX": "IMX      3.0E-7"}),
     [(21, '"IMX" is read by no key: did you mean IMAX? (IMAX finds no record and keeps its '
           'start value 0)')]),
    ("key in the wrong case", edited({"Kd": "KD       5.0"}),
     [(17, '"KD" is not the key Kd (keys are compared character by character, case included)')]),
    ("a record no key reads", edited(append=["ROOTS    12"]),
     [(28, '"ROOTS" is read by no key')]),
    ("a record with a leading blank", edited({"FRAOPT": " FRAOPT  0.5"}),
     [(15, "the record begins with a blank, so no key matches it")]),
    ("a second record of a key", edited(after={"INC": "INC      20"}),
     [(3, "this INC record is never read: INC takes line 2")]),
    ("a B record the switches leave unread", edited(after={"BD": "B        2.5"}),
     [(11, "this B record is never read: B is looked up only when SWE is 2 (SWE 0: derived")]),
    ("B takes the BD record", edited({"SWE": "SWE      2"}),
     [(10, "B takes the BD record: the first record that begins with B wins, so B reads 1.3")]),
    ("a value one column early", edited({"IMAX": "IMAX    3.0E-7"}),
     [(21, 'column 9 holds "3", never read (columns 1 to 9 are skipped): the value starts in '
           'column 9 instead of 10 and loses its first characters; IMAX reads 0')]),
    ("characters in the skipped columns", edited({"SWC": "SWC  =   7"}),
     [(6, 'column 6 holds "=", never read (columns 1 to 9 are skipped); SWC reads 7')]),
    ("a value that runs on past its field", edited({"KM": "KM       0.0150009"}),
     [(22, 'the value runs on past column 16: "09" from column 17 is ignored, KM reads 0.015')]),
    ("characters beyond the field", edited({"LI": "LI       1.0     cm of root"}),
     [(20, 'characters beyond column 16 are ignored: "cm of root"')]),
    ("an empty value field", edited({"FRAOPT": "FRAOPT"}),
     [(15, "columns 10-16 hold no value: FRAOPT reads 0")]),
    ("implied decimals", edited({"CLI": "CLI      500"}),
     [(12, 'the real "500" has no decimal point, so its last four digits are decimals: CLI '
           'reads 0.05 (write "500." for 500)')]),
    ("implied decimals make V smaller than the root", edited({"V": "V        10"}),
     [(14, 'the real "10" has no decimal point, so its last four digits are decimals: V reads '
           '0.001'),
      (14, "V 0.001 is not above the root's own volume R x R x LI x pi, about 0.00125664: no "
           "soil is left around the root"),
      (None, "20 reports of pools below zero from TIMED 0: the results are not physical")]),
    ("a negative root radius", edited({"R": "R        -0.02"}),
     [(19, "R -0.02 is not above 0: the root has no radius"),
      (None, "864 reports of pools below zero from TIMED 0.00116: the results are not "
             "physical")]),
    ("no root radius at all", edited(drop=["R"]),
     [(None, "R 0 is not above 0 (no record gives R, so its start value holds): the root has "
             "no radius")]),
    ("a root of no length", edited({"LI": "LI       0.0"}),
     [(20, "LI 0 is not above 0: the root has no length")]),
    ("a negative uptake rate", edited({"IMAX": "IMAX     -3.0E-7"}),
     [(21, "IMAX -3e-07 is below 0: the root would give off nutrient where it takes it up"),
      (None, "reports of pools below zero")]),
    ("a negative half-saturation", edited({"KM": "KM       -0.015"}),
     [(22, "KM -0.015 is below 0")]),
    ("a liquid fraction above 1", edited({"T": "T        1.3"}),
     [(11, "T 1.3 is above 1: the liquid takes more than the whole of a layer's volume"),
      (None, "reports of pools below zero from TIMED 0")]),
    ("a negative bulk density, B derived", edited({"BD": "BD       -1.3"}),
     [(10, "BD -1.3 is below 0, and SWE 0 derives B from it"),
      (None, "reports of pools below zero from TIMED 0")]),
    ("a negative bulk density, B none", edited({"BD": "BD       -1.3", "SWE": "SWE      1"}),
     []),
    ("a negative DL, DE derived", edited({"DL": "DL       -2.E-5"}),
     [(16, "DL -0.00002 is below 0, and SWF 1 derives DE from it: diffusion would carry the "
           "nutrient up its gradient")]),
    ("a negative DL, DE read", edited({"DL": "DL       -2.E-5", "SWF": "SWF      0"},
                                      after={"CLI": "DE       1.0E-6"}),
     []),
    ("CMIN above CLI", edited({"CMIN": "CMIN     0.1"}),
     [(23, "CMIN 0.1 is above CLI 0.05: the root takes up nothing while the concentration "
           "next to it stays at or below CMIN")]),
    ("no largest step", edited({"DELTA": "DELTA    0.0"}),
     [(24, "DELTA 0 is not above 0: the clock cannot advance")]),
    ("no largest step in a run of its start only",
     edited({"DELTA": "DELTA    0.0", "FINTIM": "FINTIM   0.0"}), []),
    ("a negative FTD", edited({"FTD": "FTD      -0.1"}),
     [(25, "FTD -0.1 is not above 0: no time step keeps the change of a pool within FTD of it")]),
    ("a negative FTD in a run of its start only",
     edited({"FTD": "FTD      -0.1", "FINTIM": "FINTIM   0.0"}),
     [(25, "FTD -0.1 is below 0: no time step keeps the change of a pool within FTD of it")]),
    ("release pools drained", edited(
        {"SWB": POOLS_ONLY[0], "IMAX": POOLS_ONLY[1], "CLI": POOLS_ONLY[2],
         "FINTIM": POOLS_ONLY[3]}),
     [(None, "870 reports of pools below zero from TIMED 0.00116: the results are not "
             "physical")]),
]


def sound_files():
    # Every parameter file of the examples and the benchmarks' workloads.
    for top in ("examples", "bench"):
        for folder, _, names in sorted(os.walk(os.path.join(SOURCE, top))):
            for name in sorted(n for n in names if n.endswith(".dat")):
                with open(os.path.join(folder, name)) as f:
                    yield os.path.relpath(os.path.join(folder, name), SOURCE), f.read().splitlines()
    # The recorded runs of ordinary files; the others are written with traps.
    for case in ("m0001", "m0002"):
        with open(os.path.join(SOURCE, "tests", "data", "conformance", case, "Quifile.dat")) as f:
            yield "recorded run " + case, f.read().splitlines()


def run(program, lines, *args, keep=None):
    """Runs in a fresh folder with the lines as Quifile.dat: (process, files
    written, folder's files before)."""
    work = tempfile.mkdtemp(prefix="quilar-warnings-")
    try:
        with open(os.path.join(work, "Quifile.dat"), "w", newline="\n") as f:
            f.write("\n".join(lines) + "\n")
        if keep:
            for name, data in keep.items():
                with open(os.path.join(work, name), "wb") as f:
                    f.write(data)
        before = set(os.listdir(work))
        proc = subprocess.run([program] + list(args), cwd=work, capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=300)
        files = {}
        for name in os.listdir(work):
            with open(os.path.join(work, name), "rb") as f:
                files[name] = f.read()
        return proc, files, before
    finally:
        shutil.rmtree(work)


def warning_lines(stderr):
    return [line[len(WARNING):] for line in stderr.decode("latin-1").splitlines()
            if line.startswith(WARNING)]


def check_case(name, lines, wanted):
    proc, files, _ = run(QUILAR, lines)
    got = warning_lines(proc.stderr)
    # Every warning named, once, and no other.
    for line, text in wanted:
        prefix = "Quifile.dat line %d: " % line if line else ""
        matches = [w for w in got if w.startswith(prefix) and text in w]
        expect(len(matches) == 1, "%s: %r found %d times in %r" % (name, text, len(matches), got))
    for w in got:
        expect(any(w.startswith("Quifile.dat line %d: " % line if line else "") and text in w
                   for line, text in wanted), "%s: unexpected warning %r" % (name, w))
    before_run = [w for w in got if "pools below zero" not in w]

    # quilar-check says the same, word for word.
    check, _, _ = run(CHECK, lines)
    report = check.stdout.decode("latin-1")
    section = report[report.find("\nWarnings\n"):report.find("\nWhat the run derives")]
    for w in got:
        m = re.match(r"Quifile\.dat line (\d+): (.*)$", w)
        shown = "  line %s: %s" % m.groups() if m else "  " + w
        expect(shown + "\n" in section, "%s: quilar-check lacks %r" % (name, shown))

    # quilar-check --warnings prints what quilar prints, line for line.
    listed, _, _ = run(CHECK, lines, "--warnings")
    expect(listed.stdout.decode("latin-1").splitlines() == [WARNING + w for w in got],
           "%s: quilar-check --warnings says %r" % (name, listed.stdout))

    # --strict.
    result_name = [n for n in files if n != "Quifile.dat"]
    kept = {n: b"an earlier result\r\n" for n in result_name} or None
    strict, strict_files, before = run(QUILAR, lines, "--strict", keep=kept)
    reported = [line for line in strict.stderr.decode("latin-1").splitlines()
                if not line.startswith(WARNING)]
    if before_run:
        expect(strict.returncode == 2, "%s: strict exit %d" % (name, strict.returncode))
        expect(strict.stdout == b"", "%s: strict run printed its console" % name)
        expect(warning_lines(strict.stderr) == before_run,
               "%s: strict warnings %r" % (name, warning_lines(strict.stderr)))
        expect(reported == ["quilar: Quifile.dat: %d warning%s, and a strict run does not start "
                            "with any" % (len(before_run), "" if len(before_run) == 1 else "s")],
               "%s: strict stop says %r" % (name, reported))
    elif len(got) > len(before_run):
        expect(strict.returncode == 1, "%s: strict exit %d after pools below zero" %
               (name, strict.returncode))
        expect(strict.stdout == proc.stdout, "%s: the strict run's console differs" % name)
        expect(reported == ["quilar: pools went below zero, and a strict run writes no result "
                            "file"], "%s: strict failure says %r" % (name, reported))
    else:
        expect((strict.returncode, strict.stdout, strict.stderr) ==
               (proc.returncode, proc.stdout, proc.stderr),
               "%s: --strict changed a run without warnings" % name)
    if strict.returncode != 0:
        expect(set(strict_files) == before and all(
            strict_files[n] == b"an earlier result\r\n" for n in result_name),
            "%s: the strict run wrote %s" % (name, sorted(set(strict_files) - {"Quifile.dat"})))


def main():
    for name, lines, wanted in CASES:
        check_case(name, lines, wanted)
    for name, lines in sound_files():
        check_case(name, lines, [])
    print("%d cases, %d sound files: %d failures" % (len(CASES), len(list(sound_files())),
                                                      len(FAILURES)))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
