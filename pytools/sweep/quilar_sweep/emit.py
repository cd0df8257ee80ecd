"""Hands the runs of a sweep to other machines: a command file for GNU parallel
(one run-one.sh command a line, which parallel spreads over the machines of an
--sshloginfile) and a SLURM job-array script (one array task per run folder).

Both name the folders by absolute path, so the machines that run them must see
the output folder and quilar under the same paths (a shared file system). Runs
that have finished are skipped by run-one.sh, so either file can be started
again after an interruption.

Every path and option is quoted for the place it goes to: a one-line shell
command, a line of a shell script, or an #SBATCH line (which sbatch splits at
blanks, with quotes, backslashes and a # outside quotes of its own meaning).
What no such place can hold, a control character such as a line end, is
refused before anything is written.
"""

import os
import shlex

PARALLEL_COMMANDS = "parallel-commands.txt"
SLURM_SCRIPT = "slurm-array.sh"
SLURM_LOGS = "slurm-logs"

_SLURM_TEMPLATE = """#!/bin/sh
# A SLURM job array over the %(count)d run folders of this sweep: task i runs
# folder i (%(first)s to %(last)s) with run-one.sh. Submit it with sbatch;
# the log of task i is slurm-logs/JOB_i.log in the sweep's folder.
#SBATCH --job-name=quilar-sweep
#SBATCH --array=1-%(count)d%(throttle)s
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --chdir=%(outdir)s
#SBATCH --output=%(logs)s/%%A_%%a.log
%(options)sexec %(run_script)s "$(printf %(folder_format)s "$SLURM_ARRAY_TASK_ID")"
"""


class EmitError(Exception):
    """A path or option cannot be written where it must go."""


def control_character(text):
    """The first control character of text (code 0 to 31 or 127), or None."""
    return next((c for c in text if ord(c) < 32 or ord(c) == 127), None)


def _sbatch_word(text, what):
    """text as one word of an #SBATCH line."""
    if control_character(text) is not None:
        raise EmitError("%s %r holds a control character, which an #SBATCH line cannot hold"
                        % (what, text))
    if "\\" in text or ("'" in text and '"' in text):
        raise EmitError("%s %r holds a backslash or both kinds of quotes, which an #SBATCH "
                        "line cannot hold safely" % (what, text))
    if text and not any(c in text for c in " \t\"'#"):
        return text
    quote = "'" if "'" not in text else '"'
    return quote + text + quote


def check_slurm_folder(outdir):
    """A message when the output folder cannot stand in an #SBATCH line, else
    None."""
    try:
        _sbatch_word(os.path.abspath(outdir), "the output folder")
    except EmitError as error:
        return str(error)
    return None


def check_slurm_option(option):
    """A message when option cannot be an option of sbatch on an #SBATCH line,
    else None."""
    if not option.startswith("-"):
        return ("--slurm-option %r: give an option of sbatch, such as --time=01:00:00"
                % option)
    name = option.split("=", 1)[0]
    if any(c.isspace() for c in name):
        return ("--slurm-option %r: write the option and its value as one word with =, "
                "such as --time=01:00:00" % option)
    try:
        _sbatch_word(option, "--slurm-option")
    except EmitError as error:
        return str(error)
    return None


def _write(path, text, mode):
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8", errors="surrogateescape") as f:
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


def emit_slurm(outdir, plans, run_script, jobs, options):
    """Writes the SLURM job-array script (at most jobs tasks at once when jobs
    is given, with the further sbatch options given); gives its path."""
    path = os.path.join(outdir, SLURM_SCRIPT)
    absolute = os.path.abspath(outdir)
    chdir = _sbatch_word(absolute, "the output folder")
    os.makedirs(os.path.join(outdir, SLURM_LOGS), exist_ok=True)
    digits = len(plans[0].folder) - len("run-")
    # printf reads % in the folder's own path as a conversion: doubled, it is a
    # plain %.
    folder_format = absolute.replace("%", "%%") + "/run-%0" + str(digits) + "d"
    text = _SLURM_TEMPLATE % {
        "count": len(plans), "first": plans[0].folder, "last": plans[-1].folder,
        "throttle": "%%%d" % jobs if jobs else "", "outdir": chdir, "logs": SLURM_LOGS,
        "options": "".join("#SBATCH %s\n" % _sbatch_word(o, "--slurm-option") for o in options),
        "run_script": shlex.quote(os.path.abspath(run_script)),
        "folder_format": shlex.quote(folder_format)}
    _write(path, text, 0o755)
    return path
