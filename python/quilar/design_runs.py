"""The runs of an analysis's design: one run per row of parameter values, of
which only a few outputs at common times are kept.

A sensitivity design or a fit's trial points are rows of values of a few
keys; each row is the base file with those values set by the program's
writer, run by the library's ensemble (quilar.sweep) in threads of this
process, no process and no Run per row. Of each run only the outputs asked
for are kept, at the times asked for: exact at a print time, linear in TIME
between two print times (in double from the two single-precision values,
rounded to single precision), NaN outside the run. The result does not depend
on the number of threads.
"""

from typing import List, NamedTuple

import numpy as np
import pandas as pd

from quilar.parameters import Parameters
from quilar.sweeps import sweep


class DesignRuns(NamedTuple):
    """values    (rows, outputs, times): the kept values, NaN for a run that did
                 not end normally (and outside a run)
    outcome   per row: "normal end", "error stop", "arithmetic fault", ...
    message   per row: the program's words for an early end ("" for none)
    times     the times (s) of the values
    outputs   the kept outputs' names"""

    values: np.ndarray
    outcome: List[str]
    message: List[str]
    times: np.ndarray
    outputs: List[str]

    @property
    def failed(self):
        return sum(outcome != "normal end" for outcome in self.outcome)


def _outputs(data, keep, rows, times):
    """The kept values as (rows, outputs, times), from the sweep's data set (or
    its long form, where xarray is not installed)."""
    values = np.full((rows, len(keep), times), np.nan)
    if hasattr(data, "data_vars"):
        for k, name in enumerate(keep):
            values[:, k, :] = np.asarray(data[name].values, dtype=np.float64).reshape(rows, times)
        return values
    for k, name in enumerate(keep):
        part = data[data["variable"] == name]
        values[:, k, :] = part["value"].to_numpy(dtype=np.float64).reshape(rows, times)
    return values


def run_design(base, rows, keep, times, jobs=None):
    """Runs `base` (Parameters) once per row of `rows` (a DataFrame, keys as
    columns, each value one its field holds) and keeps the outputs `keep` (names
    as quilar-table gives them) at `times` (s). Returns DesignRuns."""
    if not isinstance(base, Parameters):
        base = Parameters(base)
    times = np.asarray(list(times), dtype=np.float64)
    keep = list(keep)
    rows = rows.reset_index(drop=True)
    done = sweep(base, rows, jobs=jobs, keep=keep, times=times, unread="refuse")
    outcome = list(done.summary["outcome"])
    values = _outputs(done.data, keep, len(rows), len(times))
    values[np.array([o != "normal end" for o in outcome], dtype=bool)] = np.nan
    return DesignRuns(values, outcome, list(done.summary["message"]), times, keep)


# How quilar-sweep's store names the ends of runs (its outcome's flag_meanings).
_STORED_OUTCOMES = ("normal end", "error stop", "arithmetic fault", "run failure")


def stored_runs(path, rows, keep, times):
    """The runs of a design from the store quilar-sweep wrote at `path`
    (sweep.nc) for a table of `rows` rows, keeping `keep` at `times` (s):
    DesignRuns, each value the number its field reads as, as run_design gives
    it. A run the store does not have as finished counts as not ended."""
    import xarray as xr

    from quilar import _quilar

    times = np.asarray(list(times), dtype=np.float64)
    keep = list(keep)
    with xr.open_dataset(path, decode_times=False, mask_and_scale=False) as store:
        if store.sizes["run"] != rows or not np.array_equal(store["time"].values, times):
            raise ValueError(f"{path} holds the runs of another design")
        values = np.full((rows, len(keep), len(times)), np.nan)
        for k, name in enumerate(keep):
            stored = np.asarray(store[name].values, dtype=np.float32).reshape(rows, len(times))
            values[:, k, :] = _quilar.file_numbers(stored)
        codes = store["outcome"].values
        outcome = [_STORED_OUTCOMES[c] if 0 <= c < len(_STORED_OUTCOMES) else "not finished"
                   for c in codes.tolist()]
        message = [str(m) if isinstance(m, str) else "" for m in store["message"].values.tolist()]
    values[np.array([o != "normal end" for o in outcome], dtype=bool)] = np.nan
    return DesignRuns(values, outcome, message, times, keep)


def base_values(base, keep, times, jobs=None):
    """The kept outputs of the base file itself at `times`: (outputs, times)."""
    return run_design(base, pd.DataFrame(index=[0]), keep, times, jobs).values[0]


def design_frame(keys, matrix):
    """The rows of a design as a DataFrame, one column per key."""
    return pd.DataFrame(np.asarray(matrix, dtype=np.float64), columns=list(keys))
