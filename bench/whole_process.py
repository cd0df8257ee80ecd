#!/usr/bin/env python3
"""Whole-process figures of QUILAR on the copied workloads, and the summary.

Runs the program several times per workload in a fresh folder through the
small launcher measure_process (standard output to /dev/null, as in a sweep),
which takes the wall time around fork, exec and wait and the peak resident
memory from wait4's resource usage, and prints one row per workload with the
medians, joined with the kernel medians of Google Benchmark's JSON output when
it is given.

With --no-fsync SHIM (bench_no_fsync, loaded with LD_PRELOAD), it also runs
w1_default without its fsyncs, in turn with the real runs, and prints the share
of the result file's fsync in the whole process.

Usage: whole_process.py MEASURE_PROCESS QUILAR WORKLOADS_DIR REPETITIONS [KERNELS_JSON]
                        [--no-fsync SHIM]
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

WORKLOADS = ["w1_default", "w2_long", "w3_steps"]


def run_once(measure, quilar, folder, env=None):
    """(wall seconds, peak resident bytes) of one run."""
    proc = subprocess.run([measure, folder, quilar], capture_output=True, text=True, check=True,
                          env=env)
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


def fsync_share(measure, quilar, workloads, reps, shim):
    """Medians of w1_default's wall time with and without fsync, in turn."""
    folder = tempfile.mkdtemp(prefix="quilar-fsync-")
    without = dict(os.environ, LD_PRELOAD=os.path.abspath(shim))
    try:
        shutil.copy(os.path.join(workloads, "w1_default", "Quifile.dat"), folder)
        run_once(measure, quilar, folder)
        pairs = [(run_once(measure, quilar, folder)[0], run_once(measure, quilar, folder,
                                                                  without)[0])
                 for _ in range(max(reps, 15))]
    finally:
        shutil.rmtree(folder)
    whole = statistics.median(w for w, _ in pairs)
    share = statistics.median(w - n for w, n in pairs)
    print("w1_default: %.2f ms whole process, of it %.2f ms (%.0f%%) the fsyncs of the result "
          "file and its folder (median of %d pairs with and without them)"
          % (whole * 1e3, share * 1e3, 100 * share / whole, len(pairs)))


def main():
    args = sys.argv[1:]
    shim = None
    if "--no-fsync" in args:
        at = args.index("--no-fsync")
        shim = args[at + 1]
        del args[at:at + 2]
    measure, quilar = os.path.abspath(args[0]), os.path.abspath(args[1])
    workloads, reps = args[2], int(args[3])
    kernels = kernel_medians(args[4] if len(args) > 4 else None)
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
    if shim:
        fsync_share(measure, quilar, workloads, reps, shim)


if __name__ == "__main__":
    main()
