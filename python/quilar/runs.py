"""A run of QUILAR as a function call."""

import os
import warnings

from quilar import _quilar
from quilar.errors import raise_for_outcome
from quilar.parameters import Parameters
from quilar.progress import Watch
from quilar.results import Run, RunWarning


def run(parameters, name=None, progress=False, *, answers=None, cancel=None, strict=False):
    """Runs a parameter file and returns its Run.

    parameters  a Parameters, or the path of a parameter file (read as the program
                reads its Quifile.dat; str, bytes or os.PathLike, and an embedded NUL
                raises ValueError, as open() does)
    name        the result file's name when FILE is blank: the program's command-line
                argument (a path as above)
    progress    True for a progress bar (terminal or notebook), or a function called
                every 50 ms with the passes, TIME and FINSEC (s)
    answers     the text the name prompt reads when FILE is blank and no name is given
                (the program's standard input); without it the input has ended
    cancel      a threading.Event: once set, the run stops and raises quilar.Cancelled
    strict      True takes the run's warnings for errors, as quilar --strict: one about
                the parameter file raises quilar.ParameterError before anything is run,
                pools below zero raise quilar.RunFailure (no result to keep)

    Each of the run's warnings (run.warnings) is issued as a quilar.RunWarning.

    Raises quilar.ParameterError (an error stop), quilar.ArithmeticFault and
    quilar.RunFailure, each with the Run (the console up to the end), the program's
    message and the detail. The run lets other threads go on meanwhile, and Ctrl-C
    stops it with KeyboardInterrupt.
    """
    if isinstance(parameters, Parameters):
        source = {"text": parameters.bytes, "name": parameters.name}
    else:
        source = {"path": parameters}
    watch = Watch(progress, cancel, label=None if name is None else os.fsdecode(name))
    finished = False
    try:
        result = _quilar.run(
            **source,
            result_name=name,
            answers=answers.encode() if isinstance(answers, str) else answers,
            watch=watch, strict=bool(strict))
        finished = result.outcome == "normal end"
    finally:
        watch.close(finished)
    done = Run(result, parameters, name)
    for warning in done.warnings:
        warnings.warn(warning, stacklevel=2)
    if done.more_warnings:
        warnings.warn(RunWarning(0, "", result.more_warnings_text), stacklevel=2)
    raise_for_outcome(done)
    return done
