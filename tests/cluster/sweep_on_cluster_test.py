#!/usr/bin/python3
"""End to end on a real one-node SLURM cluster (slurm_cluster.sh: munged,
slurmctld and slurmd from Debian's packages) and through real GNU parallel:
the job array and the command file that quilar-sweep writes cut the table
into tasks, each running its chunk of rows in threads on its cores and
writing a part of the store; the sweep started again merges the parts into
sweep.nc and summary.csv, which hold what the same sweep run here holds, bit
for bit, without running anything itself. A table of any length stays within
SLURM's default MaxArraySize. The cluster is stopped at the end, and nothing
of it is left running.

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

# Twelve runs; the seventh has no layers, which quilar refuses with status 2.
TABLE = "KM,INC\n" + "".join("%s,%d\n" % (km, inc) for km, inc in (
    ("0.0075", 5), ("0.015", 10), ("0.03", 20), ("0.01", 7), ("0.02", 3), ("0.04", 12),
    ("0.015", 0), ("0.005", 8), ("0.025", 15), ("0.035", 6), ("0.045", 9), ("0.05", 11)))
# A folder name that holds what a shell or an #SBATCH line reads as its own:
# a blank, a quote, a percent sign and a hash.
ODD = "it's 100% a #1 sweep"
# Long enough for a slow machine; the jobs take a few seconds.
JOB_SECONDS = 120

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
                          env=environment, timeout=300)


def store_text(path):
    """The store as ncdump shows it, without the provenance of the command
    that made it."""
    shown = subprocess.run(["ncdump", path], capture_output=True, text=True, check=True).stdout
    return [line for line in shown.splitlines()[1:]
            if not re.match(r"\s*:(created|command_line) = ", line)]


class EmittedSweep(unittest.TestCase):
    """Each test makes its sweep in a folder of its own, with the sweep run
    here beside it to compare with."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(dir=work.name)
        with open(self.path("sweep.csv"), "w") as f:
            f.write(TABLE)
        here = sweep(EXAMPLE, "sweep.csv", "here", "--jobs", "2", "--keep", "*",
                     "--keep", "XLC(*)", cwd=self.folder)
        self.assertEqual(here.returncode, 1, here.stderr)

    def path(self, *names):
        return os.path.join(self.folder, *names)

    def assert_merged_as_here(self, outdir):
        """Started again, the sweep finds every run finished, merges the
        parts and writes the summary; it runs nothing."""
        collected = sweep(EXAMPLE, "sweep.csv", outdir, "--keep", "*", "--keep", "XLC(*)",
                          cwd=self.folder)
        self.assertEqual(collected.returncode, 1, collected.stderr)
        self.assertEqual(collected.stdout, "12 of 12 runs had finished; 0 left to run\n")
        self.assertIn("1 of 12 runs failed", collected.stderr)
        self.assertFalse(os.path.exists(self.path(outdir, "parts")))
        self.assertEqual(store_text(self.path(outdir, "sweep.nc")),
                         store_text(self.path("here", "sweep.nc")))
        summary = read_bytes(self.path(outdir, "summary.csv"))
        self.assertEqual(summary, read_bytes(self.path("here", "summary.csv")))
        self.assertEqual([row.split(",")[3] for row in summary.decode().splitlines()[1:]],
                         ["0"] * 6 + ["2"] + ["0"] * 5)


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

    def submit(self, script, *options):
        submitted = subprocess.run(["sbatch", "--parsable"] + list(options) + [script],
                                   capture_output=True, text=True, cwd=self.folder,
                                   env=environment)
        self.assertEqual(submitted.returncode, 0, submitted.stderr)
        return submitted.stdout.strip().split(";")[0]

    def test_the_job_array_runs_the_chunks_and_the_sweep_merges_them(self):
        emitted = sweep(EXAMPLE, "sweep.csv", ODD, "--emit", "slurm", "--tasks", "4",
                        "--cpus-per-task", "2", "--jobs", "2", "--keep", "*", "--keep", "XLC(*)",
                        "--slurm-option", "--time=00:05:00",
                        "--slurm-option", "--comment=KM sweep #1", cwd=self.folder)
        self.assertEqual(emitted.returncode, 0, emitted.stderr)
        # Submitted as the sweep says, from the folder the user is in.
        job = self.submit(os.path.join(ODD, "slurm-array.sh"))
        shown = subprocess.run(["scontrol", "--oneliner", "show", "job", job],
                               capture_output=True, text=True, env=environment).stdout
        self.assertIn("Comment=KM sweep #1 ", shown)
        self.assertIn("WorkDir=%s " % self.path(ODD), shown)
        self.assertIn("ArrayTaskThrottle=2 ", shown)
        self.assertIn("NumCPUs=2 ", shown)
        tasks = self.wait_for_job(job)
        # Task 3 holds rows 7 to 9, the failed run among them.
        self.assertEqual(tasks, {1: ("COMPLETED", "0:0"), 2: ("COMPLETED", "0:0"),
                                 3: ("FAILED", "1:0"), 4: ("COMPLETED", "0:0")})
        logs = sorted(os.listdir(self.path(ODD, "slurm-logs")))
        self.assertEqual(logs, ["%s_%d.log" % (job, task) for task in range(1, 5)])
        self.assertEqual(read_bytes(self.path(ODD, "slurm-logs", logs[2])),
                         b"task 3/4: rows 7 to 9: 3 runs made, 1 failed\n")
        self.assertEqual(sorted(os.listdir(self.path(ODD, "parts"))),
                         ["part-000001-000003.nc", "part-000004-000006.nc",
                          "part-000007-000009.nc", "part-000010-000012.nc"])
        self.assert_merged_as_here(ODD)

    def test_a_table_of_any_length_stays_within_the_default_array_size(self):
        with open(self.path("long.csv"), "w") as f:
            f.write("KM\n" + "".join("%.6f\n" % (0.0001 + 1e-6 * i) for i in range(25000)))
        emitted = sweep(EXAMPLE, "long.csv", "long", "--emit", "slurm", "--keep", "TOTRT",
                        cwd=self.folder)
        self.assertEqual(emitted.returncode, 0, emitted.stderr)
        self.assertIn("an array of 1000 tasks over 25000 rows", emitted.stdout)
        # sbatch takes the whole array; held, so that nothing of it runs.
        job = self.submit(os.path.join("long", "slurm-array.sh"), "--hold")
        shown = subprocess.run(["scontrol", "--oneliner", "show", "job", job + "_1000"],
                               capture_output=True, text=True, env=environment)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertIn("ArrayTaskId=1000 ", shown.stdout)
        subprocess.run(["scancel", job], env=environment, check=True)


class ParallelCommands(EmittedSweep):
    def test_gnu_parallel_runs_the_chunks_and_the_sweep_merges_them(self):
        emitted = sweep(EXAMPLE, "sweep.csv", ODD, "--emit", "parallel", "--tasks", "3",
                        "--cpus-per-task", "2", "--keep", "*", "--keep", "XLC(*)",
                        cwd=self.folder)
        self.assertEqual(emitted.returncode, 0, emitted.stderr)
        with open(self.path(ODD, "parallel-commands.txt")) as commands:
            ran = subprocess.run(["parallel", "--will-cite", "--jobs", "2", "--joblog",
                                  self.path("joblog")], stdin=commands, cwd=self.folder,
                                 capture_output=True, text=True, timeout=JOB_SECONDS)
        # parallel's status is the number of commands that failed: the task
        # with the failed run.
        self.assertEqual(ran.returncode, 1, ran.stderr)
        with open(self.path("joblog")) as f:
            self.assertEqual(len(f.read().splitlines()), 1 + 3)
        self.assert_merged_as_here(ODD)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
