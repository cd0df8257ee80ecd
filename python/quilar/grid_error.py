"""The grid's own error of an analysis's outputs, from the accuracy study.

quilar.accuracy runs the base file with its layer count doubled and more
(until first order is seen) and estimates the error of TOTRT at the final
time. The analyses need that error for every output they look at and at
every time: the same grids' values at that time go through the study's own
estimator of convergence (quilar-accuracy's observed order and Richardson
extrapolation). TOTRT comes from the study's table; another output is run
again on the study's grids. An output is compared across grids only where it
is the same quantity on every grid: a scalar (TOTRT, TOTTR, TOTSL, ...), a
single element (XR(INC+1), UXR(INC), ...: the root, the innermost layer or
face) and a per-layer column of the innermost layer; XLC(1) on a finer grid is
a thinner layer further out, so it gets no estimate.
"""

import math
from typing import Dict, NamedTuple, Optional

import numpy as np
import pandas as pd

from quilar import _quilar
from quilar.accuracy import accuracy
from quilar.design_runs import base_values


class GridError(NamedTuple):
    """errors    DataFrame, index the outputs, columns the times (s): the
                 relative error of the base grid, (value - converged) / |converged|
                 (NaN where there is no estimate)
    notes     output -> why it has no estimate ("" where it has one)
    summary   the accuracy study's verdict on TOTRT, as quilar-accuracy ends its report
    layers    the grids' layer counts, the base file's first"""

    errors: pd.DataFrame
    notes: Dict[str, str]
    summary: str
    layers: list

    def at(self, output, time):
        try:
            return float(self.errors.loc[output, time])
        except KeyError:
            return math.nan


def _counterpart(name, columns, inc, layers):
    """The name of the same quantity on a grid of `layers` layers, or None."""
    row = columns.loc[name]
    if row["kind"] == "scalar":
        return name
    fine = pd.DataFrame(_quilar.column_list(layers, int(columns.attrs["swc"])))
    if row["kind"] == "element":
        elements = list(columns.index[columns["kind"] == "element"])
        return fine[fine["kind"] == "element"]["name"].iloc[elements.index(name)]
    if row["kind"] == "layer" and row["layer"] == inc:
        stem = name.split("(")[0]
        same = [n for n in fine[fine["kind"] == "layer"]["name"]
                if n.split("(")[0] == stem and n.split("(")[1].split(")")[0] == str(layers)
                and n.endswith(name[name.index(")"):])]
        return same[0] if same else None
    return None


def _no_estimate_note(name, kind):
    if kind == "layer":
        return (f"{name} is a layer other than the innermost: on a finer grid it is another "
                "place, so the grid's error has no estimate")
    return f"no estimate of the grid's error of {name}"


def _error(layers, values):
    values = [float(v) for v in values]
    if len(values) < 2 or not all(math.isfinite(v) for v in values):
        return math.nan
    return _quilar.estimate_convergence(list(layers), values)["error"]


def grid_errors(base, outputs, times, columns, inc, jobs=None):
    """The grid's estimated relative error of every output at every time.
    `columns` is the base run's column table (Run.columns, with attrs["swc"])."""
    study = accuracy(base, jobs=jobs)
    table = study.table
    grids = table[(table["role"] == "grid") & (table["outcome"] == "normal end")]
    layers = list(dict.fromkeys(int(n) for n in grids["INC"]))
    series = {n: grids[grids["INC"] == n].sort_values("time_s") for n in layers}
    times = [float(t) for t in times]
    errors = pd.DataFrame(np.nan, index=list(outputs), columns=times)
    notes = {}
    for name in outputs:
        row = columns.loc[name]
        if name == "TOTRT":
            for t in times:
                values = [np.interp(t, series[n]["time_s"], series[n]["TOTRT"],
                                    left=np.nan, right=np.nan) for n in layers]
                errors.loc[name, t] = _error(layers, values)
            notes[name] = ""
            continue
        names = [_counterpart(name, columns, inc, n) for n in layers]
        if any(n is None for n in names):
            notes[name] = _no_estimate_note(name, row["kind"])
            continue
        per_grid = []
        for n, kept in zip(layers, names):
            grid = base.copy()
            grid["INC"] = n
            per_grid.append(base_values(grid, [kept], times, jobs=1)[0])
        for j, t in enumerate(times):
            errors.loc[name, t] = _error(layers, [v[j] for v in per_grid])
        notes[name] = ""
    return GridError(errors, notes, study.estimate.summary, layers)


def flag_text(effect, error):
    """The flag of an effect (relative) against the grid's error (relative):
    "" where the effect is larger or there is no estimate."""
    if math.isfinite(effect) and math.isfinite(error) and abs(effect) < abs(error):
        return f"inconclusive: below the grid's error of {percent(abs(error))}"
    return ""


def percent(share):
    """A share as people write it: 0.008 as "0.8 %", 0.158 as "16 %"."""
    value = 100.0 * share
    return f"{value:.0f} %" if abs(value) >= 100 else f"{value:.2g} %"


def error_or_none(errors: Optional[GridError], output, time):
    return math.nan if errors is None else errors.at(output, time)
