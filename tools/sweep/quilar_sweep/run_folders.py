"""The run folders of a sweep and what they tell of each run.

A run is finished once its folder holds exit-status (written by run-one.sh,
atomically, after quilar ends). A folder whose parameter file is not the one
planned now was left by a sweep with other values: it is emptied and written
anew, so that a resumed sweep never mixes results of different parameters.
"""

import os

from .run_plan import PARAMETER_FILE

EXIT_STATUS = "exit-status"


def _write_atomically(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


def _empty(folder):
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.isfile(path) or os.path.islink(path):
            os.remove(path)


def prepare_folders(outdir, plans):
    """Writes the parameter file of every run whose folder does not hold it yet."""
    for plan in plans:
        folder = os.path.join(outdir, plan.folder)
        wanted = plan.text.encode("latin-1")
        path = os.path.join(folder, PARAMETER_FILE)
        os.makedirs(folder, exist_ok=True)
        try:
            with open(path, "rb") as f:
                if f.read() == wanted:
                    continue
        except FileNotFoundError:
            pass
        _empty(folder)
        _write_atomically(path, wanted)


def exit_status(outdir, plan):
    """The exit status the run ended with, or None while it has not finished."""
    try:
        with open(os.path.join(outdir, plan.folder, EXIT_STATUS)) as f:
            return int(f.read().strip())
    except (FileNotFoundError, ValueError):
        return None


def result_path(outdir, plan):
    return os.path.join(outdir, plan.folder, plan.result_name)
