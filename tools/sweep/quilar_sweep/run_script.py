"""run-one.sh, the one way a run of the sweep is made: by the sweep's own
workers, by GNU parallel from the command file and by a SLURM array task alike,
so that a run ends in the same files whoever started it."""

import os
import shlex

RUN_SCRIPT = "run-one.sh"

_TEMPLATE = """#!/bin/sh
# Runs quilar once in a run folder of this sweep: run-one.sh FOLDER.
# Written by quilar-sweep. A folder that holds exit-status has finished and is
# left alone. The exit status is written when quilar has ended by itself; a run
# stopped from outside (hang-up, interrupt, kill, termination) gets none, so
# that a resumed sweep runs it again.
cd "$1" || exit 1
[ -f exit-status ] && exit 0
%(quilar)s </dev/null >stdout.txt 2>stderr.txt
status=$?
case $status in
  129|130|137|143) exit "$status" ;;
esac
echo "$status" >exit-status.tmp && mv -f exit-status.tmp exit-status
exit "$status"
"""


def write_run_script(outdir, quilar):
    """Writes OUTDIR/run-one.sh for the quilar at that path; gives its path."""
    path = os.path.join(outdir, RUN_SCRIPT)
    text = _TEMPLATE % {"quilar": shlex.quote(os.path.abspath(quilar))}
    temporary = path + ".tmp"
    with open(temporary, "w") as f:
        f.write(text)
    os.chmod(temporary, 0o755)
    os.replace(temporary, path)
    return path
