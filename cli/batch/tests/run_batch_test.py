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
import signal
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

    def batch(self, folders, jobs=2, keep_input=True, open_files=None, cwd=None):
        def limit():
            if open_files is not None:
                resource.setrlimit(resource.RLIMIT_NOFILE, (open_files, open_files))
        process = subprocess.Popen([BATCH, str(jobs)], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   start_new_session=True, preexec_fn=limit, cwd=cwd)
        process.stdin.write(os.fsencode("".join(f + "\n" for f in folders) + "\n"))
        process.stdin.flush()
        if not keep_input:
            process.stdin.close()
        return process

    def finish(self, process, timeout=60):
        """The folder numbers told, the exit status and standard error of a
        batch whose input is held until it ends by itself."""
        told = process.stdout.read().splitlines()
        status = process.wait(timeout=timeout)
        process.stdin.close()
        process.stdout.close()
        error = process.stderr.read()
        process.stderr.close()
        return told, status, error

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
        self.assertEqual(process.stderr.read(), b"")
        process.stderr.close()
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
        _, status, error = self.finish(process, timeout=120)
        self.assertEqual((status, error), (0, b""))
        for folder in folders:
            self.assertEqual(read_bytes(os.path.join(folder, "exit-status")), b"0\n", folder)
            self.assertEqual(read_bytes(os.path.join(folder, "stderr.txt")), b"", folder)

    def slow_file(self):
        """A run of seconds: INC 102, an hour's step and FTD 0.001 over 40 days."""
        slow = self.example
        for key, value in (("INC", "102"), ("DELTA", "3600.0"), ("FTD", ".001"),
                           ("FINTIM", "40.0")):
            slow = with_record(slow, key, value)
        return slow

    def wait_for_start(self, folder):
        deadline = time.monotonic() + 60
        stdout = os.path.join(folder, "stdout.txt")
        while not (os.path.exists(stdout) and os.path.getsize(stdout) > 0):
            self.assertLess(time.monotonic(), deadline, "the run did not start")
            time.sleep(0.02)

    def test_relative_folders_are_taken_in_the_callers_working_directory(self):
        # One worker takes every folder in turn, so each turn after the first
        # starts where the one before left the worker.
        names = ["run-0", "./run-1", "deeper/run-2", "../%s/run-3" % os.path.basename(self.work)]
        for name in names:
            self.run_folder(name, self.example)
        told, status, error = self.finish(self.batch(names, jobs=1, cwd=self.work))
        self.assertEqual((status, error), (0, b""))
        self.assertEqual(sorted(told), [b"%d 0" % n for n in range(len(names))])
        for name in names:
            folder = os.path.join(self.work, name)
            self.assertEqual(read_bytes(os.path.join(folder, "exit-status")), b"0\n", name)
            self.assertEqual(read_bytes(os.path.join(folder, "stderr.txt")), b"", name)

    def test_a_worker_that_dies_in_a_relative_folder(self):
        # The exit status of the run the worker died with goes into its
        # folder, and the worker that takes its place finds the next folder.
        self.run_folder("slow", self.slow_file())
        self.run_folder("next", self.example)
        process = self.batch(["slow", "next"], jobs=1, cwd=self.work)
        slow = os.path.join(self.work, "slow")
        self.wait_for_start(slow)
        workers = [pid for pid in processes_in(slow) if pid != process.pid]
        self.assertEqual(len(workers), 1)
        os.kill(workers[0], signal.SIGABRT)
        told, status, error = self.finish(process)
        self.assertEqual((status, error), (0, b""))
        self.assertEqual(sorted(told), [b"0", b"1 0"])
        self.assertEqual(read_bytes(os.path.join(slow, "exit-status")), b"134\n")
        self.assertEqual(read_bytes(os.path.join(self.work, "next", "exit-status")), b"0\n")

    def test_a_list_that_nobody_holds_is_run_to_its_end(self):
        # The runs stop at the end of the input only where the list was closed
        # by an empty line on an input that someone holds (the sweep's pipe); a
        # file, or a pipe whose writer has simply ended, is run whole.
        folders = [self.run_folder("run-%d" % i, self.example) for i in range(3)]
        lines = "".join(f + "\n" for f in folders)
        listed = os.path.join(self.work, "folders.txt")
        for case, text, by_file in (("a file", lines, True),
                                    ("a file with an empty line", lines + "\n", True),
                                    ("a pipe whose writer ends", lines, False)):
            for f in folders:
                for leftover in ("exit-status", "stdout.txt"):
                    if os.path.exists(os.path.join(f, leftover)):
                        os.unlink(os.path.join(f, leftover))
            write_bytes(listed, os.fsencode(text))
            with open(listed, "rb") as given:
                if by_file:
                    done = subprocess.run([BATCH, "2"], stdin=given, capture_output=True,
                                          timeout=60)
                else:
                    done = subprocess.run([BATCH, "2"], input=os.fsencode(text),
                                          capture_output=True, timeout=60)
            self.assertEqual((done.returncode, done.stderr), (0, b""), case)
            self.assertEqual(sorted(done.stdout.splitlines()), [b"%d 0" % n for n in range(3)],
                             case)
            for f in folders:
                self.assertEqual(read_bytes(os.path.join(f, "exit-status")), b"0\n", case)

    def test_runs_end_with_the_input_without_an_exit_status(self):
        folder = self.run_folder("slow", self.slow_file())
        process = self.batch([folder], jobs=1)
        self.wait_for_start(folder)
        process.stdin.close()
        self.assertEqual(process.wait(timeout=60), 128 + signal.SIGKILL)
        process.stdout.close()
        # Said in one line, not left to the exit status alone.
        self.assertEqual(process.stderr.read(),
                         b"quilar-run-batch: standard input ended: the runs were stopped\n")
        process.stderr.close()
        self.assertFalse(os.path.exists(os.path.join(folder, "exit-status")))
        # The lock is free again: no worker goes on in the folder.
        with open(os.path.join(folder, "run.lock")) as lock:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
