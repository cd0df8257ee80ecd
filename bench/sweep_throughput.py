#!/usr/bin/env python3
"""The throughput and memory of quilar-sweep on short runs: one-day runs of
the example, IMAX and KM varied from row to row, every scalar column kept (the
default).

  - ROWS rows with --jobs 1 and on every core, each sweep into a fresh folder,
    against the single-run rate: one quilar process of the example after the
    other, measured in the same invocation;
  - the sweep's own cost besides its runs: 1000 rows on every core (start-up,
    planning, the store and the summary with the runs themselves), and the same
    sweep again once every run has finished (start-up, planning, reading the
    store, the summary);
  - 5 x ROWS rows on every core: wall time and peak resident memory.

With --before SWEEP, another quilar-sweep (an earlier build) is measured on
the same ROWS rows beside it.

Usage: sweep_throughput.py MEASURE_PROCESS QUILAR QUILAR_SWEEP EXAMPLE [ROWS] [REPETITIONS]
                           [--before SWEEP]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile


def measured(measure, folder, program, *arguments):
    """(wall seconds, peak resident MiB) of one process."""
    done = subprocess.run([measure, folder, program] + list(arguments), capture_output=True,
                          text=True, check=True)
    wall, peak, status = done.stdout.split()[:3]
    if int(status) not in (0, 1):
        sys.exit("%s %s ended with status %s" % (program, " ".join(arguments), status))
    return int(wall) * 1e-9, int(peak) / 1024.0


def table(work, rows):
    """Row i: IMAX from 1.00e-7 to 9.99e-7 and KM from 0.0100 to 0.0299, texts
    that their fields hold as they are."""
    path = os.path.join(work, "rows-%d.csv" % rows)
    with open(path, "w") as f:
        f.write("IMAX,KM\n" + "".join("%.2fe-7,%.4f\n" % (1.0 + (i % 900) * 0.01,
                                                           0.01 + (i // 900 % 200) * 0.0001)
                                       for i in range(rows)))
    return path


def sweeps(measure, sweep, example, rows_table, work, jobs, reps, again=False):
    """Medians of (wall, peak) of reps sweeps, each into a fresh folder; with
    again, of the same sweep started again once all had finished."""
    walls, peaks, agains = [], [], []
    for rep in range(reps):
        outdir = os.path.join(work, "out-%d-%d" % (jobs, rep))
        wall, peak = measured(measure, work, sweep, example, rows_table, outdir, "--jobs",
                              str(jobs))
        walls.append(wall)
        peaks.append(peak)
        if again:
            agains.append(measured(measure, work, sweep, example, rows_table, outdir, "--jobs",
                                   str(jobs))[0])
        shutil.rmtree(outdir)
    return (statistics.median(walls), max(peaks),
            statistics.median(agains) if agains else None)


def single_run_seconds(measure, quilar, example, reps):
    folder = tempfile.mkdtemp(prefix="quilar-single-")
    try:
        shutil.copy(example, os.path.join(folder, "Quifile.dat"))
        walls = [measured(measure, folder, quilar)[0] for _ in range(reps + 1)]
        return statistics.median(walls[1:])
    finally:
        shutil.rmtree(folder)


def throughput(name, measure, sweep, example, rows_table, rows, work, cores, reps, rate):
    one = sweeps(measure, sweep, example, rows_table, work, 1, reps)[0]
    wide = sweeps(measure, sweep, example, rows_table, work, cores, reps)[0]
    print("  %s: --jobs 1 %.3f s (%.0f runs/s), --jobs %d %.3f s (%.0f runs/s): %.2f x cores x "
          "the single-run rate (target 4); --jobs 1 -> %d: %.2f x cores (target 0.7)"
          % (name, one, rows / one, cores, wide, rows / wide, rows / wide / (cores * rate),
             cores, one / wide / cores))


def main():
    arguments = sys.argv[1:]
    before = None
    if "--before" in arguments:
        at = arguments.index("--before")
        before = os.path.abspath(arguments[at + 1])
        del arguments[at:at + 2]
    measure, quilar, sweep, example = (os.path.abspath(p) for p in arguments[:4])
    rows = int(arguments[4]) if len(arguments) > 4 else 20000
    reps = int(arguments[5]) if len(arguments) > 5 else 3
    cores = len(os.sched_getaffinity(0))
    work = tempfile.mkdtemp(prefix="quilar-sweep-bench-")
    try:
        single = single_run_seconds(measure, quilar, example, max(reps, 15))
        rate = 1.0 / single
        print("quilar-sweep on one-day rows of the example, every scalar column kept (medians of "
              "%d sweeps, each into a fresh folder):" % reps)
        print("  single-run rate (one quilar process after the other): %.0f runs/s (%.2f ms a "
              "run)" % (rate, single * 1e3))
        rows_table = table(work, rows)
        throughput("%d rows" % rows, measure, sweep, example, rows_table, rows, work, cores, reps,
                   rate)
        if before:
            throughput("%d rows, %s" % (rows, before), measure, before, example, rows_table,
                       rows, work, cores, reps, rate)
        small = table(work, 1000)
        wall, _, again = sweeps(measure, sweep, example, small, work, cores, reps, again=True)
        print("  1000 rows on every core: %.3f s, runs included (target for the sweep's own "
              "cost: 0.3 s); started again with every run finished: %.3f s" % (wall, again))
        many = table(work, 5 * rows)
        wall, peak, _ = sweeps(measure, sweep, example, many, work, cores, 1)
        print("  %d rows on every core: %.2f s, peak resident memory %.0f MiB (target 512)"
              % (5 * rows, wall, peak))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
