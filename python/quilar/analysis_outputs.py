"""The outputs an analysis looks at and the times it looks at them: result
columns named as quilar-table names them, checked against the columns the
base run records, and times in seconds within the run."""

import math
import re

import numpy as np

from quilar import _quilar
from quilar.input_error import InputError

_TIME = re.compile(r"^\s*([+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?)\s*(s|min|h|d)?\s*$")
_SECONDS = {None: 1.0, "s": 1.0, "min": 60.0, "h": 3600.0, "d": 86400.0}
# Times an analysis looks at when none are given: the last print time and a
# few along the run.
DEFAULT_TIMES = 6


def parse_time(text):
    """A time as a user writes it: seconds (86400), or with a unit (24h, 1d,
    90min, 30s). Returns seconds."""
    if isinstance(text, (int, float, np.integer, np.floating)):
        value = float(text)
    else:
        found = _TIME.match(str(text))
        if not found:
            raise InputError(f"{text!r} is no time (seconds, or a number with s, min, h or d: "
                             "86400, 24h, 1d)")
        value = float(found.group(1)) * _SECONDS[found.group(2)]
    if not math.isfinite(value):
        raise InputError(f"{text!r} is no finite time")
    return value


def check_outputs(columns, outputs, inc, swc):
    """Refuses an output that is no column of the base run (InputError, with
    what is near it). `columns` is Run.columns."""
    for name in outputs:
        if name in columns.index:
            continue
        stem = str(name).split("(")[0]
        like = [n for n in columns.index if n.split("(")[0].lower() == stem.lower()]
        if like:
            hint = f"; this run has {', '.join(like[:3])}{' ...' if len(like) > 3 else ''}"
        else:
            hint = " (quilar-describe columns INC SWC lists them)"
        raise InputError(f"{name!r} is no result column of this run (INC {inc}, SWC {swc}){hint}")


def shown_unit(unit):
    """A unit as people read it, by the program's unit signs (umol/cm3 as µmol/cm³)."""
    return _quilar.shown_unit(unit)


def choose_times(run_times, times):
    """The times to look at: `times` as given ("all" for every print time after
    the start), checked to lie within the base run, or by default the last
    print time and a few evenly along the run."""
    run_times = [float(t) for t in run_times]
    later = [t for t in run_times if t > run_times[0]] or run_times
    if times is None:
        if len(later) <= DEFAULT_TIMES:
            return later
        picks = np.linspace(0, len(later) - 1, DEFAULT_TIMES)
        return [later[int(round(p))] for p in picks]
    if isinstance(times, str) and times == "all":
        return later
    if isinstance(times, (str, int, float)):
        times = [times]
    chosen = []
    for given in times:
        if isinstance(given, str) and given == "all":
            chosen.extend(later)
            continue
        t = parse_time(given)
        if t < run_times[0] or t > run_times[-1]:
            raise InputError(f"time {given} ({t:g} s) is outside the run, which has print times "
                             f"from {run_times[0]:g} s to {run_times[-1]:g} s")
        chosen.append(t)
    return list(dict.fromkeys(chosen))
