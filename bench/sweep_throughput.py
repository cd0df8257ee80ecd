#!/usr/bin/env python3
"""The throughput of quilar-sweep on short runs: RUNS one-day runs of the
example (a row per KM value), each sweep into a fresh folder, with --jobs 1 and
with --jobs CORES, against the single-run rate, one quilar process of the
example after the other. Also the same sweep again once every run has
finished: what the sweep costs besides its runs (the planning and checking of
the parameter files, the folders, the summary).

Usage: sweep_throughput.py MEASURE_PROCESS QUILAR QUILAR_SWEEP EXAMPLE [RUNS] [REPETITIONS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def sweep_seconds(sweep, base, table, outdir, jobs):
    start = time.monotonic()
    subprocess.run([sweep, base, table, outdir, "--jobs", str(jobs)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def single_run_seconds(measure, quilar, base, reps):
    folder = tempfile.mkdtemp(prefix="quilar-single-")
    try:
        shutil.copy(base, os.path.join(folder, "Quifile.dat"))
        walls = []
        for _ in range(reps + 1):
            done = subprocess.run([measure, folder, quilar], capture_output=True, text=True,
                                  check=True)
            walls.append(int(done.stdout.split()[0]) * 1e-9)
        return statistics.median(walls[1:])
    finally:
        shutil.rmtree(folder)


def main():
    measure, quilar, sweep, example = (os.path.abspath(p) for p in sys.argv[1:5])
    runs = int(sys.argv[5]) if len(sys.argv) > 5 else 1000
    reps = int(sys.argv[6]) if len(sys.argv) > 6 else 3
    cores = len(os.sched_getaffinity(0))
    work = tempfile.mkdtemp(prefix="quilar-sweep-bench-")
    try:
        table = os.path.join(work, "sweep.csv")
        with open(table, "w") as f:
            f.write("KM\n" + "".join("%.4f\n" % (0.0001 * (i + 1)) for i in range(runs)))
        figures = {}
        for jobs in (1, cores):
            walls, again = [], []
            for rep in range(reps):
                outdir = os.path.join(work, "out-%d-%d" % (jobs, rep))
                walls.append(sweep_seconds(sweep, example, table, outdir, jobs))
                again.append(sweep_seconds(sweep, example, table, outdir, jobs))
                shutil.rmtree(outdir)
            figures[jobs] = (statistics.median(walls), statistics.median(again))
        single = single_run_seconds(measure, quilar, example, max(reps, 15))
    finally:
        shutil.rmtree(work)
    rate = 1.0 / single
    print("sweep of %d one-day runs of the example (medians of %d sweeps, each into a fresh "
          "folder):" % (runs, reps))
    for jobs, (wall, again) in figures.items():
        print("  --jobs %2d: %.3f s, %.0f runs/s; the sweep again with every run finished: "
              "%.3f s, so %.0f runs/s while running" % (jobs, wall, runs / wall, again,
                                                        runs / max(wall - again, 1e-9)))
    wide = figures[cores][0]
    print("  single-run rate (one quilar process after the other): %.0f runs/s (%.2f ms a run)"
          % (rate, single * 1e3))
    print("  throughput on %d cores: %.2f x cores x the single-run rate; %.1f x the sweep "
          "with --jobs 1" % (cores, runs / wide / (cores * rate), figures[1][0] / wide))


if __name__ == "__main__":
    main()
