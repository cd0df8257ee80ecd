"""A sweep: the rows of a data frame run in threads, one summary row per run
with its outcome and final TOTRT, and the runs."""

import math

import pandas as pd
import pytest

import quilar
from conftest import EXAMPLE, read


def test_every_row_runs_with_its_values_and_a_failed_run_is_recorded():
    table = pd.DataFrame({"IMAX": [3e-7, 6e-7, 6e-7, 6e-7], "KM": [0.015, 0.015, 0.03, 0.03],
                          "INC": [10, 10, 20, 20], "DELTA": [100.0, 100.0, 100.0, 0.0]},
                         index=["a", "b", "c", "d"])
    summary, runs = quilar.sweep(EXAMPLE, table, jobs=3)
    assert list(summary.index) == ["a", "b", "c", "d"]
    assert list(summary["outcome"]) == ["normal end"] * 3 + ["run failure"]
    assert list(summary["exit_status"]) == [0, 0, 0, 1]
    assert "clock does not advance" in summary.loc["d", "message"]
    for label, done in zip(table.index, runs):
        alone = quilar.Parameters(EXAMPLE)
        alone.set({key: table.loc[label, key] for key in table.columns})
        try:
            want = quilar.run(alone)
        except quilar.Error as error:
            want = error.run
        assert done.console_bytes == want.console_bytes
        if done.outcome == "normal end":
            assert summary.loc[label, "TOTRT"] == want.table["TOTRT"].iloc[-1]
            assert done.result_file_bytes() == want.result_file_bytes()
        else:
            assert math.isnan(summary.loc[label, "TOTRT"])
    # A higher maximum uptake rate takes up more.
    assert summary.loc["b", "TOTRT"] > summary.loc["a", "TOTRT"]


def test_a_value_that_cannot_be_set_stops_the_sweep_before_anything_runs():
    table = pd.DataFrame({"IMAX": [3e-7, 1.23456e-7]}, index=[1, 2])
    with pytest.raises(quilar.SettingError, match="row 2: .*12345-7") as raised:
        quilar.sweep(EXAMPLE, table)
    assert raised.value.below == 1.2345e-7
    with pytest.raises(KeyError, match="Kd"):
        quilar.sweep(EXAMPLE, pd.DataFrame({"KD": [1.0]}))


def test_a_key_the_switches_leave_unread_is_warned_about():
    # A record of B of its own, above BD (SWE 0: B is derived, not read).
    base = quilar.Parameters(text=read(EXAMPLE).replace(b"INC ", b"B        6.8\nINC ", 1))
    with pytest.warns(UserWarning, match="does not read B"):
        summary, _ = quilar.sweep(base, pd.DataFrame({"B": ["7.0"]}))
    assert list(summary["outcome"]) == ["normal end"]
