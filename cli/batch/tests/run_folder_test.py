#!/usr/bin/python3
"""End to end: a run folder holds one run at a time. The runs of a sweep that
is killed outright end with it, so that a resumed sweep with a changed row never
meets the output of an old run; and a run under way in a folder (started by
GNU parallel, say) is neither run a second time, nor emptied, nor reported
until it has ended.

Usage: run_folder_test.py QUILAR QUILAR_SWEEP QUILAR_FIELD EXAMPLE_QUIFILE
"""

import csv
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

QUILAR, SWEEP, FIELD, EXAMPLE = [os.path.abspath(p) for p in sys.argv[1:5]]


def write(path, text, mode=None):
    with open(path, "w", newline="") as f:
        f.write(text)
    if mode:
        os.chmod(path, mode)
    return path


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def summary_rows(outdir):
    with open(os.path.join(outdir, "summary.csv"), newline="") as f:
        return list(csv.DictReader(f))


def processes_in(folder):
    """The processes whose working directory is folder."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink("/proc/%s/cwd" % pid) == folder:
                found.append(int(pid))
        except OSError:
            pass
    return found


def wait_until(condition, seconds):
    """Waits until condition() is true, at most the given seconds; gives its
    last value."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.05)


class RunFolderTestCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="quilar-run-folder-test-")
        self.work = os.path.realpath(self.folder.name)
        self.addCleanup(self.folder.cleanup)
        self.addCleanup(self.end_leftovers)

    def path(self, *names):
        return os.path.join(self.work, *names)

    def end_leftovers(self):
        # Runs this test started and that outlived it (only without the fault's fix).
        for root, _, _ in os.walk(self.work):
            for pid in processes_in(root):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass

    def sweep(self, *arguments):
        # A sweep that starts a second run in a busy folder would wait for it.
        return subprocess.run([SWEEP] + list(arguments), capture_output=True, text=True,
                              timeout=60)

    def by_hand(self, run_folder, result_name):
        """The result file of quilar run by hand on the folder's parameter file."""
        folder = self.path("by-hand-" + os.path.basename(run_folder))
        os.makedirs(folder)
        with open(os.path.join(folder, "Quifile.dat"), "wb") as f:
            f.write(read_bytes(os.path.join(run_folder, "Quifile.dat")))
        subprocess.run([QUILAR], cwd=folder, stdout=subprocess.DEVNULL, check=True)
        return read_bytes(os.path.join(folder, result_name))


class KilledSweep(RunFolderTestCase):
    def test_its_runs_end_with_it_and_a_changed_row_meets_no_old_output(self):
        # A base whose run takes seconds with FINTIM 80 and a fraction of one
        # with FINTIM 1.
        done = subprocess.run([FIELD, "set", EXAMPLE, "INC", "102", "DELTA", "3600.0", "FTD",
                               "0.001", "FILE", "slow.r"], capture_output=True, check=True)
        base = self.path("base.dat")
        with open(base, "wb") as f:
            f.write(done.stdout)
        table = write(self.path("sweep.csv"), "FINTIM\n80.0\n")
        out = self.path("out")
        run = os.path.join(out, "run-0001")
        sweep = subprocess.Popen([SWEEP, base, table, out, "--quilar", QUILAR, "--jobs", "1"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started = wait_until(lambda: os.path.exists(os.path.join(run, "stdout.txt"))
                             and os.path.getsize(os.path.join(run, "stdout.txt")) > 0, 60)
        self.assertTrue(started, "the run did not start")
        sweep.send_signal(signal.SIGKILL)
        sweep.wait()
        gone = wait_until(lambda: not processes_in(run), 3)

        write(table, "FINTIM\n1.0\n")
        first = self.sweep(base, table, out, "--quilar", QUILAR)
        # Whatever still works in the folder has ended before the second resume.
        wait_until(lambda: not processes_in(run), 60)
        second = self.sweep(base, table, out, "--quilar", QUILAR)

        self.assertEqual((first.returncode, second.returncode), (0, 0),
                         first.stderr + second.stderr)
        [row] = summary_rows(out)
        self.assertEqual((row["FINTIM"], row["exit_status"], row["result"]),
                         ("1.0", "0", "run-0001/slow.r"))
        self.assertEqual(read_bytes(os.path.join(out, row["result"])),
                         self.by_hand(run, "slow.r"), "the result is not that of FINTIM 1.0")
        self.assertTrue(gone, "quilar went on running after the sweep was killed")


class RunUnderWay(RunFolderTestCase):
    def test_is_left_alone_until_it_has_ended(self):
        log = self.path("started.log")
        gate = self.path("gate")
        # The run of the first folder waits for the gate to open.
        gated = write(self.path("gated-quilar"), (
            "#!/bin/sh\nbasename \"$PWD\" >> %s\n"
            "case $PWD in */run-0001) while [ ! -e %s ]; do sleep 0.05; done;; esac\n"
            "exec %s\n") % (log, gate, QUILAR), 0o755)
        table = write(self.path("sweep.csv"), "KM\n0.01\n0.02\n")
        out = self.path("out")
        emitted = self.sweep(EXAMPLE, table, out, "--quilar", gated, "--emit", "parallel")
        self.assertEqual(emitted.returncode, 0, emitted.stderr)
        # As GNU parallel would start it.
        under_way = subprocess.Popen(["sh", os.path.join(out, "run-one.sh"),
                                      os.path.join(out, "run-0001")])
        self.addCleanup(under_way.wait)
        self.addCleanup(write, gate, "")
        self.assertTrue(wait_until(lambda: os.path.exists(log), 30))

        alongside = self.sweep(EXAMPLE, table, out, "--quilar", gated)
        self.assertEqual(alongside.returncode, 1, alongside.stderr)
        self.assertIn("1 runs are still going on in their folders", alongside.stderr)
        with open(log) as f:
            self.assertEqual(sorted(f.read().split()), ["run-0001", "run-0002"])
        self.assertEqual([r["exit_status"] for r in summary_rows(out)], ["", "0"])

        # A changed row does not touch the folder while its old run goes on.
        write(table, "KM\n0.03\n0.02\n")
        changed = self.sweep(EXAMPLE, table, out, "--quilar", gated)
        self.assertEqual(changed.returncode, 1, changed.stderr)
        self.assertEqual([(r["KM"], r["exit_status"]) for r in summary_rows(out)],
                         [("0.03", ""), ("0.02", "0")])
        self.assertIn(b"KM       .01\n", read_bytes(os.path.join(out, "run-0001", "Quifile.dat")))

        # Once the old run has ended, its folder is made anew for the new row.
        write(gate, "")
        self.assertEqual(under_way.wait(timeout=60), 0)
        ended = self.sweep(EXAMPLE, table, out, "--quilar", gated)
        self.assertEqual(ended.returncode, 0, ended.stderr)
        run = os.path.join(out, "run-0001")
        self.assertIn(b"KM       .03\n", read_bytes(os.path.join(run, "Quifile.dat")))
        [first, _] = summary_rows(out)
        self.assertEqual((first["KM"], first["exit_status"]), ("0.03", "0"))
        self.assertEqual(read_bytes(os.path.join(out, first["result"])),
                         self.by_hand(run, "potassium.r"))

    def test_run_one_refuses_a_second_run_in_its_folder(self):
        gate = self.path("gate")
        slow = write(self.path("slow-quilar"), "#!/bin/sh\nwhile [ ! -e %s ]; do sleep 0.05; "
                     "done\nexec %s\n" % (gate, QUILAR), 0o755)
        table = write(self.path("sweep.csv"), "KM\n0.01\n")
        out = self.path("out")
        self.assertEqual(self.sweep(EXAMPLE, table, out, "--quilar", slow, "--emit",
                                    "parallel").returncode, 0)
        command = ["sh", os.path.join(out, "run-one.sh"), os.path.join(out, "run-0001")]
        first = subprocess.Popen(command)
        self.addCleanup(first.wait)
        self.addCleanup(write, gate, "")
        run = os.path.join(out, "run-0001")
        self.assertTrue(wait_until(lambda: os.path.exists(os.path.join(run, "stdout.txt")), 30))
        second = subprocess.run(command, capture_output=True, text=True, timeout=60)
        self.assertEqual(second.returncode, 75)
        self.assertIn("a run is going on in %s already" % run, second.stderr)
        write(gate, "")
        self.assertEqual(first.wait(timeout=60), 0)
        self.assertEqual(read_bytes(os.path.join(run, "exit-status")), b"0\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
