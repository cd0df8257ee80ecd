"""End to end on a real one-node SLURM cluster (slurm_cluster.sh: munged,
slurmctld and slurmd from Debian's packages) and through real GNU parallel:
the job array and the command file that quilar-sweep writes cut the table
into tasks, each running its chunk of rows in threads on its cores and
writing a part of the store; the sweep started again merges the parts into
sweep.nc and summary.csv, which hold what the same sweep run here holds, bit
for bit, without running anything itself. A table of any length stays within
SLURM's default MaxArraySize. The cluster is stopped at the end, and nothing
of it is left running.
"""

import os
import re
import subprocess

import pytest

from harness.parameter_files import EXAMPLE
from harness.programs import program
from harness.slurm import slurm_cluster, submit, wait_for_job

SWEEP = program("quilar-sweep")

# Twelve runs; the seventh has no layers, which quilar refuses with status 2.
TABLE = "KM,INC\n" + "".join("%s,%d\n" % (km, inc) for km, inc in (
    ("0.0075", 5), ("0.015", 10), ("0.03", 20), ("0.01", 7), ("0.02", 3), ("0.04", 12),
    ("0.015", 0), ("0.005", 8), ("0.025", 15), ("0.035", 6), ("0.045", 9), ("0.05", 11)))
# A folder name that holds what a shell or an #SBATCH line reads as its own:
# a blank, a quote, a percent sign and a hash.
ODD = "it's 100% a #1 sweep"
# Long enough for a slow machine; the jobs take a few seconds.
JOB_SECONDS = 120


@pytest.fixture(scope="module")
def environment(module_folder):
    """The cluster, started for the tests of this file and stopped after
    them: the environment its commands take."""
    with slurm_cluster(module_folder.path) as environment:
        yield environment


def sweep(environment, *arguments, cwd):
    return subprocess.run([SWEEP] + list(arguments), capture_output=True, text=True, cwd=cwd,
                          env=environment, timeout=300)


def store_text(path):
    """The store as ncdump shows it, without the provenance of the command
    that made it."""
    shown = subprocess.run(["ncdump", path], capture_output=True, text=True, check=True).stdout
    return [line for line in shown.splitlines()[1:]
            if not re.match(r"\s*:(created|command_line) = ", line)]


@pytest.fixture
def here(environment, folder):
    """The folder of a test's sweep, with the sweep run here beside it to
    compare with."""
    folder.write("sweep.csv", TABLE)
    done = sweep(environment, EXAMPLE, "sweep.csv", "here", "--jobs", "2", "--keep", "*",
                 "--keep", "XLC(*)", cwd=folder.path)
    assert done.returncode == 1, done.stderr
    return folder


def assert_merged_as_here(environment, folder, outdir):
    """Started again, the sweep finds every run finished, merges the parts
    and writes the summary; it runs nothing."""
    collected = sweep(environment, EXAMPLE, "sweep.csv", outdir, "--keep", "*", "--keep",
                      "XLC(*)", cwd=folder.path)
    assert collected.returncode == 1, collected.stderr
    assert collected.stdout == "12 of 12 runs had finished; 0 left to run\n"
    assert "1 of 12 runs failed" in collected.stderr
    assert not os.path.exists(folder.file(outdir, "parts"))
    assert store_text(folder.file(outdir, "sweep.nc")) == store_text(folder.file("here",
                                                                                 "sweep.nc"))
    summary = folder.read(outdir, "summary.csv")
    assert summary == folder.read("here", "summary.csv")
    assert [row.split(",")[3] for row in summary.decode().splitlines()[1:]] == (
        ["0"] * 6 + ["2"] + ["0"] * 5)


def test_the_job_array_runs_the_chunks_and_the_sweep_merges_them(environment, here):
    emitted = sweep(environment, EXAMPLE, "sweep.csv", ODD, "--emit", "slurm", "--tasks", "4",
                    "--cpus-per-task", "2", "--jobs", "2", "--keep", "*", "--keep", "XLC(*)",
                    "--slurm-option", "--time=00:05:00",
                    "--slurm-option", "--comment=KM sweep #1", cwd=here.path)
    assert emitted.returncode == 0, emitted.stderr
    # Submitted as the sweep says, from the folder the user is in.
    job = submit(environment, here.path, os.path.join(ODD, "slurm-array.sh"))
    shown = subprocess.run(["scontrol", "--oneliner", "show", "job", job],
                           capture_output=True, text=True, env=environment).stdout
    assert "Comment=KM sweep #1 " in shown
    assert "WorkDir=%s " % here.file(ODD) in shown
    assert "ArrayTaskThrottle=2 " in shown
    assert "NumCPUs=2 " in shown
    tasks = wait_for_job(environment, job, JOB_SECONDS)
    # Task 3 holds rows 7 to 9, the failed run among them.
    assert tasks == {1: ("COMPLETED", "0:0"), 2: ("COMPLETED", "0:0"),
                     3: ("FAILED", "1:0"), 4: ("COMPLETED", "0:0")}
    logs = here.entries(ODD, "slurm-logs")
    assert logs == ["%s_%d.log" % (job, task) for task in range(1, 5)]
    assert here.read(ODD, "slurm-logs", logs[2]) == b"task 3/4: rows 7 to 9: 3 runs made, 1 failed\n"
    assert here.entries(ODD, "parts") == ["part-000001-000003.nc", "part-000004-000006.nc",
                                          "part-000007-000009.nc", "part-000010-000012.nc"]
    assert_merged_as_here(environment, here, ODD)


def test_a_table_of_any_length_stays_within_the_default_array_size(environment, here):
    here.write("long.csv", "KM\n" + "".join("%.6f\n" % (0.0001 + 1e-6 * i) for i in range(25000)))
    emitted = sweep(environment, EXAMPLE, "long.csv", "long", "--emit", "slurm", "--keep", "TOTRT",
                    cwd=here.path)
    assert emitted.returncode == 0, emitted.stderr
    assert "an array of 1000 tasks over 25000 rows" in emitted.stdout
    # sbatch takes the whole array; held, so that nothing of it runs.
    job = submit(environment, here.path, os.path.join("long", "slurm-array.sh"), "--hold")
    shown = subprocess.run(["scontrol", "--oneliner", "show", "job", job + "_1000"],
                           capture_output=True, text=True, env=environment)
    assert shown.returncode == 0, shown.stderr
    assert "ArrayTaskId=1000 " in shown.stdout
    subprocess.run(["scancel", job], env=environment, check=True)


def test_gnu_parallel_runs_the_chunks_and_the_sweep_merges_them(environment, here):
    emitted = sweep(environment, EXAMPLE, "sweep.csv", ODD, "--emit", "parallel", "--tasks", "3",
                    "--cpus-per-task", "2", "--keep", "*", "--keep", "XLC(*)", cwd=here.path)
    assert emitted.returncode == 0, emitted.stderr
    with open(here.file(ODD, "parallel-commands.txt")) as commands:
        ran = subprocess.run(["parallel", "--will-cite", "--jobs", "2", "--joblog",
                              here.file("joblog")], stdin=commands, cwd=here.path,
                             capture_output=True, text=True, timeout=JOB_SECONDS)
    # parallel's status is the number of commands that failed: the task with
    # the failed run.
    assert ran.returncode == 1, ran.stderr
    with open(here.file("joblog")) as f:
        assert len(f.read().splitlines()) == 1 + 3
    assert_merged_as_here(environment, here, ODD)
