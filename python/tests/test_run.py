"""A run as a function call: the program's console and result file, the table
and its long form as quilar-table writes them, the profile of a layer quantity."""

import io
import os

import numpy as np
import pandas as pd
import pytest

import quilar
from conftest import DATA, EXAMPLE, program_run, quilar_table, read


def test_a_run_of_the_example_gives_the_programs_console_and_result_file(tmp_path):
    console, status, files = program_run(EXAMPLE, tmp_path / "program")
    assert status == 0 and list(files) == ["potassium.r"]
    for source in (EXAMPLE, quilar.Parameters(EXAMPLE)):
        run = quilar.run(source)
        assert (run.outcome, run.exit_status, run.result_name) == ("normal end", 0, "potassium.r")
        assert run.console_bytes == console
        assert run.console == console.decode()
        written = run.write_result_file(tmp_path / "mine.r")
        assert read(written) == files["potassium.r"]
        assert run.result_file_bytes() == files["potassium.r"]


def test_the_result_file_goes_by_default_under_its_own_name_and_replaces_atomically(
        tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "potassium.r").write_bytes(b"old")
    run = quilar.run(EXAMPLE)
    assert run.write_result_file() == "potassium.r"
    assert read("potassium.r") == run.result_file_bytes()
    assert os.listdir(tmp_path) == ["potassium.r"]
    with pytest.raises(OSError, match="cannot create result file"):
        run.write_result_file(tmp_path / "no" / "such" / "folder.r")


# Recorded runs of every output switch, a single layer and more than 102
# layers (labels "**"), besides the example.
TABLE_CASES = [EXAMPLE] + [os.path.join(DATA, "conformance", c, "Quifile.dat")
                           for c in ("c0001", "c0002", "c0006", "c0007", "c0042", "m0001")]


@pytest.mark.parametrize("parameter_file", TABLE_CASES,
                         ids=lambda p: os.path.basename(os.path.dirname(p)))
def test_the_table_and_its_long_form_are_what_pandas_reads_from_quilar_table(
        parameter_file, tmp_path):
    run = quilar.run(parameter_file)
    result = run.write_result_file(tmp_path / "result")

    def csv(*form):
        return pd.read_csv(io.BytesIO(quilar_table(result, *form)), float_precision="round_trip",
                           keep_default_na=False)

    wide = csv("--wide")
    assert list(run.table.columns) == list(wide.columns)
    assert (run.table.dtypes == np.float64).all()
    pd.testing.assert_frame_equal(run.table, wide.astype(np.float64), check_exact=True)
    long = csv("--long").astype({"time_s": np.float64, "value": np.float64})
    pd.testing.assert_frame_equal(run.long(), long, check_exact=True)


def test_the_columns_describe_the_table():
    run = quilar.run(EXAMPLE)
    columns = run.columns
    assert list(columns.index) == list(run.table.columns)
    assert columns.loc["TOTRT", "unit"] == "umol"
    assert columns.loc["XL(10)_2", ["variable", "layer", "kind"]].tolist() == ["XL_2", 10, "layer"]
    assert columns.loc["TIME", "layer"] == -1
    assert columns.loc["XR(11)", "label"] == "XR(11)      "


def test_a_profile_is_print_time_by_layer_with_the_distances_from_the_root_as_columns():
    run = quilar.run(EXAMPLE)
    table = run.table
    profile = run.profile("XLC")
    assert profile.shape == (25, 10)
    assert profile.index.name == "time_s" and profile.columns.name == "DISLAY"
    assert list(profile.index) == list(table["TIME"])
    assert list(profile.columns) == [table[f"DISLAY({k})"][0] for k in range(1, 11)]
    for k in range(1, 11):
        assert list(profile.iloc[:, k - 1]) == list(table[f"XLC({k})"])
    # The depletion at the root surface after a day: layer 10 lower than layer 1.
    assert profile.iloc[-1, 9] < profile.iloc[-1, 0] == pytest.approx(0.05, rel=1e-3)
    # The amounts' innermost layer is the column the file holds twice.
    assert list(run.profile("XL").iloc[:, 9]) == list(table["XL(10)_2"])


@pytest.mark.parametrize("variable", ["TOTRT", "XR", "DISLAY(1)", "xlc"])
def test_a_profile_of_no_layer_quantity_names_those_there_are(variable):
    with pytest.raises(KeyError, match="XLC"):
        quilar.run(EXAMPLE).profile(variable)


def test_the_result_name_argument_names_the_file_when_FILE_is_blank(tmp_path):
    run = quilar.run(quilar.Parameters(text=read(EXAMPLE).replace(b"potassium.r", b"           ")),
                     name="mine.r")
    assert run.result_name == "mine.r"


def test_a_frame_changed_by_its_user_leaves_the_run_as_it_was():
    run = quilar.run(EXAMPLE)
    table = run.table
    table.iloc[0, 0] = 99.0
    table["TOTRT"] *= 1000
    run.long().loc[0, "value"] = 99.0
    run.columns.loc["TIME", "unit"] = "min"
    assert run.table["TIME"][0] == 0.0 and run.table["TOTRT"].iloc[-1] < 0.01
    assert run.long().loc[0, "value"] == 0.0 and run.columns.loc["TIME", "unit"] == "s"
