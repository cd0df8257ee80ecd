"""QUILAR from Python: a run is a function call, its results a data frame.

    import quilar
    p = quilar.example()         # or quilar.Parameters("Quifile.dat")
    p["IMAX"] = 6e-7
    run = quilar.run(p)
    run.table["TOTRT"]           # one row per print time
    run.profile("XLC")           # print time x layer, columns indexed by DISLAY
    table, estimate = quilar.accuracy(p)   # the grid's error, as quilar-accuracy
    sweep = quilar.sweep(p, {"IMAX": [3e-7, 6e-7]}, keep="TOTRT")   # many runs, one data set
    quilar.sensitivity(p, vary={"IMAX": "-50%:+100%", "KM": "-50%:+100%"})  # Sobol indices
    quilar.fit(p, observed=frame, free=["IMAX"])   # IMAX estimated from measurements

The simulation is QUILAR's own library (the extension quilar._quilar); the
parameter file is read and written by the program's own rules, and the column
names, kinds and layers come from the program's own tables.
"""

from quilar._quilar import version as __version__
from quilar.accuracy import Accuracy, Estimate, accuracy
from quilar.errors import ArithmeticFault, Cancelled, Error, ParameterError, RunFailure
from quilar.example import example
from quilar.fitting import Fit, fit
from quilar.fitting.estimation import FitWarning
from quilar.input_error import InputError
from quilar.parameters import Parameters, RoundedValueWarning, SettingError
from quilar.results import Run, RunWarning
from quilar.runs import run
from quilar.sensitivity_analysis import Indices, sensitivity
from quilar.sweeps import Sweep, SweepError, sweep

__all__ = [
    "Accuracy",
    "ArithmeticFault",
    "Cancelled",
    "Error",
    "Estimate",
    "Fit",
    "FitWarning",
    "Indices",
    "InputError",
    "ParameterError",
    "Parameters",
    "RoundedValueWarning",
    "Run",
    "RunFailure",
    "RunWarning",
    "SettingError",
    "Sweep",
    "SweepError",
    "accuracy",
    "example",
    "fit",
    "run",
    "sensitivity",
    "sweep",
]
