"""dask.distributed from Debian's packages as a sweep hands its work out: a
LocalCluster of two worker processes on this machine only, its
Client.get_executor() a concurrent.futures.Executor that runs functions in
those processes, gives their results in order and carries their errors; and
when cluster and client are closed, the workers and the scheduler have gone.
"""

import concurrent.futures
import os
import time

from dask.distributed import Client, LocalCluster

WORKERS = 2


def square_where(x):
    """x squared, and the process that computed it."""
    return x * x, os.getpid()


def refuse(x):
    raise ValueError("row %d cannot run" % x)


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def test_the_executor_runs_functions_in_the_workers_and_closes_cleanly():
    with LocalCluster(n_workers=WORKERS, threads_per_worker=1, processes=True,
                      host="127.0.0.1", dashboard_address=None) as cluster, \
            Client(cluster) as client:
        assert cluster.scheduler_address.startswith("tcp://127.0.0.1:")
        workers = set(client.run(os.getpid).values())
        assert len(workers) == WORKERS
        assert os.getpid() not in workers

        executor = client.get_executor()
        assert isinstance(executor, concurrent.futures.Executor)
        results = list(executor.map(square_where, range(20)))
        assert [value for value, _ in results] == [x * x for x in range(20)]
        assert {pid for _, pid in results} <= workers

        failed = executor.submit(refuse, 7)
        assert isinstance(failed.exception(timeout=30), ValueError)
        assert str(failed.exception()) == "row 7 cannot run"
        # The error ended the task, not the worker.
        assert executor.submit(square_where, 3).result(timeout=30)[0] == 9
        assert set(client.run(os.getpid).values()) == workers
    deadline = time.monotonic() + 10
    while any(map(alive, workers)) and time.monotonic() < deadline:
        time.sleep(0.05)
    assert [pid for pid in workers if alive(pid)] == []

