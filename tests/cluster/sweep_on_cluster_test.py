#!/usr/bin/python3
"""End to end on a real one-node SLURM cluster (slurm_cluster.sh: munged,
slurmctld and slurmd from Debian's packages) and through real GNU parallel:
the job array and the command file that quilar-sweep writes run every run of
the sweep, a failed run included, and the sweep started again afterwards
writes the summary that the same sweep run here writes, byte for byte, with
the same result files, without running anything itself. The cluster is
stopped at the end, and nothing of it is left running.

Usage: sweep_on_cluster_test.py SLURM_CLUSTER_SH QUILAR QUILAR_SWEEP EXAMPLE_QUIFILE
"""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

CLUSTER, QUILAR, SWEEP, EXAMPLE = [os.path.abspath(p) for p in sys.argv[1:5]]

# Four runs; the last has no layers, which quilar refuses with status 2.
TABLE = "KM,INC\n0.0075,5\n0.015,10\n0.03,20\n0.015,0\n"
STATUSES = ["0", "0", "0", "2"]
# A folder name that holds what a shell, printf or an #SBATCH line reads
# as its own: a blank, a quote, a percent sign and a hash.
ODD = "it's 100% a #1 sweep"
# Long enough for a slow machine; the jobs take a few seconds.
JOB_SECONDS = 60

work = None
cluster = None
environment = None


def setUpModule():
    global work, cluster, environment
    work = tempfile.TemporaryDirectory(prefix="quilar-cluster-test-")
    cluster = os.path.join(os.path.realpath(work.name), "slurm")
    # Should this test be killed before it can stop the cluster, the
    # cluster's watcher stops it once this process has gone.
    subprocess.run([CLUSTER, "start", cluster, "--owner", str(os.getpid())], check=True,
                   timeout=120)
    printed = subprocess.run([CLUSTER, "env", cluster], check=True, capture_output=True,
                             text=True).stdout
    # None of the SLURM settings of a user or of a job this test may run in.
    environment = {name: value for name, value in os.environ.items()
                   if not re.match(r"(SLURM|SBATCH|SRUN|SALLOC|SQUEUE|SCONTROL)_", name)}
    environment.update(line.split("=", 1) for line in printed.splitlines())


def processes_of(folder):
    """The processes whose command line names the folder (the daemons name
    their configuration, key and socket there)."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if folder in command and int(pid) != os.getpid():
            found.append("%s %s" % (pid, command))
    return found


def tearDownModule():
    try:
        subprocess.run([CLUSTER, "stop", cluster], check=True, timeout=120)
        left = processes_of(cluster)
        if left:
            raise AssertionError("still running after stop:\n" + "\n".join(left))
    finally:
        work.cleanup()


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def sweep(*arguments, cwd):
    return subprocess.run([SWEEP] + list(arguments), capture_output=True, text=True, cwd=cwd,
                          env=environment, timeout=120)


class EmittedSweep(unittest.TestCase):
    """Each test makes its sweep in a folder of its own, with the sweep run
    here beside it to compare with."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(dir=work.name)
        with open(self.path("sweep.csv"), "w") as f:
            f.write(TABLE)
        here = sweep(EXAMPLE, "sweep.csv", "here", "--quilar", QUILAR, "--jobs", "2",
                     cwd=self.folder)
        self.assertEqual(here.returncode, 1, here.stderr)

    def path(self, *names):
        return os.path.join(self.folder, *names)

    def assert_same_sweep_as_here(self, outdir):
        """Started again with a quilar that always fails, the sweep runs
        nothing: it finds every run finished and writes the summary."""
        collected = sweep(EXAMPLE, "sweep.csv", outdir, "--quilar", "/bin/false",
                          cwd=self.folder)
        self.assertEqual(collected.returncode, 1, collected.stderr)
        self.assertIn("1 of 4 runs failed", collected.stderr)
        summary = read_bytes(self.path(outdir, "summary.csv"))
        self.assertEqual(summary, read_bytes(self.path("here", "summary.csv")))
        rows = summary.decode().splitlines()[1:]
        self.assertEqual([row.split(",")[3] for row in rows], STATUSES)
        for run in ("run-0001", "run-0002", "run-0003"):
            self.assertEqual(read_bytes(self.path(outdir, run, "potassium.r")),
                             read_bytes(self.path("here", run, "potassium.r")), run)


class SlurmArray(EmittedSweep):
    def wait_for_job(self, job):
        """Waits until no task of the job is pending or running; gives the
        state and exit code of every task, by task number."""
        deadline = time.monotonic() + JOB_SECONDS
        while True:
            queued = subprocess.run(["squeue", "--noheader", "--jobs", job, "--format=%i"],
                                    capture_output=True, text=True, env=environment)
            if queued.returncode == 0 and not queued.stdout.strip():
                break
            if time.monotonic() > deadline:
                subprocess.run(["scancel", job], env=environment)
                self.fail("job %s still queued after %d s: %s" % (job, JOB_SECONDS,
                                                                   queued.stdout))
            time.sleep(0.2)
        shown = subprocess.run(["scontrol", "--oneliner", "show", "job", job],
                               capture_output=True, text=True, env=environment, check=True)
        tasks = {}
        for line in shown.stdout.splitlines():
            fields = dict(re.findall(r"(\w+)=(\S*)", line))
            tasks[int(fields["ArrayTaskId"])] = (fields["JobState"], fields["ExitCode"])
        return tasks

    def test_the_job_array_runs_the_sweep_as_it_runs_here(self):
        emitted = sweep(EXAMPLE, "sweep.csv", ODD, "--emit", "slurm", "--jobs", "2",
                        "--quilar", QUILAR, "--slurm-option", "--time=00:05:00",
                        "--slurm-option", "--comment=KM sweep #1", cwd=self.folder)
        self.assertEqual(emitted.returncode, 0, emitted.stderr)
        # Submitted as the sweep says, from the folder the user is in.
        submitted = subprocess.run(["sbatch", "--parsable", os.path.join(ODD, "slurm-array.sh")],
                                   capture_output=True, text=True, cwd=self.folder,
                                   env=environment)
        self.assertEqual(submitted.returncode, 0, submitted.stderr)
        job = submitted.stdout.strip().split(";")[0]
        shown = subprocess.run(["scontrol", "--oneliner", "show", "job", job],
                               capture_output=True, text=True, env=environment).stdout
        self.assertIn("Comment=KM sweep #1 ", shown)
        self.assertIn("WorkDir=%s " % self.path(ODD), shown)
        self.assertIn("ArrayTaskThrottle=2 ", shown)
        tasks = self.wait_for_job(job)
        self.assertEqual(tasks, {1: ("COMPLETED", "0:0"), 2: ("COMPLETED", "0:0"),
                                 3: ("COMPLETED", "0:0"), 4: ("FAILED", "2:0")})
        self.assertEqual(sorted(os.listdir(self.path(ODD, "slurm-logs"))),
                         ["%s_%d.log" % (job, task) for task in range(1, 5)])
        self.assert_same_sweep_as_here(ODD)


class ParallelCommands(EmittedSweep):
    def test_gnu_parallel_runs_the_sweep_as_it_runs_here(self):
        emitted = sweep(EXAMPLE, "sweep.csv", ODD, "--emit", "parallel", "--quilar", QUILAR,
                        cwd=self.folder)
        self.assertEqual(emitted.returncode, 0, emitted.stderr)
        with open(self.path(ODD, "parallel-commands.txt")) as commands:
            ran = subprocess.run(["parallel", "--will-cite", "--jobs", "2", "--joblog",
                                  self.path("joblog")], stdin=commands, cwd=self.folder,
                                 capture_output=True, text=True, timeout=JOB_SECONDS)
        # parallel's status is the number of commands that failed.
        self.assertEqual(ran.returncode, 1, ran.stderr)
        with open(self.path("joblog")) as f:
            self.assertEqual(len(f.read().splitlines()), 1 + 4)
        self.assert_same_sweep_as_here(ODD)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
