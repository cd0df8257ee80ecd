"""A sweep on the library's ensemble: one summary row per run, the kept
outputs as one data set whose values are the program's, refusals before
anything runs, executors, Ctrl-C."""

import concurrent.futures
import math
import os
import signal
import sys
import threading
import time

import numpy as np
import pandas as pd
import pytest

import quilar
from conftest import EXAMPLE, example_text, read


def alone(values):
    """The run of the example with the values set, as quilar.run gives it."""
    parameters = quilar.Parameters(EXAMPLE)
    parameters.set(values)
    try:
        return quilar.run(parameters)
    except quilar.Error as error:
        return error.run


def test_every_row_runs_with_its_values_and_a_failed_run_is_recorded():
    table = pd.DataFrame({"IMAX": [3e-7, 6e-7, 6e-7, 6e-7], "KM": [0.015, 0.015, 0.03, 0.03],
                          "INC": [10, 10, 20, 20], "DELTA": [100.0, 100.0, 100.0, 0.0]},
                         index=["a", "b", "c", "d"])
    summary, runs = quilar.sweep(EXAMPLE, table, jobs=3, runs=True)
    assert list(summary.index) == ["a", "b", "c", "d"]
    assert list(summary["outcome"]) == ["normal end"] * 3 + ["run failure"]
    assert list(summary["exit_status"]) == [0, 0, 0, 1]
    assert "clock does not advance" in summary.loc["d", "message"]
    # The run of row d warns of its DELTA before it fails.
    assert list(summary["warnings"])[:3] == [""] * 3
    assert summary.loc["d", "warnings"] == (
        f"{EXAMPLE} line 24: DELTA 0 is not above 0: the clock cannot advance")
    for label, done in zip(table.index, runs):
        want = alone({key: table.loc[label, key] for key in table.columns})
        assert done.console_bytes == want.console_bytes
        assert done.parameters.bytes == quilar.Parameters(EXAMPLE).set(
            {key: table.loc[label, key] for key in table.columns}).bytes
        if done.outcome == "normal end":
            assert summary.loc[label, "TOTRT"] == want.table["TOTRT"].iloc[-1]
            assert done.result_file_bytes() == want.result_file_bytes()
        else:
            assert math.isnan(summary.loc[label, "TOTRT"])
    # A higher maximum uptake rate takes up more.
    assert summary.loc["b", "TOTRT"] > summary.loc["a", "TOTRT"]


def test_the_data_holds_the_programs_values_with_units_and_goes_to_netcdf(tmp_path):
    xr = pytest.importorskip("xarray")
    rows = [{"IMAX": 6e-7}, {"INC": 4, "KM": "0.03"}, {"INC": 0}, {}]
    sweep = quilar.sweep(EXAMPLE, rows, keep=["TOTRT", "XLC(*)", "DISLAY(*)"])
    data = sweep.data
    assert isinstance(data, xr.Dataset)
    assert dict(data.sizes) == {"run": 4, "time": 25, "layer": 10}
    assert data.TOTRT.dims == ("run", "time")
    assert data.XLC.dims == ("run", "time", "layer")
    assert data.TOTRT.attrs == {"long_name": "taken up by the root so far", "units": "umol"}
    assert data.XLC.attrs["units"] == "umol/cm3"
    assert list(data.outcome.values) == ["normal end", "normal end", "error stop", "normal end"]
    assert list(data.exit_status.values) == [0, 0, 2, 0]
    assert list(data.INC.values[[1, 2]]) == [4, 0]
    for r, values in enumerate(rows):
        want = alone(values)
        if want.outcome != "normal end":
            assert np.isnan(data.TOTRT.values[r]).all()
            continue
        table = want.table
        assert (data.TOTRT.values[r] == table["TOTRT"].to_numpy()).all()
        assert (data.time_s.values[r] == table["TIME"].to_numpy()).all()
        layers = want.columns.query("kind == 'layer'")
        xlc = [name for name in layers.index if name.startswith("XLC(")]
        got = data.XLC.values[r][:, :len(xlc)]
        assert (got == table[xlc].to_numpy()).all()
        assert np.isnan(data.XLC.values[r][:, len(xlc):]).all()
    path = sweep.to_netcdf(tmp_path / "sweep.nc")
    with xr.open_dataset(path) as back:
        assert back.TOTRT.attrs["units"] == "umol"
        assert back.identical(data)


def test_chosen_times_are_exact_at_print_times_linear_between_and_nan_outside():
    xr = pytest.importorskip("xarray")
    times = [0.0, 3600.0, 5400.0, 86400.0, 1e6]
    data = quilar.sweep(EXAMPLE, {"KM": [0.015, 0.02]}, keep="TOTRT", times=times).data
    assert list(data.time.values) == times
    assert data.time.attrs["units"] == "s"
    for r, km in enumerate([0.015, 0.02]):
        table = alone({"KM": km}).table
        totrt = table.set_index("TIME")["TOTRT"]
        got = data.TOTRT.values[r]
        assert got[0] == totrt[0.0] and got[1] == totrt[3600.0] and got[3] == totrt[86400.0]
        assert totrt[3600.0] < got[2] < totrt[7200.0]
        assert math.isnan(got[4])
    assert isinstance(data, xr.Dataset)


def test_without_xarray_the_data_is_a_long_frame(monkeypatch):
    monkeypatch.setitem(sys.modules, "xarray", None)
    sweep = quilar.sweep(EXAMPLE, {"INC": [2, 3]}, keep=["TOTRT", "XLC(*)"], times=[3600.0])
    data = sweep.data
    assert list(data.columns) == ["run", "time", "time_s", "variable", "layer", "value"]
    totrt = data[data.variable == "TOTRT"]
    assert list(totrt.run) == [0, 1] and list(totrt.layer) == [-1, -1]
    assert list(data[(data.variable == "XLC") & (data.run == 1)].layer) == [1, 2, 3]
    with pytest.raises(RuntimeError, match="xarray"):
        sweep.to_netcdf("never.nc")


def test_rows_that_cannot_be_written_stop_the_sweep_before_anything_runs():
    table = pd.DataFrame({"IMAX": [3e-7, 1.23456e-7, 2e-7], "KM": [0.015, 0.015, "fast"]},
                         index=[1, 2, 3])
    with pytest.raises(quilar.SettingError, match="row 2, key IMAX: .*12345-7") as raised:
        quilar.sweep(EXAMPLE, table)
    error = raised.value
    assert isinstance(error, quilar.SweepError)
    assert error.below == 1.2345e-7
    assert error.key == "IMAX" and error.value == 1.23456e-7
    assert [(r["row"], r["key"]) for r in error.refusals] == [(2, "IMAX"), (3, "KM")]
    assert "row 3, key KM:" in str(error)
    with pytest.raises(KeyError, match="Kd"):
        quilar.sweep(EXAMPLE, pd.DataFrame({"KD": [1.0]}))
    with pytest.raises(quilar.SweepError, match="no result column .* is named TOTRX"):
        quilar.sweep(EXAMPLE, {"KM": [0.02]}, keep=["TOTRX"])


def test_a_key_the_switches_leave_unread_is_refused_or_on_request_warned_about():
    # A record of B of its own, above BD (SWE 0: B is derived, not read).
    base = quilar.Parameters(text=read(EXAMPLE).replace(b"INC ", b"B        6.8\nINC ", 1))
    with pytest.raises(quilar.SweepError, match="row 0, key B: quilar does not read B"):
        quilar.sweep(base, pd.DataFrame({"B": ["7.0"]}))
    with pytest.warns(UserWarning, match="does not read B"):
        summary, _ = quilar.sweep(base, pd.DataFrame({"B": ["7.0"]}), unread="warn")
    assert list(summary["outcome"]) == ["normal end"]
    assert "does not read B" in summary["warnings"].iloc[0]


def test_an_executor_runs_the_rows_in_chunks_with_the_same_values():
    rows = [{"KM": round(0.01 + 0.001 * i, 3), "INC": 1 + i % 7} for i in range(150)]
    here = quilar.sweep(EXAMPLE, rows, keep=["TOTRT", "XL(*)"])
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as executor:
        there = quilar.sweep(EXAMPLE, rows, keep=["TOTRT", "XL(*)"], executor=executor)
    assert there.summary.equals(here.summary)
    assert there.data.identical(here.data)
    with pytest.raises(ValueError, match="not with an executor"):
        quilar.sweep(EXAMPLE, rows, executor=executor, runs=True)


def test_ctrl_c_stops_a_sweep_under_way_with_keyboard_interrupt():
    slow = quilar.Parameters(text=example_text(INC="2000", FINTIM="100.0", DELTA="1.0"))

    def interrupt():
        time.sleep(0.3)
        os.kill(os.getpid(), signal.SIGINT)

    threading.Thread(target=interrupt).start()
    start = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        quilar.sweep(slow, {"KM": [0.015, 0.02, 0.025, 0.03]}, jobs=2)
    assert time.monotonic() - start < 5
