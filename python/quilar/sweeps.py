"""A parameter sweep: one run per row of a table, runs side by side in threads."""

import concurrent.futures
import os
import threading
import warnings
from typing import List, NamedTuple

import numpy as np
import pandas as pd

from quilar.errors import Error
from quilar.parameters import Parameters, RoundedValueWarning, SettingError, known_key
from quilar.results import Run
from quilar.runs import run


class Sweep(NamedTuple):
    """What a sweep gives: `summary`, one row per run (the table's index and
    values, then outcome, exit_status, TOTRT, the final value of the uptake, and
    message), and `runs`, the Run of each row in the same order."""

    summary: pd.DataFrame
    runs: List[Run]


def _row_parameters(base, table, nearest):
    """A Parameters for every row, each value set by the program's writer, and the
    table as written (with nearest, the values rounded to what their fields hold).
    A value that cannot be set stops the sweep before anything runs, naming the
    row."""
    for key in table.columns:
        known_key(key)
    files = []
    written = table.copy()
    rounded = {}
    unread = set()
    for i, label in enumerate(table.index):
        values = {key: table[key].iloc[i] for key in table.columns}
        parameters = Parameters(text=base.bytes, name=f"{base.name} (row {label!r})")
        try:
            for note in parameters._set(values, nearest):
                rounded.setdefault(note.key, []).append(note)
                written.iloc[i, written.columns.get_loc(note.key)] = note.written
        except SettingError as error:
            raise SettingError(error.key, error.value, f"row {label!r}: {error.message}",
                               error.field) from None
        lookups = parameters._lookups()
        unread.update(key for key in values if not lookups[key]["read"])
        files.append(parameters)
    for key in sorted(unread):
        warnings.warn(f"quilar does not read {key} under the switches of some rows "
                      f"(B only when SWE is 2, DE only when SWF is 0)", stacklevel=3)
    for key, notes in rounded.items():
        first = notes[0]
        more = f" and {len(notes) - 1} more" if len(notes) > 1 else ""
        warnings.warn(RoundedValueWarning(
            key, first.value, first.written, first.text,
            f"{len(notes)} of the values were written as the nearest value their field holds "
            f"(the summary shows them as written): {first.value!r} as {first.written!r}{more}"),
            stacklevel=3)
    return files, written


def _run_row(parameters, cancel):
    try:
        return run(parameters, cancel=cancel)
    except Error as error:
        return error.run


def _final_totrt(done):
    if done.outcome != "normal end" or "TOTRT" not in done.columns.index:
        return np.nan
    totrt = done.table["TOTRT"]
    return totrt.iloc[-1] if len(totrt) else np.nan


def sweep(base, table, jobs=None, progress=False, *, nearest=False):
    """Runs `base` (a Parameters or a path) once for every row of `table`, a
    DataFrame whose columns are parameter keys (IMAX, KM, INC; Kd, not KD) and
    whose cells are values (a str is read as a user's text of the value, "3e-7").
    A value that its field cannot hold exactly stops the sweep (SettingError),
    or, with nearest=True, is written as the nearest value that fits: one
    RoundedValueWarning per key says so, and the summary holds the values as
    written (so np.linspace(1e-7, 3e-7, 7) can be a column).

    Every row's file is made before anything runs. The runs go `jobs` at a time
    (default: every core this process may use), each in a thread of its own; a run
    that does not end normally is recorded and the others go on. Ctrl-C stops the
    runs under way and raises KeyboardInterrupt. Returns a Sweep (summary, runs).
    """
    base = base if isinstance(base, Parameters) else Parameters(base)
    files, written = _row_parameters(base, table, nearest)
    jobs = jobs or len(os.sched_getaffinity(0))
    bar = None
    if progress:
        from tqdm.auto import tqdm

        bar = tqdm(total=len(files), desc="quilar sweep", unit="run")
    cancel = threading.Event()
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=jobs)
    try:
        futures = [pool.submit(_run_row, parameters, cancel) for parameters in files]
        for _ in concurrent.futures.as_completed(futures):
            if bar is not None:
                bar.update(1)
        runs = [future.result() for future in futures]
    except BaseException:
        cancel.set()
        pool.shutdown(wait=True, cancel_futures=True)
        raise
    finally:
        pool.shutdown(wait=True)
        if bar is not None:
            bar.close()

    summary = written
    summary["outcome"] = [done.outcome for done in runs]
    summary["exit_status"] = [done.exit_status for done in runs]
    summary["TOTRT"] = [_final_totrt(done) for done in runs]
    summary["message"] = [done.message for done in runs]
    return Sweep(summary, runs)
