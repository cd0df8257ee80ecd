"""The run folders of a sweep and what they tell of each run.

A folder is kept to one run at a time by the lock on its run.lock, which
quilar-run-one holds for as long as its run goes on (quilar inherits it). A
folder whose lock is held has a run under way, started by another sweep or by
GNU parallel or SLURM: the sweep neither touches it nor reports it, so a run
that is still going can never be marked, emptied or summarised.

A run has finished once its folder holds exit-status (written atomically after
quilar ended by itself). A folder whose parameter file is not the one planned
now was left by a sweep with other values: it is emptied and written anew, so
that a resumed sweep never mixes results of different parameters.
"""

import collections
import errno
import fcntl
import os

PARAMETER_FILE = "Quifile.dat"
EXIT_STATUS = "exit-status"
RUN_LOCK = "run.lock"
# What a run folder holds besides the result file, which must not be one of them.
STANDARD_ERROR = "stderr.txt"
RUN_FILES = (PARAMETER_FILE, "stdout.txt", STANDARD_ERROR, EXIT_STATUS, "exit-status.tmp",
             RUN_LOCK)

# A folder's state: "busy" when a run is under way in it, "finished" with the
# exit status, or "waiting" when its run is still to be made.
FolderState = collections.namedtuple("FolderState", "kind status")
BUSY = FolderState("busy", None)
WAITING = FolderState("waiting", None)


class FolderError(Exception):
    """A run folder cannot be made or read; the message says which and why."""


def _write_atomically(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


def _empty(folder):
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if name != RUN_LOCK and (os.path.isfile(path) or os.path.islink(path)):
            os.remove(path)


class _FolderLock:
    """The lock of one run folder, taken without waiting; held is False when a
    run holds it."""

    def __init__(self, folder):
        self.fd = os.open(os.path.join(folder, RUN_LOCK), os.O_RDWR | os.O_CREAT, 0o644)
        try:
            fcntl.flock(self.fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            self.held = True
        except OSError as error:
            if error.errno not in (errno.EWOULDBLOCK, errno.EAGAIN):
                os.close(self.fd)
                raise
            self.held = False

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        os.close(self.fd)


def _read_state(folder, data):
    """The state of a folder whose lock is held, for the planned file data;
    None when the folder holds another parameter file."""
    try:
        with open(os.path.join(folder, PARAMETER_FILE), "rb") as f:
            if f.read() != data:
                return None
    except FileNotFoundError:
        return None
    try:
        with open(os.path.join(folder, EXIT_STATUS)) as f:
            return FolderState("finished", int(f.read().strip()))
    except (FileNotFoundError, ValueError):
        return WAITING


def prepare_folders(outdir, plans):
    """Writes the parameter file of every run whose folder does not hold it
    yet, and gives the state of every folder, in the order of plans."""
    states = []
    for plan in plans:
        folder = os.path.join(outdir, plan.folder)
        try:
            os.makedirs(folder, exist_ok=True)
            with _FolderLock(folder) as lock:
                if not lock.held:
                    states.append(BUSY)
                    continue
                state = _read_state(folder, plan.data)
                if state is None:
                    _empty(folder)
                    _write_atomically(os.path.join(folder, PARAMETER_FILE), plan.data)
                    state = WAITING
                states.append(state)
        except OSError as error:
            raise FolderError("cannot prepare the run folder %s: %s"
                              % (folder, error.strerror or error))
    return states


def folder_state(outdir, plan):
    """The state of the plan's folder as it is now."""
    folder = os.path.join(outdir, plan.folder)
    try:
        with _FolderLock(folder) as lock:
            if not lock.held:
                return BUSY
            return _read_state(folder, plan.data) or WAITING
    except OSError:
        return WAITING


def result_path(outdir, plan):
    return os.path.join(outdir, plan.folder, plan.result_name)


def standard_error_path(outdir, plan):
    return os.path.join(outdir, plan.folder, STANDARD_ERROR)
