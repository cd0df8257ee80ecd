"""Runs quilar in a folder of its own and measures what the run cost.

Shared by the robustness tests: they make a parameter file, start the program
in a fresh folder, and judge its exit status, its output, the files it leaves
and, for hostile input, its wall time and peak resident memory.
"""
import os
import shutil
import signal
import subprocess
import tempfile
import time

# The example run, shortened: ten layers, one print time. Each record holds the
# key in columns 1 to 9 and the value from column 10 on.
EXAMPLE = [
    ("FILE", "result.out"), ("INC", "10"), ("AGE", "0"), ("SWA", "0"), ("SWB", "0"),
    ("SWC", "7"), ("SWD", "0"), ("SWE", "0"), ("SWF", "1"), ("BD", "1.3"), ("T", "0.3"),
    ("CLI", "0.05"), ("FL", "0.3"), ("V", "10.0"), ("FRAOPT", "0.0"), ("DL", "1.98E-5"),
    ("Kd", "5.0"), ("UP", "1.0E-7"), ("R", "0.02"), ("LI", "1.0"), ("IMAX", "3.0E-7"),
    ("KM", "0.015"), ("CMIN", "0.002"), ("DELTA", "100.0"), ("FTD", "0.1"),
    ("PRDELH", "1.0"), ("FINTIM", "0.0"),
]


def parameter_file(**changes):
    """The example's records with some values changed, as bytes, CR LF ended."""
    lines = []
    for key, value in EXAMPLE:
        value = changes.get(key, value)
        lines.append(("%-9s%s\r\n" % (key, value)).encode("latin-1"))
    return b"".join(lines)


WARNING = b"quilar: warning: "


class Outcome:
    """What one run did: its status, its output and its cost."""

    def __init__(self, status, stdout, stderr, seconds, peak_kib, own_peak_kib):
        self.status = status  # exit status, or minus the signal that ended it
        self.stdout = stdout
        self.stderr = stderr
        self.seconds = seconds
        # From wait4: counts the memory of the test process that started the
        # run as well (the child began as its copy), so it bounds the program's.
        self.peak_kib = peak_kib
        # The program's own high-water mark, as last seen in /proc while it ran.
        self.own_peak_kib = own_peak_kib

    @property
    def warnings(self):
        """The lines of standard error that begin with "quilar: warning: "."""
        return [line for line in self.stderr.splitlines(keepends=True)
                if line.startswith(WARNING)]

    @property
    def report(self):
        """Standard error without its warning lines: what the program reports
        about how the run ended."""
        return b"".join(line for line in self.stderr.splitlines(keepends=True)
                        if not line.startswith(WARNING))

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


class Folder:
    """A fresh working folder, removed again at the end."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="quilar-robust-")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for root, dirs, _ in os.walk(self.path):
            for d in dirs:  # a test may have taken write permission away
                os.chmod(os.path.join(root, d), 0o755)
        shutil.rmtree(self.path, ignore_errors=True)

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, data):
        with open(self.file(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.file(name), "rb") as f:
            return f.read()

    def entries(self, sub="."):
        return sorted(os.listdir(os.path.join(self.path, sub)))


def run(quilar, folder, args=(), timeout=120, before_exec=None, watch=None, **options):
    """Runs quilar in `folder` with empty standard input.

    `before_exec` runs in the child before the program starts (a limit, say);
    `options` go to subprocess.Popen (user, group: the user of the run);
    `watch(pid)` is called while the run goes on and may end it. The peak
    resident memory is the child's own, from wait4.
    """
    out = tempfile.TemporaryFile()
    err = tempfile.TemporaryFile()
    start = time.monotonic()
    proc = subprocess.Popen([quilar] + list(args), cwd=folder.path, stdin=subprocess.DEVNULL,
                            stdout=out, stderr=err, preexec_fn=before_exec, **options)
    own_peak = 0
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid != 0:
            break
        own_peak = max(own_peak, high_water_kib(proc.pid))
        if time.monotonic() - start > timeout:
            os.kill(proc.pid, signal.SIGKILL)
        elif watch is not None:
            watch(proc.pid)
        time.sleep(0.002)
    seconds = time.monotonic() - start
    proc.returncode = os.waitstatus_to_exitcode(status)  # reaped here, not by Popen
    out.seek(0)
    err.seek(0)
    return Outcome(proc.returncode, out.read(), err.read(), seconds, usage.ru_maxrss, own_peak)
