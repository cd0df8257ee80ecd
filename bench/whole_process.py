#!/usr/bin/env python3
"""Whole-process figures of QUILAR on the copied workloads, and the summary.

Runs the program several times per workload in a fresh folder through the
small launcher measure_process (standard output to /dev/null, as in a sweep),
which takes the wall time around fork, exec and wait and the peak resident
memory from wait4's resource usage, and prints one row per workload with the
medians, joined with the kernel medians of Google Benchmark's JSON output when
it is given.

Usage: whole_process.py MEASURE_PROCESS QUILAR WORKLOADS_DIR REPETITIONS [KERNELS_JSON]
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

WORKLOADS = ["w1_default", "w2_long", "w3_steps"]


def run_once(measure, quilar, folder):
    """(wall seconds, peak resident bytes) of one run."""
    proc = subprocess.run([measure, folder, quilar], capture_output=True, text=True, check=True)
    wall_ns, peak_kib, code = (int(x) for x in proc.stdout.split())
    if code != 0:
        sys.exit("%s failed in %s (exit %d): %s" % (quilar, folder, code, proc.stderr))
    return wall_ns * 1e-9, peak_kib * 1024


def kernel_medians(path):
    """{benchmark name: {counter: median}} from Google Benchmark's JSON."""
    if not path or not os.path.exists(path):
        return {}
    with open(path) as f:
        data = json.load(f)
    medians = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        name = b.get("run_name", b["name"])
        medians[name.replace("/manual_time", "")] = b
    return medians


def main():
    measure, quilar = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    workloads, reps = sys.argv[3], int(sys.argv[4])
    kernels = kernel_medians(sys.argv[5] if len(sys.argv) > 5 else None)
    rows = []
    for name in WORKLOADS:
        folder = tempfile.mkdtemp(prefix="quilar-%s-" % name)
        try:
            shutil.copy(os.path.join(workloads, name, "Quifile.dat"), folder)
            run_once(measure, quilar, folder)  # warm-up; later runs replace its file
            walls, peaks = zip(*(run_once(measure, quilar, folder) for _ in range(reps)))
        finally:
            shutil.rmtree(folder)
        step = kernels.get("StepLoop/" + name, {})
        fmt = kernels.get("ResultFileFormat/" + name, {})
        write = kernels.get("ResultFileWrite/" + name, {})
        rows.append((name,
                     "%d" % step["passes"] if "passes" in step else "-",
                     "%.2f" % step["ns_per_layer_pass"] if "ns_per_layer_pass" in step else "-",
                     "%.1f" % fmt["ns_per_value"] if "ns_per_value" in fmt else "-",
                     "%.1f" % write["ns_per_value"] if "ns_per_value" in write else "-",
                     "%.2f" % (statistics.median(walls) * 1e3),
                     "%.1f" % (statistics.median(peaks) / 2**20)))
    header = ("workload", "passes", "ns/layer-pass", "ns/value fmt", "ns/value write",
              "wall ms", "peak RSS MiB")
    widths = [max(len(header[i]), *(len(r[i]) for r in rows)) for i in range(len(header))]
    print("medians of %d runs" % reps)
    for r in [header] + rows:
        print("  ".join(cell.rjust(w) for cell, w in zip(r, widths)))
    field = kernels.get("E15_7", {})
    if field.get("items_per_second"):
        print("E15.7 field alone: %.1f ns per value" % (1e9 / field["items_per_second"]))


if __name__ == "__main__":
    main()
