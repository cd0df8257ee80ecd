"""A parameter sweep: the rows of a table run by the library's ensemble, in
threads of this process or in chunks on the workers of an executor, and what
the runs kept as one data set.

    sweep = quilar.sweep("Quifile.dat", {"IMAX": [3e-7, 6e-7], "KM": [0.015, 0.03]},
                         keep=["TOTRT", "XLC(*)"], times=[21600, 43200, 86400])
    sweep.summary               # one row per run: the row's values, outcome, exit_status, ...
    sweep.data.TOTRT            # run x time, an xarray.DataArray with units and long_name
    sweep.to_netcdf("sweep.nc")
"""

import concurrent.futures
import math
import numbers
import os
import warnings

import numpy as np
import pandas as pd

from quilar import _quilar
from quilar.parameters import (Parameters, RoundedValueWarning, SettingError, _setting_value,
                               known_key)
from quilar.results import Run

# The most rows of a chunk that an executor's worker runs.
MOST_ROWS_A_CHUNK = 5000
# A table is cut into about this many chunks, so that many workers share it.
CHUNKS = 64


class SweepError(SettingError):
    """Rows that cannot be run, found before anything ran. `refusals` lists every
    problem: row (the table's label, None for the sweep as a whole), key, message,
    text, and for a value its field cannot hold, the nearest values that fit
    (below, above, below_text, above_text); `key`, `value`, `below` and `above`
    are those of the first."""

    def __init__(self, refusals, labels, table):
        self.refusals = []
        for refusal in refusals:
            row = refusal["row"]
            label = labels[row] if row >= 0 else None
            text = refusal["text"]
            if row >= 0:
                # "row 3, key IMAX: ..." counts rows from 1: the table's label instead
                text = f"row {label!r}" + text[len(f"row {row + 1}"):]
            self.refusals.append(dict(refusal, row=label, text=text))
        first = self.refusals[0]
        value = None
        if first["row"] is not None and first["key"] in table:
            value = table[first["key"]][refusals[0]["row"]]
        field = {k: first[k] for k in ("below", "above", "below_text", "above_text")}
        super().__init__(first["key"], value, "\n".join(r["text"] for r in self.refusals), field)


class Sweep:
    """What a sweep gives:

    summary  one row per run, indexed as the table: the row's values, then outcome,
             exit_status, message, warnings (the run's warnings, one a line) and, when
             TOTRT is kept, TOTRT, the last value of TOTRT the run kept
    data     the summary and the kept outputs as one frame: an xarray.Dataset with
             dimensions run, time and (for per-layer outputs) layer, where xarray is
             installed; else a pandas DataFrame of the outputs in long form
    runs     the Run of each row (runs=True), else None

    `summary, runs = quilar.sweep(...)` unpacks the first and the last."""

    def __init__(self, summary, data, runs):
        self.summary = summary
        self.data = data
        self.runs = runs

    def __iter__(self):
        return iter((self.summary, self.runs))

    def to_netcdf(self, path, **options):
        """Writes `data` (an xarray.Dataset) as a netCDF file; returns the path."""
        if not hasattr(self.data, "to_netcdf"):
            raise RuntimeError("the sweep's data is a data set only where xarray is installed")
        self.data.to_netcdf(path, **options)
        return path

    def __repr__(self):
        failed = int((self.summary["exit_status"] != 0).sum()) if len(self.summary) else 0
        return f"<quilar.Sweep {len(self.summary)} runs, {failed} not ended normally>"


def _table(table):
    """(frame, keys, columns): the table as a DataFrame for the summary, its keys,
    and each key's cells as given (None where a row leaves the base file's value)."""
    if isinstance(table, pd.DataFrame):
        frame = table
    elif isinstance(table, dict):
        frame = pd.DataFrame(table)
    else:
        rows = list(table)
        if not all(isinstance(row, dict) for row in rows):
            raise TypeError("the table must be a DataFrame, a dict of columns or a list of dicts")
        keys = list(dict.fromkeys(key for row in rows for key in row))
        frame = pd.DataFrame(rows, columns=keys)
        return frame, keys, [(key, [row.get(key) for row in rows]) for key in keys]
    keys = list(frame.columns)
    return frame, keys, [(key, frame[key]) for key in keys]


def _settings(columns):
    """Each key's cells as the library's writer takes them, converted as
    Parameters.set converts a value (None stays: the base file's value), and the
    refusal of every cell that is no value of its key's kind. A column of floats
    for a real, or of 64-bit integers, is already so."""
    converted, refusals = [], []
    for key, cells in columns:
        kind = known_key(key)["kind"]
        dtype = getattr(cells, "dtype", None)
        if dtype is not None and ((dtype == np.float64 and kind == "real") or
                                  (dtype == np.int64 and kind != "text")):
            converted.append((key, cells.tolist()))
            continue
        values = []
        for row, cell in enumerate(cells.tolist() if dtype is not None else cells):
            if cell is None or cell is pd.NA:
                values.append(None)
                continue
            try:
                values.append(_setting_value(key, cell))
            except SettingError as error:
                values.append(None)
                refusals.append(dict({"below": None, "above": None, "below_text": None,
                                      "above_text": None}, **error.field, row=row, key=key,
                                     message=error.message,
                                     text=f"row {row + 1}, key {key}: {error.message}"))
        converted.append((key, values))
    return converted, refusals


def _kept_names(keep):
    if isinstance(keep, str):
        return [keep]
    names = list(keep)
    for name in names:
        if not isinstance(name, str):
            raise TypeError(f"keep names result columns as str, not {name!r}")
    return names


def _times(times):
    if times is None:
        return []
    values = [float(t) for t in np.atleast_1d(np.asarray(times, dtype=float))]
    return values


def _run_chunk(base, name, columns, rows, keep, times, result_name, warn_unread, nearest, jobs):
    """One chunk of a sweep, run in-process where the executor runs it."""
    return _quilar.sweep(base, name, columns, rows, keep, times, result_name, warn_unread,
                         nearest, jobs, True, False, None)


def _chunks(columns, rows):
    size = max(1, min(MOST_ROWS_A_CHUNK, math.ceil(rows / CHUNKS)))
    for start in range(0, rows, size):
        stop = min(rows, start + size)
        yield start, stop, [(key, cells[start:stop]) for key, cells in columns]


def _padded(array, times, layers):
    """The array with its time (and layer) axis filled up with NaN to that length."""
    pad = [(0, 0), (0, times - array.shape[1])]
    if array.ndim == 3:
        pad.append((0, layers - array.shape[2]))
    return np.pad(array, pad, constant_values=np.nan) if any(p[1] for p in pad) else array


def _merged(parts, plan):
    """The answers of the chunks as one."""
    times = max((p["times"].shape[1] for p in parts), default=0)
    layers = plan["most_layers"]
    merged = dict(plan)
    for key in ("outcome", "message", "detail", "warnings", "results", "files"):
        merged[key] = [value for p in parts for value in p[key]]
    for key in ("exit_status", "time_count"):
        merged[key] = np.concatenate([p[key] for p in parts]) if parts else np.zeros(0, np.int64)
    merged["times"] = np.concatenate([_padded(p["times"], times, layers) for p in parts]) \
        if parts else np.zeros((0, 0))
    merged["outputs"] = [np.concatenate([_padded(p["outputs"][k], times, layers) for p in parts])
                         for k in range(len(plan["kept"]))]
    merged["cancelled"] = any(p["cancelled"] for p in parts)
    return merged


def _on_executor(executor, arguments, columns, rows, jobs, bar):
    futures = []
    try:
        for start, stop, part in _chunks(columns, rows):
            futures.append((executor.submit(_run_chunk, *arguments[:2], part, stop - start,
                                             *arguments[2:], jobs), stop - start))
        if bar is not None:
            for future in concurrent.futures.as_completed([f for f, _ in futures]):
                bar.update(dict(futures)[future])
        return [future.result() for future, _ in futures]
    except BaseException:
        for future, _ in futures:
            future.cancel()
        raise


class _Bar:
    """A tqdm bar of the rows delivered, as the ensemble's watch."""

    def __init__(self, rows):
        from tqdm.auto import tqdm

        self._bar = tqdm(total=rows, desc="quilar sweep", unit="run")

    def __call__(self, delivered, finished, rows):
        self._bar.n = delivered
        self._bar.refresh()
        return False

    def update(self, rows):
        self._bar.update(rows)

    def close(self):
        self._bar.close()


def _as_written(frame, rounded, given):
    """The table with the values written as the nearest that fits in their
    places, and one RoundedValueWarning per key that has any."""
    if not rounded:
        return frame
    written = frame.copy()
    by_key = {}
    for value in rounded:
        by_key.setdefault(value["key"], []).append(value)
        column = written.columns.get_loc(value["key"])
        if written.dtypes.iloc[column] != object and isinstance(value["written"], float):
            written[value["key"]] = written[value["key"]].astype(float)
        written.iloc[value["row"], column] = value["written"]
    for key, values in by_key.items():
        first = values[0]
        value = given[key][first["row"]]
        more = f" and {len(values) - 1} more" if len(values) > 1 else ""
        warnings.warn(RoundedValueWarning(
            key, value, first["written"], first["text"],
            f"{len(values)} of the values were written as the nearest value their field holds "
            f"(the summary shows them as written): {value!r} as {first['written']!r}{more}"),
            stacklevel=3)
    return written


def _summary(frame, answer, kept):
    summary = frame.copy()
    summary["outcome"] = answer["outcome"]
    summary["exit_status"] = np.asarray(answer["exit_status"], dtype=np.int64)
    summary["message"] = [m.decode("utf-8", "replace") for m in answer["message"]]
    summary["warnings"] = ["\n".join(w) for w in answer["warnings"]]
    names = [k["variable"] for k in kept]
    if "TOTRT" in names:
        values = answer["outputs"][names.index("TOTRT")]
        times = values.shape[1]
        present = ~np.isnan(values) & (np.arange(times) < answer["time_count"][:, None])
        at = times - 1 - np.argmax(present[:, ::-1], axis=1) if times else np.zeros(0, int)
        last = np.where(present.any(axis=1), values[np.arange(len(values)), at], np.nan) \
            if times else np.full(len(summary), np.nan)
        summary["TOTRT"] = last
    return summary


def _coordinate(values):
    """A column of the table as values of a coordinate: numbers as they are,
    anything else as its text (None as "")."""
    array = np.asarray(values)
    if array.dtype.kind in "biuf":
        return array
    return np.array(["" if v is None else os.fsdecode(v) if isinstance(v, bytes) else str(v)
                     for v in values], dtype=object)


def _dataset(summary, keys, answer, kept, chosen, labels, base):
    import xarray as xr

    version = _quilar.version
    names = {k["variable"] for k in kept}
    coords = {"run": ("run", _coordinate(list(labels)))}
    for key in keys:
        coords[key if key not in names else f"{key}_row"] = ("run", _coordinate(summary[key]))
    if chosen:
        coords["time"] = ("time", np.asarray(chosen, dtype=float),
                          {"units": "s", "long_name": "simulated time TIME, as chosen"})
    else:
        coords["time"] = ("time", np.arange(answer["times"].shape[1]),
                          {"long_name": "print time, counted from 0"})
        coords["time_s"] = (("run", "time"), answer["times"],
                            {"units": "s", "long_name": "simulated time TIME of the print time"})
    if any(k["per_layer"] for k in kept):
        coords["layer"] = ("layer", np.arange(1, answer["most_layers"] + 1),
                           {"long_name": "soil layer, 1 the outermost"})
    data = {
        "outcome": ("run", np.array(summary["outcome"], dtype=object)),
        "exit_status": ("run", summary["exit_status"].to_numpy()),
        "message": ("run", np.array(summary["message"], dtype=object)),
        "warnings": ("run", np.array(summary["warnings"], dtype=object)),
    }
    for output, values in zip(kept, answer["outputs"]):
        dims = ("run", "time", "layer") if output["per_layer"] else ("run", "time")
        # The units in plain ASCII, as UDUNITS parses them ("1" for none, as
        # the CF conventions write it): the same as quilar-sweep's store.
        attrs = {"long_name": output["meaning"], "units": output["unit"] or "1"}
        data[output["variable"]] = (dims, values, attrs)
    return xr.Dataset(data, coords=coords, attrs={"source": f"QUILAR {version}", "base": base})


def _long(answer, kept, chosen, labels):
    """The outputs in long form: run, time, time_s, variable, layer (-1 for a
    column), value; one row per value a run kept."""
    frames = []
    runs, times = answer["times"].shape
    time = np.asarray(chosen, dtype=float) if chosen else np.arange(times)
    for output, values in zip(kept, answer["outputs"]):
        layers = values.shape[2] if values.ndim == 3 else 1
        flat = values.reshape(runs, times, layers)
        present = ~np.isnan(flat) if not chosen else np.ones(flat.shape, dtype=bool)
        for r in range(runs):
            count = answer["time_count"][r]
            present[r, count:, :] = False
        r, t, j = np.nonzero(present)
        frames.append(pd.DataFrame({
            "run": np.asarray(list(labels), dtype=object)[r] if runs else [],
            "time": time[t], "time_s": answer["times"][r, t],
            "variable": output["variable"],
            "layer": j + 1 if output["per_layer"] else np.full(len(r), -1),
            "value": flat[r, t, j]}))
    if not frames:
        return pd.DataFrame(columns=["run", "time", "time_s", "variable", "layer", "value"])
    return pd.concat(frames, ignore_index=True)


def sweep(base, table, jobs=None, keep="*", times=None, executor=None, runs=False,
          progress=False, *, unread="refuse", nearest=False):
    """Runs `base` (a Parameters or a path) once for every row of `table` and keeps
    of each run the outputs asked for.

    table     a DataFrame whose columns are parameter keys (IMAX, KM, INC; Kd, not
              KD), a dict of such columns, or a list of dicts key -> value (a key a
              row leaves out keeps the base file's value, as does None). Each value
              as Parameters.set takes it: a number of the key's kind, a str as a
              user writes the value ("3e-7", the double nearest to 3e-7).
    jobs      threads that make runs (default: every core this process may use;
              with an executor, 1 in each of its tasks)
    keep      result columns named as quilar-table names them ("TOTRT", "XLC(3)"),
              "Q(*)" for a per-layer quantity in every layer ("XLC(*)"), "*" for every
              scalar column (the default)
    times     the times (s) to keep them at; None: every print time. Between two
              print times a value is linear in TIME, outside them NaN.
    executor  a concurrent.futures.Executor (a dask.distributed Client.get_executor(),
              a ProcessPoolExecutor): the rows go in chunks to its workers, each chunk
              run there in-process on `jobs` threads
    runs      also the Run of every row (not with an executor)
    progress  True for a progress bar of the runs
    unread    "refuse" (default): a row with a swept key that its run does not read
              under its switches (B unless SWE is 2, DE unless SWF is 0) is refused,
              as quilar-sweep refuses it; "warn": the value is written and the run's
              warnings say it has no effect
    nearest   a number that its field cannot hold exactly (np.linspace gives
              them) is written as the nearest value that fits: one
              RoundedValueWarning per key says so, and the summary and the data
              hold the values as written; the default refuses such a row

    Every row's file is made by the program's writer and checked with its
    lookups before anything runs; SweepError names every row and key that
    cannot be written. A run that does not end normally is recorded and the
    others go on. Ctrl-C stops the runs under way and raises KeyboardInterrupt.
    Returns a Sweep (summary, data, runs).
    """
    base = base if isinstance(base, Parameters) else Parameters(base)
    frame, keys, columns = _table(table)
    given = {key: list(cells) for key, cells in columns}
    for key in keys:
        known_key(key)
    if unread not in ("warn", "refuse"):
        raise ValueError(f"unread must be 'warn' or 'refuse', not {unread!r}")
    if jobs is not None and (not isinstance(jobs, numbers.Integral) or jobs < 1):
        raise ValueError(f"jobs must be a whole number of at least 1, not {jobs!r}")
    if runs and executor is not None:
        raise ValueError("runs=True keeps every Run in this process: not with an executor")
    keep = _kept_names(keep)
    chosen = _times(times)
    rows = len(frame)
    labels = list(frame.index)
    columns, unwritable = _settings(columns)
    nearest = bool(nearest)
    arguments = (base.bytes, base.name, keep, chosen, None, unread == "warn", nearest)

    def refuse(answer):
        refusals = sorted(unwritable + answer["refusals"], key=lambda r: r["row"])
        if refusals:
            raise SweepError(refusals, labels, given)

    if unwritable:
        refuse(_quilar.sweep(base.bytes, base.name, columns, rows, keep, chosen, None,
                             unread == "warn", nearest, jobs or 0, False, False, None))
    bar = _Bar(rows) if progress else None
    try:
        if executor is None:
            answer = _quilar.sweep(base.bytes, base.name, columns, rows, keep, chosen, None,
                                   unread == "warn", nearest, jobs or 0, True, runs, bar)
            refuse(answer)
        else:
            plan = _quilar.sweep(base.bytes, base.name, columns, rows, keep, chosen, None,
                                 unread == "warn", nearest, jobs or 0, False, False, None)
            refuse(plan)
            parts = _on_executor(executor, arguments, columns, rows, jobs or 1, bar)
            answer = _merged(parts, plan)
    finally:
        if bar is not None:
            bar.close()

    frame = _as_written(frame, answer["rounded"], given)
    for text in dict.fromkeys(w for ws in answer["warnings"] for w in ws
                              if w.startswith("quilar does not read")):
        warnings.warn(text, stacklevel=2)
    kept = answer["kept"]
    summary = _summary(frame, answer, kept)
    try:
        import xarray  # noqa: F401
    except ImportError:
        data = _long(answer, kept, chosen, labels)
    else:
        data = _dataset(summary, keys, answer, kept, chosen, labels, base.name)
    done = None
    if runs:
        done = [Run(result, Parameters(text=file, name=base.name))
                for result, file in zip(answer["results"], answer["files"])]
    return Sweep(summary, data, done)
