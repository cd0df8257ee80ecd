#!/usr/bin/python3
"""What Python adds to the runs: a run of the example against the same run
and its table (Run.table), and quilar.sweep of ROWS one-day rows of the
example (IMAX and KM varied) keeping TOTRT at every print time, on one thread
and on every core, against the library's own rate. Medians of several
repetitions. Not a test.

Usage: PYTHONPATH=build/python /usr/bin/python3 python/benchmarks/sweep_and_table.py [ROWS]
(default ROWS: 20000)
"""

import os
import statistics
import sys
import time
import timeit

import quilar

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "examples", "potassium", "Quifile.dat")


def per_call(call, number=1000, repeat=5):
    return statistics.median(timeit.repeat(call, number=number, repeat=repeat)) / number


def main():
    rows = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
    p = quilar.Parameters(EXAMPLE)
    run = per_call(lambda: quilar.run(p))
    with_table = per_call(lambda: quilar.run(p).table)
    print(f"quilar.run of the example: {run * 1e3:.3f} ms; with its table "
          f"{with_table * 1e3:.3f} ms: the table {(with_table - run) * 1e3:.3f} ms, "
          f"{(with_table - run) / run:.2f} x the run")
    table = {"IMAX": [f"{1 + i % 900 * 0.01:.2f}e-7" for i in range(rows)],
             "KM": [f"{0.01 + i // 900 % 200 * 0.0001:.4f}" for i in range(rows)]}
    cores = len(os.sched_getaffinity(0))
    for jobs in (1, cores):
        walls = []
        for _ in range(3):
            start = time.monotonic()
            quilar.sweep(p, table, jobs=jobs, keep="TOTRT")
            walls.append(time.monotonic() - start)
        wall = statistics.median(walls)
        print(f"quilar.sweep of {rows} rows, TOTRT at every print time, jobs={jobs}: "
              f"{wall:.3f} s, {rows / wall:.0f} runs/s")


if __name__ == "__main__":
    main()
