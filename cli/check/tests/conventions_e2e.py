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
"""
import os
import re

import pytest

from harness.folders import Folder
from harness.parameter_files import EXAMPLE, example_run
from harness.programs import SOURCE, program
from harness.result_files import single, table_rows

README = os.path.join(SOURCE, "examples", "README.md")

TEXTBOOK = ["DE       1.782-6"]  # DL x T x FL = 1.98E-5 x 0.3 x 0.3


def run(values, textbook=False):
    """quilar on the example with the values of some keys replaced (and, as
    the textbook has it, DE = DL x T x FL given after T's record): the rows of
    its result file through quilar-table, as numbers."""
    with Folder(prefix="quilar-conventions-") as work:
        edits = {"after": {"T": TEXTBOOK}} if textbook else {}
        rows = table_rows(example_run(work.path, values, **edits))
    return [{k: float(v) for k, v in row.items()} for row in rows]


@pytest.fixture(scope="module")
def first_rows():
    """The first print time of SWD 2 (the start rises towards the root, so
    every face has a gradient) with DE derived (SWF 1) and as the textbook
    gives it (SWF 0)."""
    return {"SWF 1": run({"SWD": "2"})[0],
            "SWF 0": run({"SWD": "2", "SWF": "0"}, textbook=True)[0]}


def test_derived_and_textbook_de(first_rows):
    derived, textbook = first_rows["SWF 1"], first_rows["SWF 0"]
    # The result file holds seven digits of every value.
    assert abs(derived["DE"] - 0.3 / 6.8 * 0.3 * 1.98e-5) <= 1e-6 * derived["DE"], (
        "derived DE %r" % derived["DE"])
    assert abs(textbook["DE"] - 1.782e-6) <= 1e-6 * textbook["DE"], (
        "textbook DE %r" % textbook["DE"])


@pytest.mark.parametrize("name", ["SWF 1", "SWF 0"])
def test_de_multiplies_the_gradient_in_solution(first_rows, name):
    row = first_rows[name]
    # The faces whose difference of XLC stands clear of the seven digits.
    for i in range(1, 4):
        want = ((row["XLC(%d)" % i] - row["XLC(%d)" % (i + 1)]) / row["THILAY"]
                * row["OPPLAY(%d)" % (i + 1)] * row["DE"])
        got = row["DXR(%d)" % i]
        assert abs(got - want) <= 1e-4 * abs(want), "DXR(%d) %r, from XLC %r" % (i, got, want)


@pytest.mark.parametrize("name", ["SWF 1", "SWF 0"])
def test_a_layer_holds_t_plus_one_minus_t_times_b_times_xlc(first_rows, name):
    row = first_rows[name]
    # Per volume, in solution and sorbed together.
    for k in range(1, 11):
        held = row["XL(%d)" % k if k < 10 else "XL(10)_2"] + row["XS(%d)" % k]
        want = row["VOLLAY(%d)" % k] * (0.3 + 0.7 * row["B"]) * row["XLC(%d)" % k]
        assert abs(held - want) <= 1e-5 * want, "layer %d holds %r, not %r" % (k, held, want)


def test_the_textbook_flux_is_b_times_the_derived(first_rows):
    derived, textbook = first_rows["SWF 1"], first_rows["SWF 0"]
    for i in range(1, 10):
        ratio = textbook["DXR(%d)" % i] / derived["DXR(%d)" % i]
        assert abs(ratio - 6.8) <= 1e-5 * 6.8, "face %d: the textbook flux is %r times" % (
            i, ratio)


def test_the_worked_examples_uptakes_are_those_of_the_runs():
    with open(README) as f:
        text = f.read()
    rows = re.findall(r"^\| (\d+) layers[^|]*\| ([\d.E-]+) \S+ \| ([\d.E-]+) \S+ \|$", text, re.M)
    assert len(rows) == 2, "the worked example's table has %d rows" % len(rows)
    for layers, derived, textbook in rows:
        for value, text_value in [
                (run({"INC": layers})[-1]["TOTRT"], derived),
                (run({"INC": layers, "SWF": "0"}, textbook=True)[-1]["TOTRT"], textbook)]:
            assert "%.3E" % value == text_value.replace("E-", "E-0"), (
                "%s layers give %.4g, the table says %s" % (layers, value, text_value))


@pytest.mark.parametrize("field, value", [("15E3", 1.5), ("15.E3", 15000.0), ("500", 0.05)])
def test_implied_decimals(field, value):
    row = run({"CLI": field})[0]
    assert single(row["CLI"]) == single(value), "CLI %s reads %r" % (field, row["CLI"])


def test_the_checkers_report_states_them_with_the_files_figures(folder):
    with open(EXAMPLE, "rb") as f:
        folder.write("Quifile.dat", f.read())
    report = folder.run(program("quilar-check"), text=True).stdout
    section = report[report.find("\nConventions of the model\n"):report.find("\nOutcome\n")]
    for words in ["DE      multiplies the gradient of the concentration in solution XLC",
                  "give SWF 0 and DE = DL x T x FL",
                  "here: DE = 2.621e-07 cm2/s; DL x T x FL = 1.782e-06 cm2/s, B = 6.8 times more",
                  "(T + (1 - T) x B) x XLC in all: here 5.06 x XLC",
                  "\"15E3\" reads 1.5"]:
        assert words in section, "the conventions lack %r" % words
