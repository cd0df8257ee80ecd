"""A program run watched while it goes on: its wall time and its peak memory,
and a watcher that may end it (a kill at the moment a test chooses)."""
import os
import signal
import subprocess
import sys
import tempfile
import time

from harness import console
from harness.programs import words


class Outcome:
    """What one run did: its status, its output and its cost."""

    def __init__(self, status, stdout, stderr, seconds, peak_kib, own_peak_kib):
        self.status = status  # exit status, or minus the signal that ended it
        self.stdout = stdout
        self.stderr = stderr
        self.seconds = seconds
        # From wait4: counts the memory of the process that started the run as
        # well (the child began as its copy), so it bounds the program's; with
        # a small start, that of a bare Python of a few MiB rather than the
        # test's own.
        self.peak_kib = peak_kib
        # The program's own high-water mark, as last seen in /proc while it ran.
        self.own_peak_kib = own_peak_kib

    @property
    def warnings(self):
        """The lines of standard error that begin with "quilar: warning: "."""
        return console.warning_lines(self.stderr)

    @property
    def report(self):
        """Standard error without its warning lines."""
        return console.reported(self.stderr)

    def __repr__(self):
        return "status %d, %.2f s, %d KiB peak, stderr %r" % (
            self.status, self.seconds, self.peak_kib, self.stderr[:300])


def high_water_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except (OSError, ValueError):
        pass
    return 0


# The small start of a run: a bare Python (no site packages) that starts the
# program, with the signals that Python ignores back to their defaults, and
# gives on the descriptor named first the program's process id, then its exit
# status (minus the signal that ended it) and wait4's peak of it. The test
# process under pytest holds some 25 MiB, which a peak counted from a copy of
# it would hide the program's memory beneath.
SMALL_START = r"""
import os, signal, sys
report = int(sys.argv[1])
pid = os.posix_spawnp(sys.argv[2], sys.argv[2:], os.environ,
                      file_actions=[(os.POSIX_SPAWN_CLOSE, report)],
                      setsigdef=(signal.SIGPIPE, signal.SIGXFSZ))
os.write(report, b"%d\n" % pid)
_, status, usage = os.wait4(pid, 0)
os.write(report, b"%d %d\n" % (os.waitstatus_to_exitcode(status), usage.ru_maxrss))
"""


def watched_run(command, cwd, timeout=120, before_exec=None, watch=None, small_start=False,
                **options):
    """Runs the command in `cwd` with empty standard input; killed after
    `timeout` seconds.

    `before_exec` runs in the child before the program starts (a limit, say);
    `options` go to subprocess.Popen (env; user, group: the user of the run);
    `watch(pid)` is called while the run goes on and may end it. With
    `small_start` the run is started from a bare Python (SMALL_START), so that
    its peak memory is the program's within a few MiB.
    """
    out = tempfile.TemporaryFile()
    err = tempfile.TemporaryFile()
    command = words(command)
    report = None
    if small_start:
        report, write_end = os.pipe()
        command = [sys.executable, "-I", "-S", "-c", SMALL_START, str(write_end), *command]
        options["pass_fds"] = (write_end,)
    start = time.monotonic()
    proc = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL,
                            stdout=out, stderr=err, preexec_fn=before_exec, **options)
    program = proc.pid
    if small_start:
        os.close(write_end)
        report = os.fdopen(report, "rb")
        program = int(report.readline() or proc.pid)
    own_peak = 0
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid != 0:
            break
        own_peak = max(own_peak, high_water_kib(program))
        if time.monotonic() - start > timeout:
            try:
                os.kill(program, signal.SIGKILL)
            except ProcessLookupError:
                pass  # ended, and reaped by the small start
        elif watch is not None:
            watch(program)
        time.sleep(0.002)
    seconds = time.monotonic() - start
    proc.returncode = os.waitstatus_to_exitcode(status)  # reaped here, not by Popen
    peak_kib = usage.ru_maxrss
    if small_start:
        told = report.read().split()
        report.close()
        assert proc.returncode == 0 and len(told) == 2, "the small start failed: %r" % (
            err.seek(0) or err.read())
        proc.returncode, peak_kib = int(told[0]), int(told[1])
    out.seek(0)
    err.seek(0)
    return Outcome(proc.returncode, out.read(), err.read(), seconds, peak_kib, own_peak)
