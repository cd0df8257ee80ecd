"""What crosses from Python into the library is refused in Python's terms, by
class: a path with an embedded NUL as open() refuses it, a value that is no
setting of its parameter as SettingError, an argument of the accuracy study
that quilar-accuracy would refuse as ValueError."""

import math
import os
import subprocess

import numpy as np
import pandas as pd
import pytest

import quilar
from conftest import EXAMPLE, QUILAR_ACCURACY, read


@pytest.fixture
def victim(tmp_path, monkeypatch):
    """A working folder with the example as Quifile.dat and a file victim.txt that
    a path cut at its NUL would reach."""
    monkeypatch.chdir(tmp_path)
    (tmp_path / "Quifile.dat").write_bytes(read(EXAMPLE))
    (tmp_path / "victim.txt").write_bytes(b"victim\n")
    return tmp_path


def normal_run():
    return quilar.run(quilar.Parameters(EXAMPLE))


@pytest.mark.parametrize("call", [
    lambda: normal_run().write_result_file("victim.txt\0.r"),
    lambda: normal_run().write_result_file(b"victim.txt\0.r"),
    lambda: quilar.run("Quifile.dat\0.other"),
    lambda: quilar.run(b"Quifile.dat\0.other"),
    lambda: quilar.run(quilar.Parameters(EXAMPLE).set(FILE=""), name="victim.txt\0.r"),
    lambda: quilar.Parameters("Quifile.dat\0.other"),
    lambda: quilar.Parameters(EXAMPLE).write("victim.txt\0.r"),
    lambda: quilar.accuracy("Quifile.dat\0.other"),
    lambda: quilar.sweep("Quifile.dat\0.other", pd.DataFrame({"INC": [10]})),
], ids=["result file", "result file bytes", "run", "run bytes", "result name", "parameters",
        "parameters write", "accuracy", "sweep"])
def test_a_path_with_an_embedded_nul_is_refused_as_open_refuses_it(victim, call):
    with pytest.raises(ValueError, match="^embedded null byte$"):
        call()
    assert (victim / "victim.txt").read_bytes() == b"victim\n"
    assert sorted(os.listdir(victim)) == ["Quifile.dat", "victim.txt"]


@pytest.mark.parametrize("key, value, message", [
    ("INC", 2 ** 63, "far beyond the integers of quilar"),
    ("INC", -2 ** 63 - 1, "far beyond the integers of quilar"),
    ("INC", 10 ** 30, "far beyond the integers of quilar"),
    ("INC", 1e300, "far beyond the integers of quilar"),
    ("INC", np.uint64(2 ** 64 - 1), "far beyond the integers of quilar"),
    ("INC", 2 ** 40, "quilar's integers are signed 32-bit"),
    ("INC", math.inf, "is not an integer value"),
    ("INC", np.float64("nan"), "is not an integer value"),
    ("INC", 2.5, "is not an integer value"),
    ("IMAX", 10 ** 400, "too large for a double"),
    ("IMAX", None, "is not a real value"),
    ("IMAX", np.bool_(True), "is not a real value"),
    ("FILE", 3, "is not a text value"),
])
def test_a_value_that_is_no_setting_is_a_setting_error(key, value, message):
    p = quilar.Parameters(EXAMPLE)
    with pytest.raises(quilar.SettingError, match=message) as raised:
        p[key] = value
    assert raised.value.key == key
    assert p.bytes == read(EXAMPLE)


def test_a_sweep_cell_that_is_no_setting_is_a_setting_error_naming_its_row():
    table = pd.DataFrame({"INC": np.array([10, 2 ** 64 - 1], dtype=np.uint64)}, index=["a", "b"])
    with pytest.raises(quilar.SettingError, match="row 'b', key INC: .*far beyond the integers"):
        quilar.sweep(EXAMPLE, table)


def test_a_sweep_with_nearest_runs_linspace_rows_and_shows_the_values_written():
    table = pd.DataFrame({"IMAX": np.linspace(1e-7, 3e-7, 4)})
    with pytest.raises(quilar.SettingError):
        quilar.sweep(EXAMPLE, table)
    with pytest.warns(quilar.RoundedValueWarning, match="IMAX: 2 of the values") as warned:
        summary, runs = quilar.sweep(EXAMPLE, table, nearest=True, runs=True)
    assert len(warned) == 1
    assert list(summary["IMAX"]) == [1e-7, 1.6667e-7, 2.3333e-7, 3e-7]
    assert list(summary["outcome"]) == ["normal end"] * 4
    for written, done in zip(summary["IMAX"], runs):
        assert done.parameters["IMAX"] == written


@pytest.mark.parametrize("option, value, keyword, given", [
    ("--tolerance", "0", "tolerance", 0.0),
    ("--tolerance", "-1", "tolerance", -1.0),
    ("--tolerance", "1", "tolerance", 1.0),
    ("--tolerance", "nan", "tolerance", math.nan),
    ("--tolerance", "inf", "tolerance", math.inf),
    ("--grids", "-1", "grids", -1),
    ("--grids", "0", "grids", 0),
    ("--grids", "1", "grids", 1),
    ("--grids", "9", "grids", 9),
    ("--grids", str(2 ** 70), "grids", 2 ** 70),
    ("--jobs", "-1", "jobs", -1),
    ("--jobs", "0", "jobs", 0),
    ("--jobs", "5000", "jobs", np.int64(5000)),
])
def test_accuracy_refuses_the_arguments_quilar_accuracy_refuses(option, value, keyword, given):
    command = subprocess.run([QUILAR_ACCURACY, EXAMPLE, f"{option}={value}"], capture_output=True)
    assert command.returncode == 3 and option.encode() in command.stderr
    with pytest.raises(ValueError, match=f"^{keyword} must be "):
        quilar.accuracy(EXAMPLE, **{keyword: given})


def test_accuracy_takes_whole_numbers_for_grids_and_jobs():
    with pytest.raises(TypeError):
        quilar.accuracy(EXAMPLE, grids=2.5)
    with pytest.raises(TypeError):
        quilar.accuracy(EXAMPLE, jobs="2")
