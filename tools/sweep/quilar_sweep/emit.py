"""Hands the runs of a sweep to other machines: a command file for GNU parallel
(one run-one.sh command a line, which parallel spreads over the machines of an
--sshloginfile) and a SLURM job-array script (one array task per run folder).

Both name the folders by absolute path, so the machines that run them must see
the output folder and quilar under the same paths (a shared file system). Runs
that have finished are skipped by run-one.sh, so either file can be started
again after an interruption.
"""

import os
import shlex

PARALLEL_COMMANDS = "parallel-commands.txt"
SLURM_SCRIPT = "slurm-array.sh"
SLURM_LOGS = "slurm-logs"

_SLURM_TEMPLATE = """#!/bin/sh
# A SLURM job array over the %(count)d run folders of this sweep: task i runs
# folder i (%(first)s to %(last)s) with run-one.sh. Submit with: sbatch %(script)s
#SBATCH --job-name=quilar-sweep
#SBATCH --array=1-%(count)d%(throttle)s
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --output=%(logs)s/%%A_%%a.log
exec %(run_script)s "$(printf %(folder_format)s "$SLURM_ARRAY_TASK_ID")"
"""


def _write(path, text, mode):
    temporary = path + ".tmp"
    with open(temporary, "w") as f:
        f.write(text)
    os.chmod(temporary, mode)
    os.replace(temporary, path)


def emit_parallel(outdir, plans, run_script):
    """Writes the GNU parallel command file; gives its path."""
    path = os.path.join(outdir, PARALLEL_COMMANDS)
    script = shlex.quote(os.path.abspath(run_script))
    lines = ["%s %s\n" % (script, shlex.quote(os.path.abspath(os.path.join(outdir, p.folder))))
             for p in plans]
    _write(path, "".join(lines), 0o644)
    return path


def emit_slurm(outdir, plans, run_script, jobs):
    """Writes the SLURM job-array script (at most jobs tasks at once when jobs
    is given); gives its path."""
    path = os.path.join(outdir, SLURM_SCRIPT)
    logs = os.path.abspath(os.path.join(outdir, SLURM_LOGS))
    os.makedirs(logs, exist_ok=True)
    digits = len(plans[0].folder) - len("run-")
    # printf reads % in the folder's own path as a conversion: doubled, it is a
    # plain %.
    folder_format = os.path.abspath(outdir).replace("%", "%%") + "/run-%0" + str(digits) + "d"
    text = _SLURM_TEMPLATE % {
        "count": len(plans), "first": plans[0].folder, "last": plans[-1].folder,
        "script": shlex.quote(os.path.abspath(path)),
        "throttle": "%%%d" % jobs if jobs else "", "logs": logs,
        "run_script": shlex.quote(os.path.abspath(run_script)),
        "folder_format": shlex.quote(folder_format)}
    _write(path, text, 0o755)
    return path
