"""The ways a run of QUILAR ends other than normally, as exceptions.

Each carries the run (`run`), its console text (`console`), the program's
message (`message`, as the console shows it) and a line in the user's terms
(`detail`: the file, line and key of an error stop, the pass and part of the run
of a fault).
"""


class Error(Exception):
    """A run of QUILAR that did not end normally."""

    def __init__(self, run):
        self.run = run
        self.outcome = run.outcome
        self.exit_status = run.exit_status
        self.message = run.message
        self.detail = run.detail
        self.console = run.console
        if not run.detail or run.message in run.detail:
            text = run.detail or run.message
        else:
            text = f"{run.message}\n{run.detail}"
        super().__init__(text)


class ParameterError(Error):
    """The parameter file cannot be used (an error stop: the program's exit status 2):
    missing, a value that cannot be read, INC out of range."""


class ArithmeticFault(Error):
    """A division by zero, an invalid operation or an overflow of the model (exit
    status 1); `fault` names which."""

    def __init__(self, run):
        super().__init__(run)
        self.fault = run.fault


class RunFailure(Error):
    """The model cannot go on (no time step fits, the clock does not advance), or the
    result file's name cannot be had (exit status 1)."""


class Cancelled(Error):
    """The run was stopped by its cancel event (exit status 130)."""


_BY_OUTCOME = {
    "error stop": ParameterError,
    "arithmetic fault": ArithmeticFault,
    "run failure": RunFailure,
    "cancelled": Cancelled,
}


def raise_for_outcome(run):
    """Raises the exception of the run's outcome; nothing after a normal end."""
    error = _BY_OUTCOME.get(run.outcome)
    if error is not None:
        raise error(run)
