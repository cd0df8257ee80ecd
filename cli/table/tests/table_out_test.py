"""quilar-table's command line: what --out does with what it names, what a
signal leaves, the exit status of each kind of failure, a reader that stops
early, and the long form's layer column.

--out must write straight into a device or FIFO (never replace it), replace
the file a symbolic link leads to and keep its mode, take a name as long as
the file system allows, and on SIGTERM, SIGINT or SIGHUP leave nothing of its
temporary file behind, the earlier file as it was, with or without unnamed
temporary files (the library no_unnamed_files.cpp, which ctest names by
QUILAR_NO_UNNAMED_FILES; raise_signal.cpp, by QUILAR_SIGNAL_LIBRARY).
"""
import csv
import io
import os
import shutil
import signal
import stat
import subprocess
import tempfile
import unittest

from harness.machine import device_node, fifo_reader, flagged, preloaded
from harness.parameter_files import example_run as run_example
from harness.programs import built, program

TABLE = program("quilar-table")
NO_UNNAMED, RAISE = built("QUILAR_NO_UNNAMED_FILES"), built("QUILAR_SIGNAL_LIBRARY")
OLD = b"an earlier table that must survive\n"


def table(*args, env=None, timeout=60):
    return subprocess.run([TABLE] + [str(a) for a in args], capture_output=True, env=env,
                          timeout=timeout)


class Case(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.runs = tempfile.TemporaryDirectory(prefix="quilar-table-out-")
        # About 2 MB of long form: the table goes to its file in several writes.
        cls.result = run_example(cls.runs.name, {"PRDELH": "0.025"})
        cls.long = table(cls.result, "--long").stdout
        cls.wide = table(cls.result).stdout
        assert len(cls.long) > 2 << 20, len(cls.long)

    @classmethod
    def tearDownClass(cls):
        cls.runs.cleanup()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quilar-table-out-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, *names):
        return os.path.join(self.folder, *names)

    def entries(self, *sub):
        return sorted(os.listdir(self.path(*sub)))

    def assert_one_line(self, done, status, *parts):
        message = done.stderr.decode()
        self.assertEqual(done.returncode, status, message)
        self.assertEqual(message.count("\n"), 1, message)
        self.assertTrue(message.startswith("quilar-table: "), message)
        for part in parts:
            self.assertIn(part, message)


class OutNamesSomethingElse(Case):
    def make_device(self, name, minor):
        return device_node(self.path(name), minor)

    def test_device_is_written_into_and_stays(self):
        null = self.make_device("null", 3)
        done = table(self.result, "--out", null)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(stat.S_ISCHR(os.lstat(null).st_mode))
        full = self.make_device("full", 7)
        done = table(self.result, "--out", full)
        self.assert_one_line(done, 1, "cannot write", "No space left on device")
        self.assertTrue(stat.S_ISCHR(os.lstat(full).st_mode))
        self.assertEqual(self.entries(), ["full", "null"])

    def test_fifo_gets_the_table_from_a_reader_and_fails_at_once_without(self):
        fifo = self.path("pipe")
        os.mkfifo(fifo)
        done = table(self.result, "--out", fifo, timeout=20)
        self.assert_one_line(done, 1, "cannot open", "no process reads from it")
        with fifo_reader(fifo) as got:
            done = table(self.result, "--out", fifo)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(got, [self.wide])
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        self.assertEqual(self.entries(), ["pipe"])

    def test_link_leads_to_the_file_replaced_which_keeps_its_mode(self):
        os.mkdir(self.path("data"))
        with open(self.path("data", "table.csv"), "wb") as f:
            f.write(OLD)
        os.chmod(self.path("data", "table.csv"), 0o600)
        os.symlink("data/table.csv", self.path("link.csv"))
        done = table(self.result, "--out", self.path("link.csv"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.readlink(self.path("link.csv")), "data/table.csv")
        with open(self.path("data", "table.csv"), "rb") as f:
            self.assertEqual(f.read(), self.wide)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("data", "table.csv")).st_mode), 0o600)
        self.assertEqual(self.entries(), ["data", "link.csv"])
        self.assertEqual(self.entries("data"), ["table.csv"])

    def test_names_as_long_as_the_file_system_takes(self):
        longest = os.pathconf(self.folder, "PC_NAME_MAX")
        for length in (longest - 12, longest):
            name = self.path("t" * length)
            for _ in range(2):  # created, then replaced
                done = table(self.result, "--out", name)
                self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(self.entries(), ["t" * length])
            os.remove(name)

    def test_an_impossible_out_fails_before_the_result_file_is_read(self):
        not_result = self.path("bad.r")
        with open(not_result, "wb") as f:
            f.write(b"not a result file\n")
        # The name is looked at first: exit 1 for it, not 2 for the file.
        for out, reason in ((self.path("gone", "t.csv"), "No such file or directory"),
                            (self.path("t" * 300), "File name too long"),
                            (self.folder, "Is a directory")):
            done = table(not_result, "--out", out)
            self.assert_one_line(done, 1, reason)
        self.assertEqual(self.entries(), ["bad.r"])


    def test_a_flagged_out_fails_before_the_result_file_is_read(self):
        # An immutable or append-only file is not renamed over, and an
        # append-only folder gives no name up: said before the file is read.
        not_result = self.path("bad.r")
        with open(not_result, "wb") as f:
            f.write(b"not a result file\n")
        os.mkdir(self.path("out"))
        with open(self.path("out", "t.csv"), "wb") as f:
            f.write(OLD)
        for name, flag, out in (("t.csv", "i", "t.csv"), ("t.csv", "a", "t.csv"),
                                   (".", "a", "new.csv")):
            with self.subTest(flagged=name, flag=flag):
                with flagged(self.path("out", name), flag):
                    done = table(not_result, "--out", self.path("out", out))
                self.assert_one_line(done, 1, "cannot rename", "Operation not permitted")
                self.assertEqual(self.entries("out"), ["t.csv"])
                with open(self.path("out", "t.csv"), "rb") as f:
                    self.assertEqual(f.read(), OLD)


class Signals(Case):
    def check(self, moment, *libraries):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            out = self.path("table.csv")
            with open(out, "wb") as f:
                f.write(OLD)
            env = preloaded(*libraries, RAISE, QUILAR_RAISE_AT=moment,
                            QUILAR_RAISE_SIGNAL=str(int(number)))
            done = table(self.result, "--long", "--out", out, env=env)
            name = signal.Signals(number).name
            self.assertEqual(done.returncode, -number, "%s: %r" % (name, done.stderr))
            self.assertEqual(self.entries(), ["table.csv"], name)
            with open(out, "rb") as f:
                self.assertEqual(f.read(), OLD, name)

    def test_while_writing(self):
        self.check("write:2")

    def test_while_writing_a_named_temporary(self):
        self.check("write:2", NO_UNNAMED)

    def test_before_rename(self):
        self.check("rename")

    def test_before_rename_of_a_named_temporary(self):
        self.check("rename", NO_UNNAMED)

    def test_file_size_limit_is_a_write_failure(self):
        import resource

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))

        for libraries in ((), (NO_UNNAMED,)):
            out = self.path("table.csv")
            with open(out, "wb") as f:
                f.write(OLD)
            done = subprocess.run([TABLE, self.result, "--long", "--out", out],
                                  capture_output=True, preexec_fn=limited,
                                  env=preloaded(*libraries))
            self.assert_one_line(done, 1, "cannot write", "File too large")
            self.assertEqual(self.entries(), ["table.csv"])
            with open(out, "rb") as f:
                self.assertEqual(f.read(), OLD)


class ExitStatus(Case):
    def test_a_missing_result_file_is_a_read_failure(self):
        done = table(self.path("gone.r"))
        self.assert_one_line(done, 1, "cannot open", "gone.r", "No such file or directory",
                             "quilar wrote")

    def test_a_folder_is_not_a_result_file(self):
        done = table(self.folder)
        self.assert_one_line(done, 2, "is not a result file")

    def test_a_fifo_is_refused_without_waiting_for_a_writer(self):
        fifo = self.path("fifo.r")
        os.mkfifo(fifo)
        done = table(fifo, timeout=10)
        self.assert_one_line(done, 2, "is not a result file", "not a regular file")

    def test_a_reader_that_stops_early_ends_it_quietly(self):
        # As cat or sort would: by SIGPIPE, which the shell shows as 141.
        pipe = subprocess.Popen([TABLE, self.result, "--long"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        pipe.stdout.readline()
        pipe.stdout.close()
        status = pipe.wait(timeout=60)
        self.assertEqual(status, -signal.SIGPIPE)
        self.assertEqual(pipe.stderr.read(), b"")


class LongForm(Case):
    def test_every_layer_is_an_integer_and_scalars_have_minus_one(self):
        rows = list(csv.DictReader(io.StringIO(self.long.decode())))
        layers = {}
        for row in rows:
            self.assertRegex(row["layer"], r"^-?\d+$", row)
            layers.setdefault(row["variable"], set()).add(int(row["layer"]))
        self.assertEqual(layers["TOTRT"], {-1})
        self.assertEqual(layers["LI_2"], {-1})
        self.assertEqual(layers["XLC"], set(range(1, 11)))
        self.assertEqual(layers["XR"], {11})
        self.assertEqual(layers["EXR"], {0})
        self.assertEqual(layers["DXA"], {9})  # the face inside layer INC

