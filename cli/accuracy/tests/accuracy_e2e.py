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
"""
import csv
import os
import re

import pytest

from harness.folders import Folder
from harness.machine import flagged
from harness.parameter_files import example_text, joined, record
from harness.programs import program

ACCURACY = program("quilar-accuracy")

# Diffusion only (no sorption, no mass flow), a root thick against its layers
# (THILAY / R = 0.2 at 10 layers), 1.2 hours: first order from 10 layers on.
DIFFUSION = {
    "FILE": "diffusion.r", "INC": "10", "AGE": "0", "SWA": "0", "SWB": "0", "SWC": "1",
    "SWD": "0", "SWE": "1", "SWF": "1", "BD": "1.3", "T": "0.3", "CLI": "0.05", "FL": "0.3",
    "V": "0.2827", "FRAOPT": "0.0", "DL": "1.98E-5", "Kd": "0.0", "UP": "0.0", "R": "0.1",
    "LI": "1.0", "IMAX": "3.0E-6", "KM": "0.005", "CMIN": "0.0", "DELTA": "100.0",
    "FTD": "0.1", "PRDELH": "0.1", "FINTIM": "0.05",
}


def quifile(values):
    """A parameter file of these records, in this order."""
    return joined(record(key, value) for key, value in values.items())


def accuracy(text, *args):
    """quilar-accuracy on Quifile.dat holding `text` (None: no file), in a
    folder of its own: the run and the names of the files it wrote."""
    with Folder(prefix="quilar-accuracy-") as work:
        if text is not None:
            work.write("Quifile.dat", text)
        before = set(work.entries())
        run = work.run(ACCURACY, *args, text=True, timeout=600)
        return run, set(work.entries()) - before


def accuracy_with_csv(text, *args):
    """accuracy() with --csv grids.csv: the run, the files it wrote and the
    CSV's rows."""
    with Folder(prefix="quilar-accuracy-") as work:
        work.write("Quifile.dat", text)
        run = work.run(ACCURACY, *args, "--csv", "grids.csv", text=True, timeout=600)
        written = set(work.entries()) - {"Quifile.dat"}
        rows = []
        if "grids.csv" in written:
            with open(work.file("grids.csv"), newline="") as f:
                rows = list(csv.DictReader(f))
        return run, written, rows


def uptake(text):
    """TOTRT at the end of a run of quilar on the parameter file `text`: the
    last print time's value of the result file."""
    with Folder(prefix="quilar-accuracy-") as work:
        work.write("Quifile.dat", text)
        run = work.run("quilar", timeout=600)
        assert run.returncode == 0, "quilar: exit %d" % run.returncode
        names = [n for n in work.entries() if n != "Quifile.dat"]
        assert len(names) == 1, "quilar wrote %s" % names
        with open(work.file(names[0])) as f:
            for line in f:
                if line.startswith("TOTRT "):
                    return float(line[12:].split()[-1])
    raise AssertionError("the result file has no TOTRT")


def final_uptake(rows):
    """The CSV's TOTRT at the last time, by INC, for the grids."""
    last = {}
    for r in rows:
        if r["role"] == "grid" and r["time_s"]:
            last[int(r["INC"])] = float(r["TOTRT"])
    return last


@pytest.fixture(scope="module")
def first_order():
    """The diffusion-only case on four grids within 10 %, with its CSV: the
    run, the files written, the CSV's rows and its final uptakes by INC."""
    run, written, rows = accuracy_with_csv(quifile(DIFFUSION), "--grids", "4",
                                           "--tolerance", "10%")
    return run, written, rows, final_uptake(rows)


def fine_extrapolation(uptakes):
    """The first-order extrapolation of the grids of 40 and 80 layers."""
    return 2 * uptakes[80] - uptakes[40]


def test_first_order_is_seen_and_reported_as_the_csv_gives_it(first_order):
    run, written, rows, u = first_order
    report = run.stdout
    assert run.returncode == 0, "exit %d at 10 %%\n%s%s" % (run.returncode, report, run.stderr)
    assert written == {"grids.csv"}, "wrote %s" % sorted(written)
    orders = [float(x) for x in re.findall(r"observed order (-?[\d.]+) from", report)]
    assert len(orders) == 2 and all(0.8 <= p <= 1.2 for p in orders), "orders %s" % orders
    assert sorted(u) == [10, 20, 40, 80], "CSV grids %s" % sorted(u)
    coarse = 2 * u[20] - u[10]
    fine = fine_extrapolation(u)
    assert abs(coarse - fine) <= 0.01 * abs(fine), (
        "extrapolations %g (10, 20) and %g (40, 80)" % (coarse, fine))
    # The report's extrapolation and error are those of the CSV's values.
    m = re.search(r"\(Richardson, 40 and 80 layers\): (\S+) umol at first order", report)
    assert m and abs(float(m.group(1)) - fine) <= 1e-6 * fine, "extrapolated %s" % (
        m and m.group(1))
    m = re.search(r"estimated error of the run as given \(10 layers\): \+([\d.]+) %", report)
    o = re.search(r"(\S+) umol at the observed order", report)
    assert m and o, "no error or observed extrapolation\n" + report
    errors = [100 * (u[10] - x) / x for x in (fine, float(o.group(1)))]
    assert min(abs(float(m.group(1)) - e) for e in errors) < 0.06, (
        "error %s, the CSV gives %s" % (m.group(1), errors))
    assert "FTD    0.1 -> .05: TOTRT changes by" in report, "no FTD check"
    assert any(r["role"] == "FTD/2" and r["FTD"] == "0.050000000000000003" for r in rows), (
        "the CSV lacks the FTD/2 run")
    assert "within 10 %: exit status 0" in report, "last line"


def test_one_run_at_a_time_gives_the_same_figures(first_order):
    report = first_order[0].stdout
    summary, _ = accuracy(quifile(DIFFUSION), "--grids", "4", "--tolerance", "10%",
                          "--jobs", "1", "--summary")
    assert summary.returncode == 0 and (
        summary.stdout == report.splitlines()[-1].split(": exit status")[0] + "\n"), (
        "--summary --jobs 1 gives %r" % summary.stdout)


def test_the_layer_count_for_the_tolerance_meets_it(first_order):
    # At 1 % the grid as given is not within, and the layer count the report
    # gives for 1 % is, when quilar runs it.
    fine = fine_extrapolation(first_order[3])
    run, written = accuracy(quifile(DIFFUSION), "--grids", "4", "--tolerance", "1%")
    assert run.returncode == 4, "exit %d at 1 %%" % run.returncode
    assert not written, "wrote %s without --csv" % sorted(written)
    m = re.search(r"^  (\d+) layers by the estimate", run.stdout, re.M)
    assert m is not None, "no layer count\n" + run.stdout
    layers = int(m.group(1))
    assert 40 < layers <= 160, "%d layers for 1 %%" % layers
    got = uptake(quifile(dict(DIFFUSION, INC=str(layers))))
    assert abs(got - fine) <= 0.0101 * fine, "%d layers give %g, %.3f %% off %g" % (
        layers, got, 100 * (got - fine) / fine, fine)
    fewer = uptake(quifile(dict(DIFFUSION, INC=str(layers * 3 // 4))))
    assert abs(fewer - fine) > 0.01 * fine, "%d layers would do as well" % (layers * 3 // 4)


def test_a_grid_beyond_the_bound_on_work_is_not_run():
    # Nothing but the grids as given and doubled: two grids, no order seen.
    run, _ = accuracy(quifile(DIFFUSION), "--grids", "3", "--max-layer-passes", "500000")
    assert "not run: expected to take about" in run.stdout and (
        "two grids only: the order is not seen" in run.stdout), (
        "the grid beyond the limit\n" + run.stdout)


def test_a_grid_that_stops_is_reported():
    # 2600 layers doubled twice is more than the program takes: it stops there.
    run, _ = accuracy(example_text({"INC": "2600", "FINTIM": "1.0E-4"}), "--grids", "3")
    report = run.stdout
    assert re.search(r"^  10400  the run stops: INC OUT OF RANGE - 1 TO 10000 LAYERS ALLOWED",
                     report, re.M), "the grid of 10400 layers\n" + report
    assert "the grid of 10400 layers ended early" in report, "not among the doubts"
    assert re.search(r"^   5200  ", report, re.M), "the grid of 5200 layers"
    assert run.returncode in (0, 4), "exit %d" % run.returncode


@pytest.mark.parametrize("text, status, words", [
    pytest.param(None, 2, "CAN NOT OPEN INPUT FILE - or does not exist", id="missing file"),
    pytest.param(example_text({"SWE": "2.0"}), 2,
                 "FORMAT OF INPUT FILE NOT OK - or does not exist", id="malformed switch"),
    pytest.param(example_text({"INC": "0"}), 2, "INC OUT OF RANGE - 1 TO 10000 LAYERS ALLOWED",
                 id="no layers"),
    pytest.param(example_text({"LI": "0.0"}), 1, "floating-point error: division by zero",
                 id="no root length"),
])
def test_the_run_as_given_that_ends_gives_the_programs_words(text, status, words):
    run, written = accuracy(text)
    assert run.returncode == status, "exit %d, expected %d" % (run.returncode, status)
    assert words in run.stdout, "the report lacks %r\n%s" % (words, run.stdout)
    assert "Grids" not in run.stdout, "refined grids were run"
    assert not written, "wrote %s" % sorted(written)


def test_no_uptake_on_any_grid():
    # CLI below CMIN: nothing is taken up on any grid, which every grid agrees on.
    run, _ = accuracy(example_text({"CLI": "0.001"}))
    assert run.returncode == 0 and "every grid gives 0.000000e+00 umol" in run.stdout, (
        "exit %d\n%s" % (run.returncode, run.stdout))


def test_the_examples_estimated_error_is_what_a_fine_grid_shows():
    run, _ = accuracy(example_text())
    report = run.stdout
    assert run.returncode == 4, "exit %d" % run.returncode
    assert "first order is seen from" in report, "where first order sets in\n" + report
    m = re.search(r"estimated error of the run as given \(10 layers\): \+([\d.]+) %", report)
    assert m is not None, "no estimate\n" + report
    # 2560 layers are still a little high: the error against them is a little
    # below the true one.
    direct = 100 * (uptake(example_text()) / uptake(example_text({"INC": "2560"})) - 1)
    estimated = float(m.group(1))
    assert direct - 0.5 <= estimated <= direct + 1.5, (
        "estimated +%g %%, 2560 layers show +%.2f %%" % (estimated, direct))


@pytest.mark.parametrize("args, status", [
    (["--grids", "1"], 3), (["--tolerance", "0"], 3), (["--tolerance", "1x"], 3),
    (["--jobs", "0"], 3), (["--bogus"], 3), (["a", "b"], 3), (["--csv"], 3), (["--help"], 0)])
def test_command_line(args, status):
    run, written = accuracy(example_text(), *args)
    assert run.returncode == status, "exit %d" % run.returncode
    assert not written, "wrote %s" % sorted(written)


def test_csv_in_a_missing_folder():
    run, _ = accuracy(example_text(), "--csv", "/nonexistent/folder/out.csv")
    assert run.returncode == 1 and "nonexistent" in run.stderr and not run.stdout, (
        "exit %d" % run.returncode)


def test_a_fifo_as_the_parameter_file_is_refused_at_once(folder):
    # As the program refuses it.
    os.mkfifo(folder.file("fifo.dat"))
    run = folder.run(ACCURACY, "fifo.dat", text=True, timeout=20)
    assert run.returncode == 2 and "not a regular file" in run.stdout, (
        "exit %d, %r" % (run.returncode, run.stdout))


@pytest.mark.parametrize("flagged_name, flag, out", [
    ("out.csv", "i", "out.csv"), ("out.csv", "a", "out.csv"), (".", "a", "new.csv")])
def test_a_flagged_csv_fails_before_the_study(folder, flagged_name, flag, out):
    """An immutable or append-only --csv, or one in an append-only folder,
    fails before the study: nothing is reported, the file stays as it was."""
    folder.write("Quifile.dat", example_text())
    os.mkdir(folder.file("out"))
    folder.write(os.path.join("out", "out.csv"), "old\n")
    with flagged(folder.file("out", flagged_name), flag):
        run = folder.run(ACCURACY, "--csv", os.path.join("out", out), text=True, timeout=600)
    assert run.returncode == 1 and "cannot rename" in run.stderr and (
        "Operation not permitted" in run.stderr), "exit %d, %r" % (run.returncode, run.stderr)
    assert run.stdout == "", "no study before the failure"
    assert folder.entries("out") == ["out.csv"], "nothing made"
    assert folder.read("out", "out.csv") == b"old\n", "the file changed"
