"""An analysis's input that cannot be used."""


class InputError(ValueError):
    """A sensitivity study's or a fit's input that cannot be used: a key that is
    no real parameter or is not read under the file's switches, a range the
    field cannot write, an output that is no result column, an observation
    outside the run. The message names it (and the line of an observations
    file); the command-line programs end with exit status 2."""
