"""A sweep on a dask.distributed LocalCluster of worker processes: the rows go
in chunks to the workers, each runs its chunk in-process, and the data set is
the one the sweep gives in this process."""

import os

import pytest

import quilar
from conftest import EXAMPLE

distributed = pytest.importorskip("dask.distributed")


def test_a_local_cluster_of_worker_processes_runs_the_rows():
    rows = [{"IMAX": f"{2 + i % 50 * 0.1:.1f}e-7", "INC": 2 + i % 9} for i in range(300)]
    here = quilar.sweep(EXAMPLE, rows, keep=["TOTRT", "XLC(*)"], times=[3600.0, 86400.0])
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        workers = set(client.run(os.getpid).values())
        assert os.getpid() not in workers and len(workers) == 2
        there = quilar.sweep(EXAMPLE, rows, keep=["TOTRT", "XLC(*)"], times=[3600.0, 86400.0],
                             executor=client.get_executor())
        # Each chunk ran in a worker process, and the workers are still those two.
        assert set(client.run(os.getpid).values()) == workers
    assert there.summary.equals(here.summary)
    assert there.data.identical(here.data)
    assert (there.data.exit_status == 0).all()
