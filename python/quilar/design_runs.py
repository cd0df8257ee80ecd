"""The runs of an analysis's design: one run per row of parameter values, of
which only a few outputs at common times are kept.

A sensitivity design or a fit's trial points are rows of values of a few
keys; each row is the base file with those values set by the program's
writer, run in this process on several threads. Of each run only the outputs
asked for are kept, at the times asked for: exact at a print time, linear in
TIME between two print times (in double from the two single-precision values,
rounded to single precision), NaN outside the run, as the ensemble engine
gives them. The result does not depend on the number of threads.

TEMPORARY ADAPTER: the library's ensemble engine (quilar.sweep with `keep`
and `times`, over include/quilar/ensemble.h) is not part of this module yet.
Until it is, run_design makes the runs with quilar's run call in a pool of
threads and picks the kept values out of each run's table with the engine's
rule. Only _run_rows changes when the engine comes; its callers keep their
interface.
"""

import concurrent.futures
import os
import threading
from typing import List, NamedTuple

import numpy as np
import pandas as pd

from quilar import _quilar
from quilar.parameters import Parameters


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


def kept_at_times(run_times, columns, times):
    """The kept columns (one array per output, a value per print time) at
    `times` by the engine's rule: (outputs, times)."""
    run_times = np.asarray(run_times, dtype=np.float64)
    times = np.asarray(times, dtype=np.float64)
    columns = np.asarray(columns, dtype=np.float32).astype(np.float64).reshape(-1, len(run_times))
    out = np.full((len(columns), len(times)), np.nan)
    if not len(run_times):
        return out
    # The first print time at or after each time; an exact one gives its value.
    at = np.searchsorted(run_times, times, side="left")
    inside = (times >= run_times[0]) & (times <= run_times[-1])
    exact = inside & (run_times[np.minimum(at, len(run_times) - 1)] == times)
    between = inside & ~exact
    out[:, exact] = columns[:, at[exact]]
    if between.any():
        right = at[between]
        t0, t1 = run_times[right - 1], run_times[right]
        share = (times[between] - t0) / (t1 - t0)
        v0, v1 = columns[:, right - 1], columns[:, right]
        out[:, between] = (v0 + (v1 - v0) * share).astype(np.float32)
    return out


def _row_files(base, rows):
    keys = list(rows.columns)
    texts = []
    for values in rows.itertuples(index=False):
        pairs = [(key, value.item() if isinstance(value, np.generic) else value)
                 for key, value in zip(keys, values)]
        edit = _quilar.set_parameters(base.bytes, pairs)
        if not edit["ok"]:
            refused = next(s for s in edit["settings"] if not s["ok"])
            raise ValueError(f"{refused['key']}: {refused['message']}")
        texts.append(edit["bytes"])
    return texts


def _run_share(texts, first, step, name, keep, times, cancel, out):
    """The runs first, first + step, ... of the rows, into out."""
    where = None
    for i in range(first, len(texts), step):
        if cancel.is_set():
            out[i] = ("cancelled", "the analysis was stopped", None)
            continue
        result = _quilar.run(text=texts[i], name=name)
        if result.outcome != "normal end":
            out[i] = (result.outcome, result.message.decode("utf-8", "replace"), None)
            continue
        if where is None:
            names = [c["name"] for c in result.columns()]
            missing = [k for k in keep if k not in names]
            if missing:
                out[i] = ("run failure", f"the run records no column {missing[0]}", None)
                continue
            where = [names.index(k) for k in keep]
        values = result.file_values()
        out[i] = ("normal end", "", kept_at_times(values[0], values[where], times))


def _run_rows(base, rows, keep, times, jobs):
    texts = _row_files(base, rows)
    cancel = threading.Event()
    jobs = max(1, min(jobs or len(os.sched_getaffinity(0)), len(texts) or 1))
    out = [None] * len(texts)
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=jobs)
    try:
        futures = [pool.submit(_run_share, texts, first, jobs, base.name, keep, times, cancel, out)
                   for first in range(jobs)]
        for future in futures:
            future.result()
    except BaseException:
        cancel.set()
        raise
    finally:
        pool.shutdown(wait=True)
    return out


def run_design(base, rows, keep, times, jobs=None):
    """Runs `base` (Parameters) once per row of `rows` (a DataFrame, keys as
    columns, each value one its field holds) and keeps the outputs `keep` (names
    as quilar-table gives them) at `times` (s). Returns DesignRuns."""
    if not isinstance(base, Parameters):
        base = Parameters(base)
    times = np.asarray(list(times), dtype=np.float64)
    keep = list(keep)
    done = _run_rows(base, rows, keep, times, jobs)
    values = np.full((len(done), len(keep), len(times)), np.nan)
    for i, (_, _, kept) in enumerate(done):
        if kept is not None:
            values[i] = kept
    return DesignRuns(values, [d[0] for d in done], [d[1] for d in done], times, keep)


def design_frame(keys, matrix):
    """The rows of a design as a DataFrame, one column per key."""
    return pd.DataFrame(np.asarray(matrix, dtype=np.float64), columns=list(keys))
