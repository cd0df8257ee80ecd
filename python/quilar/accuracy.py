"""How accurate is a run? quilar-accuracy's study from Python."""

import io
import math
import operator
import types
from dataclasses import dataclass, field
from typing import List, NamedTuple, Optional

import pandas as pd

from quilar import _quilar
from quilar.errors import raise_for_outcome
from quilar.parameters import Parameters


@dataclass(frozen=True)
class Estimate:
    """What the study makes of the grids, for TOTRT at the final time.

    summary        the verdict in one line, as quilar-accuracy ends its report
    report         the whole report, as quilar-accuracy prints it
    within_tolerance, exit_status (0 within the tolerance, 4 not), tolerance
    convergence    "first order", "agreed", "other order", "slow", "diverging",
                   "oscillating", "order unchecked" or "too few grids"
    orders         the observed order of every three consecutive grids
    observed_order that of the three finest grids
    order          the order the estimate is made with (NaN for none)
    extrapolated   the estimate of the converged TOTRT (NaN for none)
    error          the relative error of the grid as given, (TOTRT - converged) /
                   converged: positive where it over-predicts (NaN for none)
    errors         the same for every grid, coarsest first
    at_least       without an estimate, the relative change over the grids that
                   the error exceeds (NaN where none)
    layers         the smallest layer count within the tolerance (None where not known),
                   with its expected passes and seconds
    volume         a smaller V that reaches the tolerance with fewer layers, where the
                   run changes only a zone near the root (None where not):
                   {"V", "outer_radius", "zone", "layers", "seconds"}
    ftd_change, delta_change
                   the relative change of TOTRT with FTD and DELTA halved (NaN where
                   not run)
    """

    summary: str
    report: str
    within_tolerance: bool
    exit_status: int
    tolerance: float
    convergence: str
    orders: List[float]
    observed_order: float
    order: float
    extrapolated: float
    error: float
    errors: List[float]
    at_least: float
    layers: Optional[int]
    layers_passes: float
    layers_seconds: float
    volume: Optional[dict] = field(default=None)
    ftd_change: float = math.nan
    delta_change: float = math.nan

    def __str__(self):
        return self.report


class Accuracy(NamedTuple):
    """What quilar.accuracy gives: `table`, TOTRT of every run of the study at
    every print time (the columns of quilar-accuracy --csv: run, role, INC, FTD,
    DELTA, outcome, passes, seconds, time_s, TOTRT), and `estimate`."""

    table: pd.DataFrame
    estimate: Estimate


def _text(value):
    return value.decode("utf-8", errors="replace")


def _estimate(study):
    e = study["estimate"]
    layers = study["layers"]
    volume = study["volume"]
    return Estimate(
        summary=_text(study["summary"]),
        report=_text(study["report"]),
        within_tolerance=study["within_tolerance"],
        exit_status=study["exit_status"],
        tolerance=study["tolerance"],
        convergence=e["kind"],
        orders=list(e["orders"]),
        observed_order=e["observed_order"],
        order=e["order_used"],
        extrapolated=e["extrapolated"],
        error=e["error"],
        errors=list(e["errors"]),
        at_least=e["at_least"],
        layers=layers["layers"] if layers["known"] else None,
        layers_passes=layers["passes"] if layers["known"] else math.nan,
        layers_seconds=layers["seconds"] if layers["known"] else math.nan,
        volume=({key: volume[key] for key in ("V", "outer_radius", "zone", "layers", "seconds")}
                if volume["known"] else None),
        ftd_change=study["ftd_change"],
        delta_change=study["delta_change"],
    )


def _raise_for_end(study):
    """The run as given did not end normally (or the study was cancelled): the
    exception of its outcome, with the program's message and detail."""
    first = study["runs"][0] if study["runs"] else None
    if study["cancelled"]:
        end = types.SimpleNamespace(outcome="cancelled", exit_status=130,
                                    message="the accuracy study was cancelled", detail="")
    elif study["user_run_ended_early"] and first is not None:
        end = types.SimpleNamespace(outcome=first["outcome"], exit_status=first["exit_status"],
                                    message=_text(first["message"]),
                                    detail=_text(first["detail"]))
    else:
        return
    end.console = ""
    end.fault = None
    raise_for_outcome(end)


def accuracy(parameters, tolerance=0.01, *, grids=None, jobs=None, progress=False,
             cancel=None):
    """The accuracy of a run's grid: runs the parameter file as given and with its
    layer count doubled and quadrupled (more while first order is not seen),
    every other parameter as it is, and with FTD (and DELTA) halved, as
    quilar-accuracy does, and estimates the error of the final TOTRT.

    parameters  a Parameters, or the path of a parameter file
    tolerance   the relative error that is good enough (0.01: 1 %), above 0 and below 1
    grids       how many grids, 2 to 8 (None: the study chooses, from 3 up to 8)
    jobs        runs at a time, 1 to 1024 (None: every core this process may use)
    progress    True for a progress bar of the study's runs, or a function called
                every 50 ms with the runs done and the runs the study means to run
    cancel      a threading.Event: once set, the study stops and raises
                quilar.Cancelled

    Returns an Accuracy (table, estimate). Where the run as given does not end
    normally, raises its quilar.ParameterError, quilar.ArithmeticFault or
    quilar.RunFailure (with the program's message; `console` is empty). Ctrl-C
    stops the study with KeyboardInterrupt. A tolerance, grids or jobs that
    quilar-accuracy would refuse raise ValueError (a NaN, 0 or 1 tolerance; 9
    grids; 0 jobs), grids or jobs that are no whole number TypeError; a study
    out of memory raises MemoryError.
    """
    if not isinstance(parameters, Parameters):
        parameters = Parameters(parameters)
    text, name = parameters.bytes, parameters.name
    # Whole numbers as given (an int, a numpy integer), checked by the study as
    # quilar-accuracy checks --grids and --jobs.
    grids = None if grids is None else operator.index(grids)
    jobs = None if jobs is None else operator.index(jobs)
    bar = None
    follow = progress if callable(progress) else None
    if progress is True:
        from tqdm.auto import tqdm

        bar = tqdm(desc="quilar accuracy", unit="run", total=0)

    def watch(done, wanted):
        if cancel is not None and cancel.is_set():
            return True
        if bar is not None:
            bar.total = wanted
            bar.n = done
            bar.refresh()
        if follow is not None:
            follow(done, wanted)
        return False

    try:
        study = _quilar.accuracy(text, name=name, tolerance=float(tolerance), grids=grids,
                                 jobs=jobs, watch=watch)
    finally:
        if bar is not None:
            bar.close()
    _raise_for_end(study)
    table = pd.read_csv(io.StringIO(_text(study["csv"])))
    return Accuracy(table, _estimate(study))
