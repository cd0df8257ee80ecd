"""run-one.sh, the one way a run of the sweep is made: by the sweep's own
workers, by GNU parallel from the command file and by a SLURM array task alike,
so that a run ends in the same files whoever started it. It hands the folder
to quilar-run-one with the quilar of the sweep (and --strict for a strict
sweep)."""

import os
import shlex

RUN_SCRIPT = "run-one.sh"

_TEMPLATE = """#!/bin/sh
# Runs quilar once in a run folder of this sweep: run-one.sh FOLDER.
# Written by quilar-sweep. quilar-run-one keeps the folder to one run at a
# time (run.lock), leaves alone a folder that holds exit-status (it has
# finished), and writes the exit status when quilar has ended by itself; a run
# stopped from outside (hang-up, interrupt, kill, termination) gets none, so
# that a resumed sweep runs it again.
exec %(runner)s %(quilar)s "$@"%(strict)s
"""


def write_run_script(outdir, quilar, runner, strict=False):
    """Writes OUTDIR/run-one.sh for the quilar and quilar-run-one at those
    paths, running quilar --strict when asked; gives its path."""
    path = os.path.join(outdir, RUN_SCRIPT)
    text = _TEMPLATE % {"quilar": shlex.quote(os.path.abspath(quilar)),
                        "runner": shlex.quote(os.path.abspath(runner)),
                        "strict": " --strict" if strict else ""}
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write(text)
    os.chmod(temporary, 0o755)
    os.replace(temporary, path)
    return path
