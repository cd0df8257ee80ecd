"""The run's warnings in Python: data on the Run and Python warnings of the class
quilar.RunWarning, in the words of quilar's standard error; strict=True takes
them for errors, as quilar --strict does."""

import subprocess
import warnings

import pytest

import quilar
from conftest import EXAMPLE, QUILAR, example_text


def warned(parameters, **options):
    """The run (also of an early end) and the RunWarnings it issued."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            run = quilar.run(parameters, **options)
        except quilar.Error as error:
            run = error.run
    return run, [w for w in caught if issubclass(w.category, quilar.RunWarning)]


def test_the_example_warns_of_nothing():
    run, caught = warned(EXAMPLE)
    assert run.warnings == [] and caught == []
    assert quilar.run(EXAMPLE, strict=True).outcome == "normal end"


def test_each_warning_is_data_and_a_python_warning_in_quilars_words(tmp_path):
    text = (example_text(R="-0.02") + "ROOTS    12\n").encode()
    run, caught = warned(quilar.Parameters(text=text))
    assert run.outcome == "normal end"  # the run goes on as ever
    assert [(w.line, w.key) for w in run.warnings] == [(19, "R"), (28, ""), (0, "")]
    assert run.warnings[1].text == '"ROOTS" is read by no key'
    assert run.warnings[2].text.startswith("864 reports of pools below zero from TIMED ")
    mistyped = quilar.run(quilar.Parameters(text=example_text().replace("IMAX ", "IMX  ")))
    assert [(w.line, w.key, w.text) for w in mistyped.warnings] == [
        (21, "IMAX", '"IMX" is read by no key: did you mean IMAX? (IMAX finds no record and '
                     'keeps its start value 0)')]
    assert str(run.warnings[0]) == (
        "Quifile.dat line 19: R -0.02 is not above 0: the root has no radius")
    assert [str(w.message) for w in caught] == [str(w) for w in run.warnings]
    # quilar says the same on standard error.
    (tmp_path / "Quifile.dat").write_bytes(text)
    said = subprocess.run([QUILAR], cwd=tmp_path, capture_output=True,
                          stdin=subprocess.DEVNULL).stderr.decode().splitlines()
    assert said == ["quilar: warning: " + str(w) for w in run.warnings]


def test_strict_stops_before_the_run_and_after_pools_below_zero():
    mistyped = quilar.Parameters(text=example_text().replace("IMAX ", "IMX  "))
    with pytest.raises(quilar.ParameterError, match="a strict run does not start") as stopped:
        quilar.run(mistyped, strict=True)
    assert stopped.value.run.console == "" and stopped.value.exit_status == 2
    assert len(stopped.value.run.warnings) == 1
    # The release pools of one million drain: the only warning comes at the end.
    drained = quilar.Parameters(text=example_text(SWB="1", IMAX="1.0E20", CLI="1.0E30",
                                                  FINTIM="0.1").encode())
    assert quilar.run(drained).outcome == "normal end"
    with pytest.raises(quilar.RunFailure, match="strict run writes no result file") as failed:
        quilar.run(drained, strict=True)
    assert failed.value.exit_status == 1
    assert "ERROR  XO for L=" in failed.value.run.console
