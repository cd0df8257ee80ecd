"""quilar-report on what is not the plain case: values at the edge of single
precision and texts that are no values, a missing file, module or companion
command, a wrong command line, an --out that names a device, a FIFO, a link,
a private file or a name as long as the file system takes, a signal while the
page is written, and a result file of over 100 MB.
"""

import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

from harness.machine import device_node, fifo_reader, flagged
from harness.parameter_files import EXAMPLE, example_run as run_example
from harness.programs import program

REPORT = program("quilar-report")
# The packages beside the command's bin/, as installed and built.
PACKAGES = os.path.join(os.path.dirname(os.path.realpath(REPORT)), "..", "lib", "quilar", "python")
OLD = b"an earlier page that must survive\n"
TOTRT_LINE = 9  # line of the file: the header, then TIME, TIMEH, ... TOTRT is column 8
LARGEST = b"   .3402823E+39"  # the largest single-precision value in E15.7


def with_fields(source, target, changes):
    """A copy of the result file source in which the column line of each label
    in changes gets fields(r) as its r-th value (r from 0)."""
    with open(source, "rb") as f:
        lines = f.read().split(b"\r\n")
    for i, line in enumerate(lines):
        fields = changes.get(line[:12].rstrip().decode())
        if fields:
            count = (len(line) - 12) // 15
            lines[i] = line[:12] + b"".join(fields(r) for r in range(count))
    with open(target, "wb") as f:
        f.write(b"\r\n".join(lines))
    return target


def report(*args, env=None, timeout=120):
    return subprocess.run([REPORT] + [str(a) for a in args], capture_output=True, text=True,
                          env=env, timeout=timeout)


class Case(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.runs = tempfile.TemporaryDirectory(prefix="quilar-report-cli-")
        cls.result = run_example(cls.runs.name)

    @classmethod
    def tearDownClass(cls):
        cls.runs.cleanup()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quilar-report-cli-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, *names):
        return os.path.join(self.folder, *names)

    def entries(self, *sub):
        return sorted(os.listdir(self.path(*sub)))

    def assert_one_line(self, done, status, *parts):
        self.assertEqual(done.returncode, status, done.stderr)
        self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
        self.assertTrue(done.stderr.startswith("quilar-report: "), done.stderr)
        self.assertNotIn("Traceback", done.stderr)
        for part in parts:
            self.assertIn(part, done.stderr)

    def page(self, out):
        with open(out, encoding="utf-8") as f:
            return f.read()


class Values(Case):
    def test_values_at_the_edge_of_single_precision_are_drawn(self):
        result = with_fields(self.result, self.path("edge.r"), {
            "TOTRT": lambda r: LARGEST,
            "UXR(10)": lambda r: LARGEST if r % 2 else b"  -.3402823E+39",
            "RATIOA": lambda r: LARGEST if r % 2 else b"  -.3402823E+39",
            # A total of 0 leaves the balance's fraction undefined there.
            "TOTALL": lambda r: b"   .0000000E+00" if r < 3 else b"   .1401298E-44",
        })
        done = report(result, "--out", self.path("edge.html"))
        self.assertEqual(done.returncode, 0, done.stderr)
        html = self.page(self.path("edge.html"))
        self.assertEqual(html.count("<svg"), 4)
        self.assertIn("<dd>3.402823E+38 µmol</dd>", html)
        self.assertIn("RATIOA / TOTALL: 3 of 25 print times give no finite number and are not "
                      "drawn.", html)
        self.assertIn("outside the rounding band", html)
        self.assertNotRegex(html, r"(?i)\bnan\b|\binf\b")

    def test_texts_that_are_no_single_precision_value_are_refused(self):
        for name, field, label, line in (
                ("NaN", b"            NaN", "TOTRT", TOTRT_LINE),
                ("Inf", b"           -Inf", "TOTRT", TOTRT_LINE),
                ("1e308", b"  .1000000E+309", "TOTRT", TOTRT_LINE),
                ("beyond single precision", b"   .3402824E+39", "RATIOA", TOTRT_LINE + 2)):
            result = with_fields(self.result, self.path("bad.r"), {label: lambda r: field})
            out = self.path("bad.html")
            done = report(result, "--out", out)
            self.assert_one_line(done, 2, "bad.r is not a result file: line %d:" % line)
            self.assertFalse(os.path.exists(out), name)


class MissingThings(Case):
    def test_a_missing_result_file(self):
        done = report(self.path("gone.r"), "--out", self.path("r.html"))
        self.assert_one_line(done, 1, "cannot open", "gone.r", "No such file or directory")
        self.assertEqual(self.entries(), [])

    def test_a_fifo_is_refused_without_waiting_for_a_writer(self):
        fifo = self.path("fifo.r")
        os.mkfifo(fifo)
        done = report(fifo, "--out", self.path("r.html"), timeout=20)
        self.assert_one_line(done, 2, "is not a result file", "not a regular file")
        self.assertEqual(self.entries(), ["fifo.r"])

    def test_matplotlib_missing(self):
        fake = self.path("no-matplotlib", "matplotlib")
        os.makedirs(fake)
        with open(os.path.join(fake, "__init__.py"), "w") as f:
            f.write("raise ModuleNotFoundError(\"No module named 'matplotlib'\", "
                    "name='matplotlib')\n")
        env = dict(os.environ, PYTHONPATH=self.path("no-matplotlib"))
        done = report(self.result, "--out", self.path("r.html"), env=env)
        self.assert_one_line(done, 1, "matplotlib is missing", "python3-matplotlib")
        self.assertFalse(os.path.exists(self.path("r.html")))

    def test_quilar_table_missing(self):
        # The command and its package as they are installed, without the
        # programs beside it.
        alone = self.path("alone")
        os.makedirs(os.path.join(alone, "bin"))
        shutil.copy(REPORT, os.path.join(alone, "bin"))
        shutil.copytree(os.path.join(PACKAGES, "quilar_report"),
                        os.path.join(alone, "lib", "quilar", "python", "quilar_report"))
        env = dict(os.environ, PATH="/usr/bin:/bin")
        done = subprocess.run([os.path.join(alone, "bin", "quilar-report"), self.result, "--out",
                               self.path("r.html")], capture_output=True, text=True, env=env)
        self.assert_one_line(done, 1, "quilar-table is missing")

    def test_a_wrong_command_line(self):
        for args in ((), ("--colour", "red", self.result), (self.result, "--out"),
                     (self.result, "--out", self.result)):
            done = report(*args)
            self.assertEqual(done.returncode, 3, done.stderr)
            self.assertIn("usage: quilar-report", done.stderr)


class Out(Case):
    def test_device_is_written_into_and_stays(self):
        null = device_node(self.path("null"), 3)
        done = report(self.result, "--out", null)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(stat.S_ISCHR(os.lstat(null).st_mode))
        self.assertEqual(self.entries(), ["null"])

    def test_fifo_gets_the_page_from_a_reader_and_fails_at_once_without(self):
        fifo = self.path("pipe")
        os.mkfifo(fifo)
        done = report(self.result, "--out", fifo, timeout=30)
        self.assert_one_line(done, 1, "cannot open", "no process reads from it")
        with fifo_reader(fifo) as got:
            done = report(self.result, "--out", fifo)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(got and got[0].startswith(b"<!DOCTYPE html>") and
                        got[0].endswith(b"</html>\n"))
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))

    def test_link_leads_to_the_page_replaced_which_keeps_its_mode(self):
        os.mkdir(self.path("pages"))
        with open(self.path("pages", "run.html"), "wb") as f:
            f.write(OLD)
        os.chmod(self.path("pages", "run.html"), 0o600)
        os.symlink("pages/run.html", self.path("link.html"))
        done = report(self.result, "--out", self.path("link.html"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.readlink(self.path("link.html")), "pages/run.html")
        self.assertIn("<svg", self.page(self.path("pages", "run.html")))
        self.assertEqual(stat.S_IMODE(os.stat(self.path("pages", "run.html")).st_mode), 0o600)
        self.assertEqual(self.entries(), ["link.html", "pages"])
        self.assertEqual(self.entries("pages"), ["run.html"])

    def test_a_file_named_like_the_old_temporary_is_left_alone(self):
        with open(self.path("report.html.tmp"), "wb") as f:
            f.write(OLD)
        done = report(self.result, "--out", self.path("report.html"))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path("report.html.tmp"), "rb") as f:
            self.assertEqual(f.read(), OLD)
        self.assertEqual(self.entries(), ["report.html", "report.html.tmp"])

    def test_names_as_long_as_the_file_system_takes(self):
        name = "p" * os.pathconf(self.folder, "PC_NAME_MAX")
        for _ in range(2):  # created, then replaced
            done = report(self.result, "--out", self.path(name))
            self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.entries(), [name])

    def test_an_impossible_out_fails_before_the_result_file_is_read(self):
        for out, reason in ((self.path("gone", "r.html"), "No such file or directory"),
                            (self.path("p" * 300), "File name too long"),
                            (self.folder, "Is a directory")):
            # The name is looked at first: exit 1 for it, not 2 for the file.
            done = report(EXAMPLE, "--out", out)
            self.assert_one_line(done, 1, reason)
        self.assertEqual(self.entries(), [])

    def test_a_flagged_out_fails_before_the_result_file_is_read(self):
        # An immutable or append-only page is not renamed over, and an
        # append-only folder gives no name up: said before the file is read.
        os.mkdir(self.path("out"))
        with open(self.path("out", "r.html"), "wb") as f:
            f.write(OLD)
        for name, flag, out in (("r.html", "i", "r.html"), ("r.html", "a", "r.html"),
                                   (".", "a", "new.html")):
            with self.subTest(flagged=name, flag=flag):
                with flagged(self.path("out", name), flag):
                    done = report(EXAMPLE, "--out", self.path("out", out))
                self.assert_one_line(done, 1, "cannot rename", "Operation not permitted")
                self.assertEqual(self.entries("out"), ["r.html"])
                with open(self.path("out", "r.html"), "rb") as f:
                    self.assertEqual(f.read(), OLD)


# Loads quilar-report as a module, makes its page writer meet a signal at one
# moment, and runs its main: the handler must take the temporary file away.
SIGNALLED_RUN = r"""
import errno, os, runpy, sys
report_path, moment, number, named = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
command = runpy.run_path(report_path, run_name="quilar_report_command")
from quilar_report import output_file

real_open, real_write, real_rename = os.open, output_file._write_all, os.rename
if named == "named":
    def no_unnamed(path, flags, *rest, **options):
        if flags & os.O_TMPFILE == os.O_TMPFILE:
            raise OSError(errno.EOPNOTSUPP, os.strerror(errno.EOPNOTSUPP))
        return real_open(path, flags, *rest, **options)
    os.open = no_unnamed
if moment == "write":
    def half_then_signal(fd, data):
        real_write(fd, data[:len(data) // 2])
        os.kill(os.getpid(), number)
        real_write(fd, data[len(data) // 2:])
    output_file._write_all = half_then_signal
else:
    def signal_then_rename(source, target):
        os.kill(os.getpid(), number)
        real_rename(source, target)
    os.rename = signal_then_rename
sys.argv = [report_path] + sys.argv[5:]
sys.exit(command["main"]())
"""


class Signals(Case):
    def test_a_signal_leaves_no_temporary_file(self):
        # Each moment with each kind of temporary file, the three signals spread
        # over them.
        for moment, named, number in (("write", "unnamed", signal.SIGTERM),
                                      ("write", "named", signal.SIGINT),
                                      ("rename", "unnamed", signal.SIGHUP),
                                      ("rename", "named", signal.SIGTERM)):
            out = self.path("report.html")
            with open(out, "wb") as f:
                f.write(OLD)
            what = "%s, %s temporary, %s" % (moment, named, signal.Signals(number).name)
            done = subprocess.run(
                [sys.executable, "-c", SIGNALLED_RUN, REPORT, moment, str(int(number)), named,
                 self.result, "--out", out], capture_output=True, text=True)
            self.assertEqual(done.returncode, -number, "%s: %s" % (what, done.stderr))
            self.assertEqual(done.stderr, "", what)
            self.assertEqual(self.entries(), ["report.html"], what)
            with open(out, "rb") as f:
                self.assertEqual(f.read(), OLD, what)


class LargeResultFile(Case):
    def test_memory_does_not_grow_with_the_file(self):
        """A result file of about 120 MB, as a month of 102 layers with every
        variable gives (a short run's lines, their values repeated for 7201
        print times), takes hardly more memory than the example."""
        lines = []
        with open(run_example(self.folder, {"INC": "102", "FINTIM": "0.1"}), "rb") as f:
            lines = f.read().split(b"\r\n")
        big = self.path("big.r")
        rows = 7201
        with open(big, "wb") as f:
            f.write(lines[0] + b"\r\n")
            for line in lines[1:-1]:
                values = line[12:]
                f.write(line[:12] + (values * (rows // (len(values) // 15) + 1))[:15 * rows]
                        + b"\r\n")
        peaks = []
        for result in (self.result, big):
            child = subprocess.Popen([REPORT, result, "--out", self.path("r.html")],
                                     stderr=subprocess.PIPE)
            _, status, usage = os.wait4(child.pid, 0)
            self.assertEqual(os.waitstatus_to_exitcode(status), 0, child.stderr.read())
            child.stderr.close()
            peaks.append(usage.ru_maxrss * 1024)
        size = os.path.getsize(big)
        # The whole file as Python numbers took more than five times its size.
        self.assertLess(peaks[1], peaks[0] + size // 4,
                        "%d MB file: %d MB of memory, the example %d MB" %
                        (size >> 20, peaks[1] >> 20, peaks[0] >> 20))
        self.assertIn("<dd>%d, from " % rows, self.page(self.path("r.html")))

