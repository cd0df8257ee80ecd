"""A sensitivity study of a parameter file: its design run through the
ensemble of runs, the estimators of its method, the grid's error beside every
index."""

import math
import warnings
from typing import NamedTuple

import numpy as np
import pandas as pd

from quilar.analysis_outputs import check_outputs, choose_times, shown_unit
from quilar.design_runs import base_values, design_frame, run_design
from quilar.field_values import nearest_values
from quilar.grid_error import flag_text, grid_errors, percent
from quilar.input_error import InputError
from quilar.parameter_ranges import base_parameters, parse_range
from quilar.parameters import PARAMETERS, RoundedValueWarning
from quilar.runs import run
from quilar.sensitivity_analysis import designs, estimators

METHODS = ("oat", "morris", "sobol")
COLUMNS = ["method", "parameter", "output", "time_s", "statistic", "value", "ci_low", "ci_high",
           "grid_error", "effect", "note"]
DEFAULT_SAMPLES = {"oat": None, "morris": 20, "sobol": 1024}


class Indices(pd.DataFrame):
    """The indices of a sensitivity study, one row per method, parameter,
    output, time and statistic: the columns of quilar-sensitivity's
    indices.csv (method, parameter, output, time_s, statistic, value, ci_low,
    ci_high), then the grid's estimated relative error of that output at that
    time (grid_error), the effect the flag compares with it (effect, relative
    to the output) and the flag (note: "inconclusive: below the grid's error of
    0.8 %", or why a value is missing).

    Besides: `samples` (every run of the design as it was run: the values as
    the fields hold them, the outcome and the outputs), `failed` (runs that did
    not end normally), `notes` (what the study had to say), `grid` (the
    GridError, or None), `method`, `ranges`.
    """

    _metadata = ["samples", "failed", "notes", "grid", "method", "ranges"]

    @property
    def _constructor(self):
        return Indices

    def plot(self, kind=None, *, output=None, time=None, statistic=None, ax=None):
        """The study's chart on a matplotlib Axes (a new figure's without `ax`):
        kind "tornado" (one at a time), "mu_sigma" (Morris), "bars" (Sobol)
        at `time` (default the last), or "time": `statistic` (default the
        method's main one) over time. Returns the Axes."""
        from quilar.sensitivity_analysis import charts

        if ax is None:
            import matplotlib.pyplot as plt

            _, ax = plt.subplots(figsize=(7, 4), layout="constrained")
        method = self.method
        output = output or self["output"].iloc[0]
        time = float(time) if time is not None else float(self["time_s"].max())
        kind = kind or {"oat": "tornado", "morris": "mu_sigma", "sobol": "bars"}[method]
        unit = self.attrs.get("units", {}).get(output, "")
        if kind == "tornado":
            return charts.tornado(ax, self, output, time, unit)
        if kind == "mu_sigma":
            return charts.mu_sigma(ax, self, output, time, unit)
        if kind == "bars":
            return charts.sobol_bars(ax, self, output, time)
        if kind == "time":
            main = {"oat": "elasticity", "morris": "mu_star", "sobol": "ST"}[method]
            return charts.over_time(ax, self, output, statistic or main)
        raise ValueError(f"kind {kind!r}: tornado, mu_sigma, bars or time")


class Design(NamedTuple):
    units: np.ndarray     # rows x parameters in the unit cube (oat: None)
    values: np.ndarray    # rows x parameters in the parameters' units, before rounding
    groups: list          # per row: what it is ("A", "B", "AB:IMAX", "trajectory 3", ...)


# ---- Designs in the parameters' units -------------------------------------------------


def _oat_design(ranges, step):
    base = np.array([r.value for r in ranges])
    rows, groups = [], []
    for i, r in enumerate(ranges):
        for end, name in ((r.low, "low"), (r.high, "high")):
            row = base.copy()
            row[i] = end
            rows.append(row)
            groups.append(f"{name}:{r.key}")
    for i, r in enumerate(ranges):
        s = step * abs(r.value) if r.value != 0 else step * (r.high - r.low)
        minus, plus = r.value - s, r.value + s
        # A parameter at the end of its range is stepped into it only.
        if r.value >= r.low > minus:
            minus = r.value
        if r.value <= r.high < plus:
            plus = r.value
        for value, name in ((minus, "minus"), (plus, "plus")):
            row = base.copy()
            row[i] = value
            rows.append(row)
            groups.append(f"{name}:{r.key}")
    return Design(None, np.array(rows), groups)


def _morris_design(ranges, trajectories, levels, seed):
    k = len(ranges)
    points = designs.morris_trajectories(trajectories, k, levels, seed)
    units = points.reshape(-1, k)
    values = np.column_stack([r.scale(units[:, i]) for i, r in enumerate(ranges)])
    groups = [f"trajectory {t + 1}" for t in range(trajectories) for _ in range(k + 1)]
    return Design(units, values, groups)


def _sobol_design(ranges, samples, seed):
    k = len(ranges)
    a, b, mixed = designs.saltelli(samples, k, seed)
    units = np.vstack([a, b] + mixed)
    values = np.column_stack([r.scale(units[:, i]) for i, r in enumerate(ranges)])
    groups = (["A"] * samples + ["B"] * samples
              + [f"AB:{r.key}" for r in ranges for _ in range(samples)])
    return Design(units, values, groups)


def _rounded(ranges, values):
    """The design's values as the fields hold them, and per key how many were
    rounded and by how much at most (relative)."""
    written = nearest_values(values)
    notes = {}
    for i, r in enumerate(ranges):
        # A value the design's arithmetic gave a few units in the last place
        # away from a value the field holds (3e-7 x 0.5) is that value.
        moved = np.abs(written[:, i] - values[:, i]) > 1e-12 * np.abs(values[:, i])
        if moved.any():
            with np.errstate(divide="ignore", invalid="ignore"):
                shift = np.abs(written[moved, i] - values[moved, i]) / np.abs(values[moved, i])
            notes[r.key] = (int(moved.sum()), float(np.nanmax(shift)) if shift.size else 0.0,
                            int(np.argmax(moved)))
    return written, notes


def _warn_rounding(ranges, values, written, notes, total):
    for key, (count, largest, first) in notes.items():
        i = [r.key for r in ranges].index(key)
        warnings.warn(RoundedValueWarning(
            key, values[first, i], written[first, i], "",
            f"{count} of the {total} values were written as the nearest value their field holds "
            f"(at most {largest:.2g} of the value away; the samples hold them as run)"),
            stacklevel=3)


# ---- Estimates ----------------------------------------------------------------


def _effect_note(effect, error, missing):
    return missing or flag_text(effect, error)


def _oat_rows(ranges, groups, written, values, base_value, output, time, error, row):
    out = []
    where = {g: i for i, g in enumerate(groups)}
    for i, r in enumerate(ranges):
        y_low = values[where[f"low:{r.key}"]]
        y_high = values[where[f"high:{r.key}"]]
        changes = {"low_change": estimators.relative_change(y_low, base_value),
                   "high_change": estimators.relative_change(y_high, base_value)}
        minus, plus = where[f"minus:{r.key}"], where[f"plus:{r.key}"]
        elastic = estimators.elasticity(r.value, base_value, written[minus, i], values[minus],
                                        written[plus, i], values[plus])
        largest = max((abs(c) for c in changes.values() if math.isfinite(c)), default=math.nan)
        for statistic, value in changes.items():
            missing = "" if math.isfinite(value) else _missing_oat(base_value)
            out.append(row(r.key, statistic, value, math.nan, math.nan, abs(value),
                           _effect_note(abs(value), error, missing)))
        missing = "" if math.isfinite(elastic) else (
            _missing_oat(base_value) or "the two steps were written as the same value")
        out.append(row(r.key, "elasticity", elastic, math.nan, math.nan, largest,
                       _effect_note(largest, error, missing)))
    return out


def _missing_oat(base_value):
    if base_value == 0.0:
        return "the output is 0 in the base run: no relative change"
    return ""


def _morris_effects(ranges, design, written):
    """Per trajectory and step: the parameter that moved, its move in the unit
    interval as written, and the rows before and after."""
    k = len(ranges)
    steps = []
    for start in range(0, len(design.groups), k + 1):
        for j in range(k):
            before, after = start + j, start + j + 1
            i = int(np.argmax(np.abs(design.units[after] - design.units[before])))
            move = ranges[i].unit_of(written[after, i]) - ranges[i].unit_of(written[before, i])
            steps.append((i, move, before, after))
    return steps


def _morris_rows(ranges, steps, values, base_value, error, row, resamples, confidence, seed):
    out = []
    effects = [[] for _ in ranges]
    for i, move, before, after in steps:
        effects[i].append((values[after] - values[before]) / move if move else math.nan)
    for i, r in enumerate(ranges):
        ee = np.array(effects[i])
        stats = estimators.morris_statistics(ee, resamples=resamples, confidence=confidence,
                                             rng=np.random.default_rng(seed + i))
        left_out = int(np.sum(~np.isfinite(ee)))
        effect = (stats["mu_star"].value / abs(base_value) if base_value else math.nan)
        missing = (f"{left_out} of {len(ee)} elementary effects left out: their runs failed"
                   if left_out else "")
        for statistic in ("mu", "mu_star", "sigma"):
            s = stats[statistic]
            note = flag_text(effect, error) or missing
            out.append(row(r.key, statistic, s.value, s.ci_low, s.ci_high, effect, note))
    return out


def _sobol_rows(ranges, groups, values, failed, error, row, resamples, confidence, seed):
    n = groups.count("A")
    f_a, f_b = values[:n], values[n:2 * n]
    f_ab = values[2 * n:].reshape(len(ranges), n)
    out = []
    if failed:
        note = (f"not computed: {failed} of {len(values)} runs failed, and Sobol indices are "
                "not computed over missing runs")
        for r in ranges:
            for statistic in ("S1", "ST"):
                out.append(row(r.key, statistic, math.nan, math.nan, math.nan, math.nan, note))
        return out
    first, total = estimators.sobol_indices(f_a, f_b, f_ab, resamples=resamples,
                                            confidence=confidence,
                                            rng=np.random.default_rng(seed))
    pooled = np.concatenate([f_a, f_b])
    spread, mean = math.sqrt(np.var(pooled)), float(np.mean(pooled))
    for i, r in enumerate(ranges):
        for statistic, s in (("S1", first[i]), ("ST", total[i])):
            if not math.isfinite(s.value):
                out.append(row(r.key, statistic, s.value, s.ci_low, s.ci_high, math.nan,
                               "the output does not vary over the design"))
                continue
            effect = math.sqrt(max(s.value, 0.0)) * spread / abs(mean) if mean else math.nan
            out.append(row(r.key, statistic, s.value, s.ci_low, s.ci_high, effect,
                           flag_text(effect, error)))
    return out


def _check_method(method, samples, levels):
    if method not in METHODS:
        raise InputError(f"method {method!r}: oat, morris or sobol")
    if samples is None:
        samples = DEFAULT_SAMPLES[method]
    if method == "morris":
        if int(levels) != levels or levels < 2 or levels % 2:
            raise InputError(f"levels {levels}: Morris's grid needs an even number of levels, "
                             "4 or more")
        if int(samples) != samples or samples < 2:
            raise InputError(f"samples {samples}: Morris needs 2 trajectories or more")
    if method == "sobol":
        if int(samples) != samples or samples < 8:
            raise InputError(f"samples {samples}: Sobol needs 8 base samples or more "
                             "(1024 for indices within a few hundredths)")
    return None if samples is None else int(samples)


def _ranges(parameters, vary):
    if not vary:
        raise InputError("no parameter to vary: give vary={KEY: 'LOW:HIGH', ...}")
    lookups = parameters._lookups()
    ranges = []
    for key, given in dict(vary).items():
        if isinstance(given, str):
            ranges.append(parse_range(parameters, key, given, lookups=lookups))
        else:
            low, high = given
            ranges.append(parse_range(parameters, key, low, high, lookups=lookups))
    return ranges


def sensitivity(base, vary, method="sobol", samples=None, outputs=None, times=None, *,
                jobs=None, seed=0, levels=4, step=0.01, grid_error=True, resamples=1000,
                confidence=0.95, runs=None):
    """A sensitivity study of the parameter file `base` (a Parameters or a path).

    vary     {KEY: "LOW:HIGH"} (3e-7:6e-7, or relative to the file's value:
             "-50%:+100%"), or {KEY: (LOW, HIGH)}: real parameters read under the
             file's switches; the ends are rounded to values the field holds
    method   "oat": each parameter alone at LOW and HIGH (low_change,
             high_change: the relative change of the output) and the elasticity
             d ln output / d ln parameter at the file's value (central
             differences, steps of `step` of the value);
             "morris": `samples` trajectories (default 20) on a grid of `levels`
             levels: mu, mu_star, sigma of the elementary effects (the change of
             the output over the whole range);
             "sobol": Saltelli's sampling on a scrambled Sobol sequence with
             `samples` base samples (default 1024; (k + 2) x samples runs):
             first-order S1 (Saltelli 2010) and total ST (Jansen) indices
    outputs  result columns as quilar-table names them (default ["TOTRT"])
    times    seconds or texts ("24h", "1d"), or "all" (every print time); default
             the last print time and a few along the run
    jobs     runs at a time (default every core); seed the design's and the
             bootstrap's; resamples and confidence of the bootstrap intervals
    grid_error  run quilar-accuracy's study at the file's values and flag every
             effect below the grid's error of its output
    runs     how the design's runs are made: runs(rows, outputs, times) with the
             rows a DataFrame of the values as written (a column per key), returns
             DesignRuns (quilar.design_runs); default: in this process, on `jobs`
             threads. quilar-sensitivity --emit gives one that runs them on a
             cluster through quilar-sweep's store.

    Every sampled value is set by the program's writer as the nearest value
    its field holds (a RoundedValueWarning per key says how many); the samples
    hold the values as run. Returns Indices (a DataFrame). Raises InputError
    for a key, range, output or time that cannot be used, and the base run's
    quilar.Error when the file as given does not run. Runs of the design that
    fail are counted (`failed`, and a warning); Sobol indices are then not
    computed.
    """
    parameters = base_parameters(base)
    samples = _check_method(method, samples, levels)
    ranges = _ranges(parameters, vary)
    keys = [r.key for r in ranges]
    if len(set(keys)) != len(keys):
        raise InputError("a key is varied twice")
    base_run = run(parameters)
    columns = base_run.columns
    inc, swc = int(parameters["INC"]), int(parameters["SWC"])
    columns.attrs["swc"] = swc
    outputs = list(outputs or ["TOTRT"])
    check_outputs(columns, outputs, inc, swc)
    table = base_run.table
    times = choose_times(table["TIME"], times)
    at_base = base_values(parameters, outputs, times, jobs)

    if method == "oat":
        design = _oat_design(ranges, step)
    elif method == "morris":
        design = _morris_design(ranges, samples, levels, seed)
    else:
        design = _sobol_design(ranges, samples, seed)
    written, rounded = _rounded(ranges, design.values)
    _warn_rounding(ranges, design.values, written, rounded, len(written))
    rows_of_design = design_frame(keys, written)
    if runs is None:
        done = run_design(parameters, rows_of_design, outputs, times, jobs)
    else:
        done = runs(rows_of_design, outputs, times)
    failed = done.failed
    notes = [r.rounded for r in ranges if r.rounded]
    if failed:
        first = next(i for i, o in enumerate(done.outcome) if o != "normal end")
        notes.append(f"{failed} of {len(written)} runs did not end normally (the first, run "
                     f"{first + 1}: {done.outcome[first]}: {done.message[first]})")
        warnings.warn(notes[-1], stacklevel=2)

    grid = None
    if grid_error:
        grid = grid_errors(parameters, outputs, times, columns, inc, jobs=jobs)
        notes.extend(f"{o}: {n}" for o, n in grid.notes.items() if n)

    steps = _morris_effects(ranges, design, written) if method == "morris" else None
    rows = []
    for o, output in enumerate(outputs):
        for t, time in enumerate(times):
            error = grid.at(output, time) if grid is not None else math.nan
            y0 = float(at_base[o, t])
            values = done.values[:, o, t]

            def row(key, statistic, value, low, high, effect, note, output=output, time=time,
                    error=error):
                return {"method": method, "parameter": key, "output": output, "time_s": time,
                        "statistic": statistic, "value": float(value), "ci_low": float(low),
                        "ci_high": float(high), "grid_error": error, "effect": float(effect),
                        "note": note}

            if method == "oat":
                rows += _oat_rows(ranges, design.groups, written, values, y0, output, time,
                                  error, row)
            elif method == "morris":
                rows += _morris_rows(ranges, steps, values, y0, error, row, resamples,
                                     confidence, seed)
            else:
                rows += _sobol_rows(ranges, design.groups, values, failed, error, row,
                                    resamples, confidence, seed)

    indices = Indices(pd.DataFrame(rows, columns=COLUMNS))
    indices.method = method
    indices.failed = failed
    indices.notes = notes
    indices.grid = grid
    indices.ranges = ranges
    indices.samples = _samples(design, ranges, written, done)
    indices.attrs["grid_errors"] = {(o, t): (grid.at(o, t) if grid is not None else math.nan)
                                    for o in outputs for t in times}
    indices.attrs["base_values"] = {(o, t): float(at_base[i, j])
                                    for i, o in enumerate(outputs) for j, t in enumerate(times)}
    indices.attrs["ranges"] = {r.key: _range_label(r) for r in ranges}
    indices.attrs["units"] = {o: shown_unit(columns.loc[o, "unit"]) for o in outputs}
    return indices


def _range_label(r):
    unit = shown_unit(PARAMETERS[r.key]["unit"])
    unit = "" if unit == "-" else unit
    return f"{r.key} {r.low:.4g} to {r.high:.4g}" + (f" {unit}" if unit else "")


def _samples(design, ranges, written, done):
    """Every run of the design: its group, the values as run, how it ended and
    the kept outputs at every time ("TOTRT@86400")."""
    frame = pd.DataFrame({"run": np.arange(1, len(written) + 1), "group": design.groups})
    for i, r in enumerate(ranges):
        frame[r.key] = written[:, i]
    frame["outcome"] = done.outcome
    frame["message"] = done.message
    for o, output in enumerate(done.outputs):
        for t, time in enumerate(done.times):
            frame[f"{output}@{time:g}"] = done.values[:, o, t]
    return frame


def effect_summary(indices):
    """One line per flag kind, for a command line's report."""
    flagged = indices[indices["note"].str.startswith("inconclusive")]
    if flagged.empty:
        return []
    worst = flagged["grid_error"].abs().max()
    return [f"{len(flagged)} of {len(indices)} indices are below the grid's error of their "
            f"output (up to {percent(worst)}): inconclusive"]
