"""Runs the waiting runs of a sweep on this machine, a number at a time.

With the sweep's own quilar, quilar-run-batch makes all of them, with quilar's
code in worker processes (no process is started per run); with another quilar,
each run is run-one.sh. Either way the runs go in a session of their own, so
that an interrupt reaches the sweep alone: the sweep then stops every run under
way as a whole, and no stopped run is recorded as finished, so the next sweep
runs it again. The runs also read a pipe whose other end only the sweep holds,
and end when it reaches its end: a sweep that is killed outright takes its runs
with it, and no run it started goes on writing into a folder that a resumed
sweep uses.
"""

import concurrent.futures
import os
import signal
import subprocess
import threading

from .run_folders import folder_state

POLL_SECONDS = 0.5
UNTIL_INPUT_ENDS = "--until-input-ends"


class Interrupted(Exception):
    """The sweep was told to stop (interrupt, termination or hang-up)."""


def _raise_interrupted(signum, frame):
    raise Interrupted()


class _Runs:
    """The runs under way, so that they can all be stopped at once."""

    def __init__(self, run_script, outdir):
        self.run_script = run_script
        self.outdir = outdir
        self.lock = threading.Lock()
        self.running = set()
        self.stopping = False

    def run(self, plan):
        with self.lock:
            if self.stopping:
                return None
            process = subprocess.Popen(
                ["/bin/sh", self.run_script, os.path.join(self.outdir, plan.folder),
                 UNTIL_INPUT_ENDS],
                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True)
            self.running.add(process)
        try:
            process.wait()
        finally:
            process.stdin.close()
            with self.lock:
                self.running.discard(process)
        return folder_state(self.outdir, plan)

    def stop(self):
        with self.lock:
            self.stopping = True
            for process in self.running:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass


def _run_in_batch(outdir, plans, jobs, batch, progress, strict):
    """Every plan through one quilar-run-batch (its runs those of quilar
    --strict when asked); True unless the sweep was stopped."""
    stop_signals = (signal.SIGTERM, signal.SIGHUP)
    previous = {s: signal.signal(s, _raise_interrupted) for s in stop_signals}
    process = None
    try:
        process = subprocess.Popen([batch] + (["--strict"] if strict else []) + [str(jobs)],
                                   stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        folders = [os.path.abspath(os.path.join(outdir, plan.folder)) for plan in plans]
        process.stdin.write(os.fsencode("".join(f + "\n" for f in folders) + "\n"))
        process.stdin.flush()
        for line in process.stdout:
            words = line.split()
            if len(words) == 2:  # the run it made, marked finished with this status
                progress.run_ended(int(words[1]))
                continue
            state = folder_state(outdir, plans[int(words[0])])
            if state.kind == "finished":
                progress.run_ended(state.status)
        process.wait()
        return True
    except (KeyboardInterrupt, Interrupted):
        if process is not None:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            process.wait()
        return False
    finally:
        if process is not None:
            process.stdin.close()
        for s, handler in previous.items():
            signal.signal(s, handler)


def run_locally(outdir, plans, jobs, run_script, progress, batch=None, strict=False):
    """Runs every plan given, through quilar-run-batch when it is given (the
    run script says itself whether its runs are strict); True unless the sweep
    was stopped."""
    if batch is not None:
        return _run_in_batch(outdir, plans, jobs, batch, progress, strict) if plans else True
    runs = _Runs(run_script, outdir)
    stop_signals = (signal.SIGTERM, signal.SIGHUP)
    previous = {s: signal.signal(s, _raise_interrupted) for s in stop_signals}
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            waiting = {pool.submit(runs.run, plan) for plan in plans}
            try:
                while waiting:
                    done, waiting = concurrent.futures.wait(
                        waiting, timeout=POLL_SECONDS,
                        return_when=concurrent.futures.FIRST_COMPLETED)
                    for future in done:
                        state = future.result()
                        if state is not None and state.kind == "finished":
                            progress.run_ended(state.status)
            except (KeyboardInterrupt, Interrupted):
                runs.stop()
                for future in waiting:
                    future.cancel()
                return False
        return True
    finally:
        for s, handler in previous.items():
            signal.signal(s, handler)
