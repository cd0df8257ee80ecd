#!/usr/bin/python3
"""quilar-sensitivity's design on a real one-node SLURM cluster
(slurm_cluster.sh) and through real GNU parallel: --emit writes the design's
runs out through quilar-sweep, the tasks run them, and the same command
without --emit computes the indices from the store, byte for byte those of the
study run in one process. A design some of whose tasks never ran is finished
where the command runs; one made by other arguments is refused.

Usage: sensitivity_on_cluster_test.py SLURM_CLUSTER_SH QUILAR_SENSITIVITY EXAMPLE_QUIFILE
"""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

CLUSTER, SENSITIVITY, EXAMPLE = [os.path.abspath(p) for p in sys.argv[1:4]]
# A Sobol design of 32 base samples over two parameters: 128 runs.
STUDY = ["--vary", "IMAX=-50%:+100%", "--vary", "KM=-50%:+100%", "--method", "sobol",
         "--samples", "32", "--at", "6h", "--at", "1d", "--no-grid-error"]
JOB_SECONDS = 120

work = None
cluster = None
environment = None


def setUpModule():
    global work, cluster, environment
    work = tempfile.TemporaryDirectory(prefix="quilar-sensitivity-cluster-test-")
    cluster = os.path.join(os.path.realpath(work.name), "slurm")
    subprocess.run([CLUSTER, "start", cluster, "--owner", str(os.getpid())], check=True,
                   timeout=120)
    printed = subprocess.run([CLUSTER, "env", cluster], check=True, capture_output=True,
                             text=True).stdout
    environment = {name: value for name, value in os.environ.items()
                   if not re.match(r"(SLURM|SBATCH|SRUN|SALLOC|SQUEUE|SCONTROL)_", name)}
    environment.update(line.split("=", 1) for line in printed.splitlines())


def tearDownModule():
    try:
        subprocess.run([CLUSTER, "stop", cluster], check=True, timeout=120)
    finally:
        work.cleanup()


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class EmittedStudy(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(dir=work.name)
        here = cls.study("here")
        assert here.returncode == 0, here.stderr
        cls.indices = read_bytes(os.path.join(cls.folder, "here", "indices.csv"))

    @classmethod
    def study(cls, out, *more):
        return subprocess.run([SENSITIVITY, EXAMPLE] + STUDY + ["--out", out] + list(more),
                              capture_output=True, text=True, cwd=cls.folder, env=environment,
                              timeout=300)

    def assert_collected_as_here(self, out):
        collected = self.study(out)
        self.assertEqual(collected.returncode, 0, collected.stderr)
        self.assertEqual(read_bytes(os.path.join(self.folder, out, "indices.csv")),
                         self.indices)
        return collected

    def emit(self, out, *more):
        emitted = self.study(out, *more)
        self.assertEqual(emitted.returncode, 0, emitted.stderr)
        self.assertIn("the same command without --emit computes the indices", emitted.stdout)
        self.assertNotIn("then run this quilar-sweep again", emitted.stdout)
        self.assertFalse(os.path.exists(os.path.join(self.folder, out, "indices.csv")))
        return emitted

    def test_a_slurm_job_array_runs_the_design(self):
        self.emit("slurm", "--emit", "slurm", "--tasks", "3",
                  "--slurm-option=--time=00:05:00")
        submitted = subprocess.run(["sbatch", "--parsable", "slurm/runs/slurm-array.sh"],
                                   capture_output=True, text=True, cwd=self.folder,
                                   env=environment)
        self.assertEqual(submitted.returncode, 0, submitted.stderr)
        job = submitted.stdout.strip().split(";")[0]
        deadline = time.monotonic() + JOB_SECONDS
        while subprocess.run(["squeue", "--noheader", "--jobs", job], capture_output=True,
                             text=True, env=environment).stdout.strip():
            if time.monotonic() > deadline:
                subprocess.run(["scancel", job], env=environment)
                self.fail("job %s still queued after %d s" % (job, JOB_SECONDS))
            time.sleep(0.2)
        self.assertEqual(len(os.listdir(os.path.join(self.folder, "slurm", "runs", "parts"))), 3)
        self.assert_collected_as_here("slurm")

    def test_gnu_parallel_runs_the_design_and_what_never_ran_is_run_here(self):
        self.emit("parallel", "--emit", "parallel", "--tasks", "4")
        with open(os.path.join(self.folder, "parallel", "runs", "parallel-commands.txt")) as f:
            commands = f.read().splitlines()
        self.assertEqual(len(commands), 4)
        # Three of the four tasks run; the fourth's rows are left to the
        # command that collects.
        ran = subprocess.run(["parallel", "--will-cite", "--jobs", "2"],
                             input="\n".join(commands[:3]) + "\n", capture_output=True,
                             text=True, cwd=self.folder, timeout=JOB_SECONDS)
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assert_collected_as_here("parallel")
        # Collected again, it finds every run made and gives the same.
        self.assert_collected_as_here("parallel")

    def test_runs_of_another_design_are_refused(self):
        self.emit("other", "--emit", "parallel", "--seed", "7")
        refused = self.study("other")
        self.assertEqual(refused.returncode, 2)
        self.assertIn("holds the runs of another design", refused.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "other", "indices.csv")))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
