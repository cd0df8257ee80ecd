#!/usr/bin/python3
"""dask.distributed from Debian's packages as a sweep hands its work out: a
LocalCluster of two worker processes on this machine only, its
Client.get_executor() a concurrent.futures.Executor that runs functions in
those processes, gives their results in order and carries their errors; and
when cluster and client are closed, the workers and the scheduler have gone.

Usage: dask_executor_test.py
"""

import concurrent.futures
import os
import sys
import time
import unittest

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


class LocalWorkerProcesses(unittest.TestCase):
    def test_the_executor_runs_functions_in_the_workers_and_closes_cleanly(self):
        with LocalCluster(n_workers=WORKERS, threads_per_worker=1, processes=True,
                          host="127.0.0.1", dashboard_address=None) as cluster, \
                Client(cluster) as client:
            self.assertTrue(cluster.scheduler_address.startswith("tcp://127.0.0.1:"))
            workers = set(client.run(os.getpid).values())
            self.assertEqual(len(workers), WORKERS)
            self.assertNotIn(os.getpid(), workers)

            executor = client.get_executor()
            self.assertIsInstance(executor, concurrent.futures.Executor)
            results = list(executor.map(square_where, range(20)))
            self.assertEqual([value for value, _ in results], [x * x for x in range(20)])
            self.assertLessEqual({pid for _, pid in results}, workers)

            failed = executor.submit(refuse, 7)
            self.assertIsInstance(failed.exception(timeout=30), ValueError)
            self.assertEqual(str(failed.exception()), "row 7 cannot run")
            # The error ended the task, not the worker.
            self.assertEqual(executor.submit(square_where, 3).result(timeout=30)[0], 9)
            self.assertEqual(set(client.run(os.getpid).values()), workers)
        deadline = time.monotonic() + 10
        while any(map(alive, workers)) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual([pid for pid in workers if alive(pid)], [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
