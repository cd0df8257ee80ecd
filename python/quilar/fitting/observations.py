"""Measurements to compare a run with: a table of times and observed result
columns, checked line by line.

    time_s,TOTRT,sd_TOTRT
    21600,6.1e-4,1.5e-5
    43200,1.22e-3,2.4e-5

The time column is time_s, time_h or time_d; every other column is named as
the result table's columns (TOTRT, XLC(1), UXR(10)) or sd_ and such a name:
the measurement's standard deviation. An empty cell is a value not measured.
A time outside the run (before its first print time or after its last), a
value that is no number, a standard deviation that is not above 0 are
refused with their line.
"""

import csv
import io
import math
import os
from typing import NamedTuple

import numpy as np
import pandas as pd

from quilar.input_error import InputError

TIME_COLUMNS = {"time_s": 1.0, "time_h": 3600.0, "time_d": 86400.0}


class Observations(NamedTuple):
    """pairs   one row per observed value: line (of the file, or the frame's
               row label), time_s, column, observed, sd (NaN where none is given)
    columns the observed result columns, in the table's order
    has_sd  column -> whether every one of its values has a standard deviation"""

    pairs: pd.DataFrame
    columns: list
    has_sd: dict


def _rows_of_csv(path):
    """(line number, dict of cells) per data line, and the header."""
    try:
        with open(path, newline="", encoding="utf-8-sig") as f:
            text = f.read()
    except UnicodeDecodeError:
        raise InputError(f"{os.fsdecode(path)}: not a CSV file of text (UTF-8)") from None
    reader = csv.reader(io.StringIO(text))
    try:
        header = next(reader)
    except StopIteration:
        raise InputError(f"{os.fsdecode(path)}: the file is empty") from None
    header = [h.strip() for h in header]
    rows = []
    for cells in reader:
        line = reader.line_num
        if not any(c.strip() for c in cells):
            continue
        if len(cells) != len(header):
            raise InputError(f"{os.fsdecode(path)} line {line}: {len(cells)} cells, but the "
                             f"header names {len(header)} columns")
        rows.append((f"line {line}", dict(zip(header, cells))))
    return header, rows


def _rows_of_frame(frame):
    header = [str(c) for c in frame.columns]
    rows = [(f"row {label!r}", dict(zip(header, values)))
            for label, values in zip(frame.index, frame.itertuples(index=False))]
    return header, rows


def _number(cell, where, column):
    if cell is None:
        return math.nan
    if isinstance(cell, str):
        text = cell.strip()
        if text == "":
            return math.nan
        try:
            value = float(text)
        except ValueError:
            raise InputError(f"{where}: {column}: {cell!r} is not a number") from None
    else:
        try:
            value = float(cell)
        except (TypeError, ValueError):
            raise InputError(f"{where}: {column}: {cell!r} is not a number") from None
        if math.isnan(value):
            return math.nan
    if not math.isfinite(value):
        raise InputError(f"{where}: {column}: {cell!r} is not a finite number")
    return value


def read_observations(source, result_columns, run_times, inc, swc):
    """The observations of `source` (a CSV file's path or a DataFrame), checked
    against the base run: its columns (Run.columns) and print times."""
    if isinstance(source, pd.DataFrame):
        header, rows = _rows_of_frame(source)
        name = "the observations"
    else:
        header, rows = _rows_of_csv(source)
        name = os.fsdecode(source)
    if len(set(header)) != len(header):
        twice = next(h for h in header if header.count(h) > 1)
        raise InputError(f"{name}: the column {twice!r} is named twice")
    times = [h for h in header if h in TIME_COLUMNS]
    if len(times) != 1:
        raise InputError(f"{name}: give one time column, time_s, time_h or time_d"
                         + (f" (there are {', '.join(times)})" if times else ""))
    time_column = times[0]
    observed, deviations = [], {}
    for h in header:
        if h == time_column:
            continue
        if h.startswith("sd_"):
            deviations[h[3:]] = h
            continue
        if h not in result_columns.index:
            stem = h.split("(")[0]
            like = [n for n in result_columns.index if n.split("(")[0].lower() == stem.lower()]
            hint = (f"; this run has {', '.join(like[:3])}" if like else
                    " (quilar-describe columns INC SWC lists them)")
            raise InputError(f"{name}: the column {h!r} is no result column of this run "
                             f"(INC {inc}, SWC {swc}){hint}")
        observed.append(h)
    for column, sd in deviations.items():
        if column not in observed:
            raise InputError(f"{name}: {sd} is the deviation of {column!r}, which is no "
                             "observed column")
    if not observed:
        raise InputError(f"{name}: no observed column (name them as the result table: TOTRT, "
                         "XLC(1), ...)")
    first, last = float(run_times[0]), float(run_times[-1])
    scale = TIME_COLUMNS[time_column]
    records = []
    for where, cells in rows:
        where = f"{name} {where}" if name != "the observations" else where
        t = _number(cells[time_column], where, time_column)
        if math.isnan(t):
            raise InputError(f"{where}: {time_column} is empty")
        seconds = t * scale
        if seconds < first or seconds > last:
            raise InputError(f"{where}: {time_column} {cells[time_column]!s} ({seconds:g} s) is "
                             f"outside the run, whose print times go from {first:g} s to "
                             f"{last:g} s")
        for column in observed:
            value = _number(cells[column], where, column)
            sd = math.nan
            if column in deviations:
                sd = _number(cells[deviations[column]], where, deviations[column])
                if not math.isnan(sd) and not sd > 0:
                    raise InputError(f"{where}: {deviations[column]}: a standard deviation is "
                                     f"above 0, not {sd:g}")
            if math.isnan(value):
                continue
            records.append((where, seconds, column, value, sd))
    pairs = pd.DataFrame(records, columns=["line", "time_s", "column", "observed", "sd"])
    has_sd = {c: bool(len(pairs[pairs["column"] == c]))
              and bool(np.all(np.isfinite(pairs.loc[pairs["column"] == c, "sd"])))
              for c in observed}
    for c in observed:
        given = pairs.loc[pairs["column"] == c, "sd"]
        if c in deviations and not has_sd[c] and np.isfinite(given).any():
            missing = pairs[(pairs["column"] == c) & ~np.isfinite(pairs["sd"])]["line"].iloc[0]
            raise InputError(f"{missing}: {deviations[c]} is empty, but other values of {c} "
                             "have one: give every value's, or none")
    return Observations(pairs, observed, has_sd)
