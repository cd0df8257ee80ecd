#!/usr/bin/python3
"""Runs in threads against the same runs one after the other: N runs of the
small-step workload (bench/workloads/w3_steps, 1.8 million passes of 102
layers), first serially, then in a ThreadPoolExecutor of N threads, and for
comparison as N processes of the command-line program at once (what the
machine itself gives N runs side by side). Prints the wall times and the
speed-up; the results must be the same bytes. Not a test.

Usage: PYTHONPATH=build/python /usr/bin/python3 python/benchmarks/threads_vs_serial.py [N]
(default N: every core this process may use; QUILAR: the program, default
build/bin/quilar)
"""

import concurrent.futures
import os
import subprocess
import sys
import tempfile
import time

import quilar

HERE = os.path.dirname(os.path.abspath(__file__))
WORKLOAD = os.path.join(HERE, "..", "..", "bench", "workloads", "w3_steps", "Quifile.dat")


def one(parameters):
    run = quilar.run(parameters)
    return run.console_bytes, run.result_file_bytes()


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else len(os.sched_getaffinity(0))
    # Each run a little different, so that no two give the same bytes.
    runs = []
    for i in range(n):
        p = quilar.Parameters(WORKLOAD)
        p["IMAX"] = f"{30 + i}e-8"  # the decimal number, as a user writes it
        runs.append(p)
    start = time.perf_counter()
    serial = [one(p) for p in runs]
    serial_s = time.perf_counter() - start
    start = time.perf_counter()
    with concurrent.futures.ThreadPoolExecutor(max_workers=n) as pool:
        threaded = list(pool.map(one, runs))
    threaded_s = time.perf_counter() - start
    assert threaded == serial, "threads gave other bytes"
    program = os.environ.get("QUILAR", os.path.join(HERE, "..", "..", "build", "bin", "quilar"))
    with tempfile.TemporaryDirectory() as work:
        for i, p in enumerate(runs):
            os.mkdir(os.path.join(work, str(i)))
            p.write(os.path.join(work, str(i), "Quifile.dat"))
        start = time.perf_counter()
        processes = [subprocess.Popen([program], cwd=os.path.join(work, str(i)),
                                      stdout=subprocess.DEVNULL) for i in range(n)]
        assert all(process.wait() == 0 for process in processes)
        processes_s = time.perf_counter() - start
    print(f"{n} runs of w3_steps on {len(os.sched_getaffinity(0))} cores: "
          f"serial {serial_s:.2f} s, {n} threads {threaded_s:.2f} s "
          f"(speed-up {serial_s / threaded_s:.1f}x), "
          f"{n} processes of the program {processes_s:.2f} s "
          f"(speed-up {serial_s / processes_s:.1f}x)")


if __name__ == "__main__":
    main()
