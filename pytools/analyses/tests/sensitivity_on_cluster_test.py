"""quilar-sensitivity's design on a real one-node SLURM cluster and through
real GNU parallel: --emit writes the design's runs out through quilar-sweep,
the tasks run them, and the same command without --emit computes the indices
from the store, byte for byte those of the study run in one process. A design
some of whose tasks never ran is finished where the command runs; one made by
other arguments is refused."""
import subprocess

import pytest

from harness.parameter_files import EXAMPLE
from harness.programs import program
from harness.slurm import slurm_cluster, submit, wait_for_job

SENSITIVITY = program("quilar-sensitivity")
# A Sobol design of 32 base samples over two parameters: 128 runs.
STUDY = ["--vary", "IMAX=-50%:+100%", "--vary", "KM=-50%:+100%", "--method", "sobol",
         "--samples", "32", "--at", "6h", "--at", "1d", "--no-grid-error"]
JOB_SECONDS = 120


@pytest.fixture(scope="module")
def environment(module_folder):
    with slurm_cluster(module_folder.path) as environment:
        yield environment


def study(environment, folder, out, *more):
    return subprocess.run([SENSITIVITY, EXAMPLE] + STUDY + ["--out", out] + list(more),
                          capture_output=True, text=True, cwd=folder.path, env=environment,
                          timeout=300)


@pytest.fixture(scope="module")
def indices(environment, module_folder):
    """The indices of the study run in one process."""
    here = study(environment, module_folder, "here")
    assert here.returncode == 0, here.stderr
    return module_folder.read("here", "indices.csv")


def emit(environment, folder, out, *more):
    emitted = study(environment, folder, out, *more)
    assert emitted.returncode == 0, emitted.stderr
    assert "the same command without --emit computes the indices" in emitted.stdout
    assert "then run this quilar-sweep again" not in emitted.stdout
    assert "indices.csv" not in folder.entries(out)


def assert_collected_as_in_one_process(environment, folder, out, indices):
    collected = study(environment, folder, out)
    assert collected.returncode == 0, collected.stderr
    assert folder.read(out, "indices.csv") == indices


def test_a_slurm_job_array_runs_the_design(environment, indices, folder):
    emit(environment, folder, "slurm", "--emit", "slurm", "--tasks", "3",
         "--slurm-option=--time=00:05:00")
    job = submit(environment, folder.path, "slurm/runs/slurm-array.sh")
    tasks = wait_for_job(environment, job, JOB_SECONDS)
    assert tasks == {task: ("COMPLETED", "0:0") for task in (1, 2, 3)}
    assert len(folder.entries("slurm", "runs", "parts")) == 3
    assert_collected_as_in_one_process(environment, folder, "slurm", indices)


def test_gnu_parallel_runs_the_design_and_what_never_ran_is_run_here(environment, indices,
                                                                     folder):
    emit(environment, folder, "parallel", "--emit", "parallel", "--tasks", "4")
    commands = folder.read("parallel", "runs", "parallel-commands.txt").decode().splitlines()
    assert len(commands) == 4
    # Three of the four tasks run; the fourth's rows are left to the command
    # that collects.
    ran = subprocess.run(["parallel", "--will-cite", "--jobs", "2"],
                         input="\n".join(commands[:3]) + "\n", capture_output=True, text=True,
                         cwd=folder.path, timeout=JOB_SECONDS)
    assert ran.returncode == 0, ran.stderr
    assert_collected_as_in_one_process(environment, folder, "parallel", indices)
    # Collected again, it finds every run made and gives the same.
    assert_collected_as_in_one_process(environment, folder, "parallel", indices)


def test_runs_of_another_design_are_refused(environment, folder):
    emit(environment, folder, "other", "--emit", "parallel", "--seed", "7")
    refused = study(environment, folder, "other")
    assert refused.returncode == 2
    assert "holds the runs of another design" in refused.stderr
    assert "indices.csv" not in folder.entries("other")
