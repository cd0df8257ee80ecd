"""A one-node SLURM cluster for the tests that run jobs on it
(tests/cluster/slurm_cluster.sh: munged, slurmctld and slurmd from Debian's
packages), started in a folder of the test's and stopped after it, and the
waiting for a job."""
import contextlib
import os
import re
import subprocess
import time

import pytest

from harness.programs import SOURCE

CLUSTER = os.path.join(SOURCE, "tests", "cluster", "slurm_cluster.sh")


@contextlib.contextmanager
def slurm_cluster(folder):
    """Starts the cluster in `folder` and gives the environment its commands
    take; stops it at the end and checks that nothing of it is left running."""
    cluster = os.path.join(folder, "slurm")
    # Should the test be killed before it can stop the cluster, the
    # cluster's watcher stops it once this process has gone.
    subprocess.run([CLUSTER, "start", cluster, "--owner", str(os.getpid())], check=True,
                   timeout=120)
    try:
        printed = subprocess.run([CLUSTER, "env", cluster], check=True, capture_output=True,
                                 text=True).stdout
        # None of the SLURM settings of a user or of a job the test may run in.
        environment = {name: value for name, value in os.environ.items()
                       if not re.match(r"(SLURM|SBATCH|SRUN|SALLOC|SQUEUE|SCONTROL)_", name)}
        environment.update(line.split("=", 1) for line in printed.splitlines())
        yield environment
    finally:
        subprocess.run([CLUSTER, "stop", cluster], check=True, timeout=120)
    left = processes_of(cluster)
    assert not left, "still running after stop:\n" + "\n".join(left)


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


def submit(environment, cwd, script, *options):
    """sbatch of the script from `cwd`: the job's id."""
    submitted = subprocess.run(["sbatch", "--parsable"] + list(options) + [script],
                               capture_output=True, text=True, cwd=cwd, env=environment)
    assert submitted.returncode == 0, submitted.stderr
    return submitted.stdout.strip().split(";")[0]


def wait_for_job(environment, job, seconds):
    """Waits until no task of the job is pending or running (cancelling it
    and failing after `seconds`); gives the state and exit code of every
    task, by task number."""
    deadline = time.monotonic() + seconds
    while True:
        queued = subprocess.run(["squeue", "--noheader", "--jobs", job, "--format=%i"],
                                capture_output=True, text=True, env=environment)
        if queued.returncode == 0 and not queued.stdout.strip():
            break
        if time.monotonic() > deadline:
            subprocess.run(["scancel", job], env=environment)
            pytest.fail("job %s still queued after %d s: %s" % (job, seconds, queued.stdout))
        time.sleep(0.2)
    shown = subprocess.run(["scontrol", "--oneliner", "show", "job", job],
                           capture_output=True, text=True, env=environment, check=True)
    tasks = {}
    for line in shown.stdout.splitlines():
        fields = dict(re.findall(r"(\w+)=(\S*)", line))
        tasks[int(fields["ArrayTaskId"])] = (fields["JobState"], fields["ExitCode"])
    return tasks
