#!/usr/bin/env python3
"""quilar-accuracy on real parameter files, against runs of quilar itself.

- A diffusion-only case whose grids 10, 20, 40 and 80 show first order: the
  observed orders lie within 0.8-1.2, the first-order extrapolation of the
  coarse pair within 1 % of that of the fine pair, the report's figures are
  those of its CSV, and the layer count it gives for 1 % is within 1 % when
  quilar runs it.
- The tolerance and the exit status: 0 within it, 4 not within it.
- A grid that stops (more layers than the program takes) is reported as such.
- The run as given that stops or fails gives the program's words and status.
- The shipped example: the error it estimates for 10 layers is the one a run
  of 2560 layers shows.
- Nothing is written unless --csv asks; a wrong command line is refused.

Usage: accuracy_e2e.py QUILAR QUILAR_ACCURACY EXAMPLE_QUIFILE
"""
import csv
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile

QUILAR, ACCURACY, EXAMPLE = (os.path.abspath(p) for p in sys.argv[1:4])
FAILURES = []
FOLDERS = []

# Diffusion only (no sorption, no mass flow), a root thick against its layers
# (THILAY / R = 0.2 at 10 layers), 1.2 hours: first order from 10 layers on.
DIFFUSION = {
    "FILE": "diffusion.r", "INC": "10", "AGE": "0", "SWA": "0", "SWB": "0", "SWC": "1",
    "SWD": "0", "SWE": "1", "SWF": "1", "BD": "1.3", "T": "0.3", "CLI": "0.05", "FL": "0.3",
    "V": "0.2827", "FRAOPT": "0.0", "DL": "1.98E-5", "Kd": "0.0", "UP": "0.0", "R": "0.1",
    "LI": "1.0", "IMAX": "3.0E-6", "KM": "0.005", "CMIN": "0.0", "DELTA": "100.0",
    "FTD": "0.1", "PRDELH": "0.1", "FINTIM": "0.05",
}


def expect(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


def quifile(values):
    return "".join("%-9s%s\n" % (key, value) for key, value in values.items())


def example(changes):
    values = {}
    with open(EXAMPLE) as f:
        for line in f:
            key, value = line.split(None, 1)
            values[key] = value.strip()
    values.update(changes)
    return values


def folder():
    work = tempfile.mkdtemp(prefix="quilar-accuracy-")
    FOLDERS.append(work)
    return work


def accuracy(text, *args):
    """quilar-accuracy on Quifile.dat holding `text` (None: no file), in a folder of its own."""
    work = folder()
    if text is not None:
        with open(os.path.join(work, "Quifile.dat"), "w", newline="\n") as f:
            f.write(text)
    before = set(os.listdir(work))
    run = subprocess.run([ACCURACY, *args], cwd=work, capture_output=True, text=True,
                         stdin=subprocess.DEVNULL, timeout=600)
    written = set(os.listdir(work)) - before
    return run, work, written


def uptake(values):
    """TOTRT at the end of a run of quilar: the last print time's console line."""
    work = folder()
    with open(os.path.join(work, "Quifile.dat"), "w", newline="\n") as f:
        f.write(quifile(values))
    run = subprocess.run([QUILAR], cwd=work, capture_output=True, stdin=subprocess.DEVNULL,
                         timeout=600)
    expect(run.returncode == 0, "quilar on %s: exit %d" % (values["INC"], run.returncode))
    name = os.path.join(work, values["FILE"])
    with open(name) as f:
        for line in f:
            if line.startswith("TOTRT "):
                return float(line[12:].split()[-1])
    return None


def final_uptake(rows):
    """The CSV's TOTRT at the last time, by INC, for the grids."""
    last = {}
    for r in rows:
        if r["role"] == "grid" and r["time_s"]:
            last[int(r["INC"])] = float(r["TOTRT"])
    return last


def check_first_order():
    run, work, written = accuracy(quifile(DIFFUSION), "--grids", "4", "--tolerance", "10%",
                                  "--csv", "grids.csv")
    report = run.stdout
    expect(run.returncode == 0, "first order: exit %d at 10 %%\n%s%s" %
           (run.returncode, report, run.stderr))
    expect(written == {"grids.csv"}, "first order: wrote %s" % sorted(written))
    orders = [float(x) for x in re.findall(r"observed order (-?[\d.]+) from", report)]
    expect(len(orders) == 2 and all(0.8 <= p <= 1.2 for p in orders),
           "first order: orders %s" % orders)
    with open(os.path.join(work, "grids.csv")) as f:
        rows = list(csv.DictReader(f))
    u = final_uptake(rows)
    expect(sorted(u) == [10, 20, 40, 80], "first order: CSV grids %s" % sorted(u))
    coarse = 2 * u[20] - u[10]
    fine = 2 * u[80] - u[40]
    expect(abs(coarse - fine) <= 0.01 * abs(fine),
           "first order: extrapolations %g (10, 20) and %g (40, 80)" % (coarse, fine))
    # The report's extrapolation and error are those of the CSV's values.
    m = re.search(r"\(Richardson, 40 and 80 layers\): (\S+) umol at first order", report)
    expect(m and abs(float(m.group(1)) - fine) <= 1e-6 * fine, "first order: extrapolated %s"
           % (m and m.group(1)))
    m = re.search(r"estimated error of the run as given \(10 layers\): \+([\d.]+) %", report)
    o = re.search(r"(\S+) umol at the observed order", report)
    if m and o:
        errors = [100 * (u[10] - x) / x for x in (fine, float(o.group(1)))]
        expect(min(abs(float(m.group(1)) - e) for e in errors) < 0.06,
               "first order: error %s, the CSV gives %s" % (m.group(1), errors))
    else:
        expect(False, "first order: no error or observed extrapolation\n" + report)
    expect("FTD    0.1 -> .05: TOTRT changes by" in report, "first order: no FTD check")
    expect(any(r["role"] == "FTD/2" and r["FTD"] == "0.050000000000000003" for r in rows),
           "first order: the CSV lacks the FTD/2 run")
    expect("within 10 %: exit status 0" in report, "first order: last line")
    # One run at a time in the caller's thread gives the same figures.
    summary, _, _ = accuracy(quifile(DIFFUSION), "--grids", "4", "--tolerance", "10%",
                             "--jobs", "1", "--summary")
    expect(summary.returncode == 0 and
           summary.stdout == report.splitlines()[-1].split(": exit status")[0] + "\n",
           "first order: --summary --jobs 1 gives %r" % summary.stdout)

    # At 1 % the grid as given is not within, and the layer count the report
    # gives for 1 % is, when quilar runs it.
    run, _, written = accuracy(quifile(DIFFUSION), "--grids", "4", "--tolerance", "1%")
    expect(run.returncode == 4, "tolerance: exit %d at 1 %%" % run.returncode)
    expect(not written, "tolerance: wrote %s without --csv" % sorted(written))
    m = re.search(r"^  (\d+) layers by the estimate", run.stdout, re.M)
    expect(m is not None, "tolerance: no layer count\n" + run.stdout)
    if m:
        layers = int(m.group(1))
        expect(40 < layers <= 160, "tolerance: %d layers for 1 %%" % layers)
        got = uptake(dict(DIFFUSION, INC=str(layers)))
        expect(abs(got - fine) <= 0.0101 * fine, "tolerance: %d layers give %g, %.3f %% off %g" %
               (layers, got, 100 * (got - fine) / fine, fine))
        fewer = uptake(dict(DIFFUSION, INC=str(layers * 3 // 4)))
        expect(abs(fewer - fine) > 0.01 * fine, "tolerance: %d layers would do as well" %
               (layers * 3 // 4))

    # Nothing but the grids as given and doubled: two grids, no order seen.
    run, _, _ = accuracy(quifile(DIFFUSION), "--grids", "3", "--max-layer-passes", "500000")
    expect("not run: expected to take about" in run.stdout and
           "two grids only: the order is not seen" in run.stdout,
           "limit: the grid beyond the limit\n" + run.stdout)


def check_grid_that_stops():
    # 2600 layers doubled twice is more than the program takes: it stops there.
    values = example({"INC": "2600", "FINTIM": "1.0E-4"})
    run, _, _ = accuracy(quifile(values), "--grids", "3")
    report = run.stdout
    expect(re.search(r"^  10400  the run stops: INC OUT OF RANGE - 1 TO 10000 LAYERS ALLOWED",
                     report, re.M), "stop: the grid of 10400 layers\n" + report)
    expect("the grid of 10400 layers ended early" in report, "stop: not among the doubts")
    expect(re.search(r"^   5200  ", report, re.M), "stop: the grid of 5200 layers")
    expect(run.returncode in (0, 4), "stop: exit %d" % run.returncode)


def check_run_as_given_ends():
    cases = [
        ("missing file", None, 2, "CAN NOT OPEN INPUT FILE - or does not exist"),
        ("malformed switch", quifile(example({"SWE": "2.0"})), 2,
         "FORMAT OF INPUT FILE NOT OK - or does not exist"),
        ("no layers", quifile(example({"INC": "0"})), 2,
         "INC OUT OF RANGE - 1 TO 10000 LAYERS ALLOWED"),
        ("no root length", quifile(example({"LI": "0.0"})), 1,
         "floating-point error: division by zero"),
    ]
    for name, text, status, words in cases:
        run, _, written = accuracy(text)
        expect(run.returncode == status, "%s: exit %d, expected %d" % (name, run.returncode, status))
        expect(words in run.stdout, "%s: the report lacks %r\n%s" % (name, words, run.stdout))
        expect("Grids" not in run.stdout, "%s: refined grids were run" % name)
        expect(not written, "%s: wrote %s" % (name, sorted(written)))


def check_no_uptake():
    # CLI below CMIN: nothing is taken up on any grid, which every grid agrees on.
    run, _, _ = accuracy(quifile(example({"CLI": "0.001"})))
    expect(run.returncode == 0 and "every grid gives 0.000000e+00 umol" in run.stdout,
           "no uptake: exit %d\n%s" % (run.returncode, run.stdout))


def check_example():
    run, _, _ = accuracy(quifile(example({})))
    report = run.stdout
    expect(run.returncode == 4, "example: exit %d" % run.returncode)
    expect("first order is seen from" in report, "example: where first order sets in\n" + report)
    m = re.search(r"estimated error of the run as given \(10 layers\): \+([\d.]+) %", report)
    expect(m is not None, "example: no estimate\n" + report)
    if m:
        # 2560 layers are still a little high: the error against them is a
        # little below the true one.
        direct = 100 * (uptake(example({})) / uptake(example({"INC": "2560"})) - 1)
        estimated = float(m.group(1))
        expect(direct - 0.5 <= estimated <= direct + 1.5,
               "example: estimated +%g %%, 2560 layers show +%.2f %%" % (estimated, direct))


def check_command_line():
    for args, status in [(["--grids", "1"], 3), (["--tolerance", "0"], 3),
                         (["--tolerance", "1x"], 3), (["--jobs", "0"], 3), (["--bogus"], 3),
                         (["a", "b"], 3), (["--csv"], 3), (["--help"], 0)]:
        run, _, written = accuracy(quifile(example({})), *args)
        expect(run.returncode == status, "command line %s: exit %d" % (args, run.returncode))
        expect(not written, "command line %s: wrote %s" % (args, sorted(written)))
    run, _, _ = accuracy(quifile(example({})), "--csv", "/nonexistent/folder/out.csv")
    expect(run.returncode == 1 and "nonexistent" in run.stderr and not run.stdout,
           "csv in a missing folder: exit %d" % run.returncode)
    # A FIFO as the parameter file is refused at once, as the program refuses it.
    work = folder()
    os.mkfifo(os.path.join(work, "fifo.dat"))
    run = subprocess.run([ACCURACY, "fifo.dat"], cwd=work, capture_output=True, text=True,
                         timeout=20)
    expect(run.returncode == 2 and "not a regular file" in run.stdout,
           "a FIFO as the parameter file: exit %d, %r" % (run.returncode, run.stdout))


def check_flagged_csv():
    """An immutable or append-only --csv, or one in an append-only folder,
    fails before the study: nothing is reported, the file stays as it was."""
    for flagged, flag, out in (("out.csv", "i", "out.csv"), ("out.csv", "a", "out.csv"),
                               (".", "a", "new.csv")):
        work = folder()
        with open(os.path.join(work, "Quifile.dat"), "w") as f:
            f.write(quifile(example({})))
        os.mkdir(os.path.join(work, "out"))
        with open(os.path.join(work, "out", "out.csv"), "w") as f:
            f.write("old\n")
        target = os.path.join(work, "out", flagged)
        try:
            settable = subprocess.run(["chattr", "+" + flag, target]).returncode == 0
        except FileNotFoundError:
            settable = False
        if not settable:
            print("SKIP flagged --csv: chattr cannot set flags here (it needs the superuser "
                  "and a file system that keeps them)")
            return
        try:
            run = subprocess.run([ACCURACY, "--csv", os.path.join("out", out)], cwd=work,
                                 capture_output=True, text=True, stdin=subprocess.DEVNULL,
                                 timeout=600)
        finally:
            subprocess.run(["chattr", "-" + flag, target])
        what = "--csv with +%s on %s" % (flag, flagged)
        expect(run.returncode == 1 and "cannot rename" in run.stderr and
               "Operation not permitted" in run.stderr, "%s: exit %d, %r" % (
                   what, run.returncode, run.stderr))
        expect(run.stdout == "", "%s: no study before the failure" % what)
        expect(sorted(os.listdir(os.path.join(work, "out"))) == ["out.csv"],
               "%s: nothing made" % what)


def main():
    try:
        check_first_order()
        check_grid_that_stops()
        check_run_as_given_ends()
        check_no_uptake()
        check_example()
        check_command_line()
        check_flagged_csv()
    finally:
        for f in FOLDERS:
            shutil.rmtree(f, ignore_errors=True)
    if FAILURES:
        print("%d failures" % len(FAILURES))
        return 1
    print("all quilar-accuracy cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
