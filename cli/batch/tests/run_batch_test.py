#!/usr/bin/python3
"""End to end: quilar-run-batch makes the runs of many folders with quilar's own
code and leaves each folder as quilar would, run by hand there, with its exit
status: the same stdout.txt, stderr.txt and result file, byte for byte, for a
run that ends normally and for one that does not. A folder whose run is under
way or has finished is left alone, and the runs end when its input does, with
no exit status.

Usage: run_batch_test.py QUILAR QUILAR_RUN_BATCH EXAMPLE_QUIFILE
"""

import fcntl
import os
import resource
import subprocess
import sys
import tempfile
import time
import unittest

QUILAR, BATCH, EXAMPLE = [os.path.abspath(p) for p in sys.argv[1:4]]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def with_record(data, key, value):
    """The parameter file with the record of key given a new value field."""
    lines = data.split(b"\n")
    for i, line in enumerate(lines):
        if line.startswith(key.encode() + b" "):
            lines[i] = line[:9] + value.encode()
    return b"\n".join(lines)


class RunBatch(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="quilar-run-batch-test-")
        self.addCleanup(self.folder.cleanup)
        self.work = os.path.realpath(self.folder.name)
        self.example = read_bytes(EXAMPLE)

    def run_folder(self, name, data):
        folder = os.path.join(self.work, name)
        os.makedirs(folder)
        write_bytes(os.path.join(folder, "Quifile.dat"), data)
        return folder

    def by_hand(self, name, data):
        """The files and exit status of quilar run by hand in a folder of its own."""
        folder = self.run_folder("by-hand-" + name, data)
        with open(os.path.join(folder, "stdout.txt"), "wb") as out, \
                open(os.path.join(folder, "stderr.txt"), "wb") as err:
            status = subprocess.run([QUILAR], cwd=folder, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=err).returncode
        return status, {f: read_bytes(os.path.join(folder, f)) for f in os.listdir(folder)}

    def batch(self, folders, jobs=2, keep_input=True, open_files=None):
        def limit():
            if open_files is not None:
                resource.setrlimit(resource.RLIMIT_NOFILE, (open_files, open_files))
        process = subprocess.Popen([BATCH, str(jobs)], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, start_new_session=True,
                                   preexec_fn=limit)
        process.stdin.write(os.fsencode("".join(f + "\n" for f in folders) + "\n"))
        process.stdin.flush()
        if not keep_input:
            process.stdin.close()
        return process

    def test_folders_end_as_by_hand(self):
        cases = {
            "normal": self.example,
            "refused": with_record(self.example, "INC", "0"),
            "malformed": with_record(self.example, "KM", "x.y"),
            "second-normal": with_record(self.example, "KM", ".03"),
        }
        folders = {name: self.run_folder(name, data) for name, data in cases.items()}
        finished = self.run_folder("finished", self.example)
        write_bytes(os.path.join(finished, "exit-status"), b"0\n")
        busy = self.run_folder("busy", self.example)
        lock = open(os.path.join(busy, "run.lock"), "w")
        self.addCleanup(lock.close)
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)

        order = list(folders.values()) + [finished, busy]
        process = self.batch(order, jobs=3)
        told = dict(line.split(b" ", 1) if b" " in line else (line, None)
                    for line in process.stdout.read().splitlines())
        self.assertEqual(process.wait(timeout=60), 0)
        process.stdin.close()
        process.stdout.close()
        # Every folder's number once, with the exit status of the runs it made.
        self.assertEqual(sorted(int(n) for n in told), list(range(len(order))))
        self.assertEqual([told[b"%d" % order.index(f)] is None for f in order],
                         [False] * len(folders) + [True, True])

        for name, data in cases.items():
            status, expected = self.by_hand(name, data)
            folder = folders[name]
            got = {f: read_bytes(os.path.join(folder, f)) for f in os.listdir(folder)
                   if f not in ("exit-status", "run.lock")}
            self.assertEqual(expected, got, name)
            self.assertEqual(read_bytes(os.path.join(folder, "exit-status")),
                             b"%d\n" % status, name)
            self.assertEqual(told[b"%d" % order.index(folder)], b"%d" % status, name)
        self.assertEqual(sorted(os.listdir(finished)), ["Quifile.dat", "exit-status", "run.lock"])
        self.assertEqual(read_bytes(os.path.join(finished, "exit-status")), b"0\n")
        self.assertEqual(sorted(os.listdir(busy)), ["Quifile.dat", "run.lock"])

    def test_groups_keep_to_the_limit_of_open_files(self):
        # Each run waiting to be marked holds files open: under a low limit the
        # groups are smaller, and every run still ends normally.
        folders = [self.run_folder("run-%d" % i, self.example) for i in range(40)]
        process = self.batch(folders, jobs=2, open_files=64)
        process.stdout.read()
        self.assertEqual(process.wait(timeout=120), 0)
        process.stdin.close()
        process.stdout.close()
        for folder in folders:
            self.assertEqual(read_bytes(os.path.join(folder, "exit-status")), b"0\n", folder)
            self.assertEqual(read_bytes(os.path.join(folder, "stderr.txt")), b"", folder)

    def test_runs_end_with_the_input_without_an_exit_status(self):
        # A run of seconds: INC 102, an hour's step and FTD 0.001 over 40 days.
        slow = self.example
        for key, value in (("INC", "102"), ("DELTA", "3600.0"), ("FTD", ".001"),
                           ("FINTIM", "40.0")):
            slow = with_record(slow, key, value)
        folder = self.run_folder("slow", slow)
        process = self.batch([folder], jobs=1)
        deadline = time.monotonic() + 60
        stdout = os.path.join(folder, "stdout.txt")
        while not (os.path.exists(stdout) and os.path.getsize(stdout) > 0):
            self.assertLess(time.monotonic(), deadline, "the run did not start")
            time.sleep(0.02)
        process.stdin.close()
        self.assertNotEqual(process.wait(timeout=60), 0)
        process.stdout.close()
        self.assertFalse(os.path.exists(os.path.join(folder, "exit-status")))
        # The lock is free again: no worker goes on in the folder.
        with open(os.path.join(folder, "run.lock")) as lock:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
