#!/usr/bin/python3
"""End to end: quilar-sweep writes the parameter file of every run so that
quilar reads exactly the intended values, runs them here or through GNU
parallel, resumes after an interrupt without running a finished run again, and
its summary agrees with running every folder by hand.

Usage: sweep_test.py QUILAR QUILAR_SWEEP QUILAR_FIELD EXAMPLE_QUIFILE
"""

import csv
import os
import pty
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

QUILAR, SWEEP, FIELD, EXAMPLE = [os.path.abspath(p) for p in sys.argv[1:5]]

# Twelve runs over three keys; the last has no layers, which quilar refuses.
TABLE = ["IMAX,KM,INC"] + ["%s,%s,%d" % (imax, km, inc) for imax in ("1.5e-7", "3e-7", "6e-7")
                          for km, inc in (("0.0075", 5), ("0.015", 10), ("0.03", 20))] + [
    "2e-7,0.02,7", "4.5e-7,0.01,3", "3e-7,0.015,0"]


def write(path, text, mode=None):
    with open(path, "w", newline="") as f:
        f.write(text)
    if mode:
        os.chmod(path, mode)
    return path


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def sweep(*arguments, **options):
    return subprocess.run([SWEEP] + list(arguments), capture_output=True, text=True, **options)


def summary_rows(outdir):
    with open(os.path.join(outdir, "summary.csv"), newline="") as f:
        return list(csv.DictReader(f))


def last_totrt(result_file):
    for line in read_bytes(result_file).split(b"\r\n"):
        if line[:12].strip() == b"TOTRT":
            return float(line[-15:])
    raise AssertionError("no TOTRT line in %s" % result_file)


def lookups(path):
    done = subprocess.run([FIELD, "lookup", path], capture_output=True, text=True, check=True)
    return {line.split()[0]: line.split() for line in done.stdout.splitlines() if line != "end"}


class SweepTestCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="quilar-sweep-test-")
        self.work = self.folder.name
        self.addCleanup(self.folder.cleanup)

    def path(self, *names):
        return os.path.join(self.work, *names)


class LocalSweep(SweepTestCase):
    def setUp(self):
        super().setUp()
        self.table = write(self.path("sweep.csv"), "\n".join(TABLE) + "\n")
        self.done = sweep(EXAMPLE, self.table, self.path("out"), "--quilar", QUILAR,
                          "--jobs", "2")

    def test_a_failed_run_is_recorded_and_the_others_go_on(self):
        self.assertEqual(self.done.returncode, 1, self.done.stderr)
        self.assertIn("1 of 12 runs failed", self.done.stderr)
        self.assertNotRegex(self.done.stderr, r"\d+/\d+ runs")  # no progress bar off a terminal
        statuses = [row["exit_status"] for row in summary_rows(self.path("out"))]
        self.assertEqual(statuses, ["0"] * 11 + ["2"])

    def test_summary_agrees_with_running_each_folder_by_hand(self):
        rows = summary_rows(self.path("out"))
        self.assertEqual([r["run"] for r in rows], ["run-%04d" % n for n in range(1, 13)])
        for row, line in zip(rows, TABLE[1:]):
            self.assertEqual([row["IMAX"], row["KM"], row["INC"]], line.split(","))
            by_hand = self.path("by-hand", row["run"])
            os.makedirs(by_hand)
            shutil.copyfile(self.path("out", row["run"], "Quifile.dat"),
                            os.path.join(by_hand, "Quifile.dat"))
            status = subprocess.run([QUILAR], cwd=by_hand, stdout=subprocess.DEVNULL).returncode
            self.assertEqual(row["exit_status"], str(status))
            mine = os.path.join(by_hand, "potassium.r")
            if status != 0:
                self.assertEqual((row["TOTRT"], row["result"]), ("", ""))
                self.assertFalse(os.path.exists(mine))
                continue
            self.assertEqual(row["result"], row["run"] + "/potassium.r")
            self.assertEqual(read_bytes(self.path("out", row["result"])), read_bytes(mine))
            self.assertEqual(float(row["TOTRT"]), last_totrt(mine))

    def test_quilar_reads_exactly_the_intended_values_and_nothing_else_changes(self):
        base = lookups(EXAMPLE)
        for number, line in enumerate(TABLE[1:], start=1):
            got = lookups(self.path("out", "run-%04d" % number, "Quifile.dat"))
            imax, km, inc = line.split(",")
            self.assertEqual(got["IMAX"][5], struct.pack(">d", float(imax)).hex())
            self.assertEqual(got["KM"][5], struct.pack(">d", float(km)).hex())
            self.assertEqual(got["INC"][5], inc)
            for key in set(base) - {"IMAX", "KM", "INC"}:
                self.assertEqual(got[key], base[key], key)


class FieldForms(SweepTestCase):
    def test_values_go_into_their_columns_in_a_form_quilar_reads_exactly(self):
        # A base with CR LF line ends, a comment behind the KM value, no IMAX
        # record and no line end after its last record.
        with open(EXAMPLE) as f:
            lines = [l for l in f.read().splitlines() if not l.startswith("IMAX")]
        lines = [l.ljust(16) + "half-saturation" if l.startswith("KM") else l for l in lines]
        base = write(self.path("base.dat"), "\r\n".join(lines))
        table = write(self.path("sweep.csv"), "IMAX,KM,AGE,FILE\n1.2345e-5,0.03,2147483647,k.r\n")
        done = sweep(base, table, self.path("out"), "--quilar", QUILAR)
        self.assertEqual(done.returncode, 0, done.stderr)
        written = read_bytes(self.path("out", "run-0001", "Quifile.dat")).split(b"\r\n")
        original = read_bytes(base).split(b"\r\n")
        expected = [l.replace(b"0.015  half", b".03    half").replace(b"AGE      0",
                                                                      b"AGE      #7FFFFFFF")
                    .replace(b"potassium.r", b"k.r") for l in original]
        # 1.2345E-5 does not fit seven columns; twelve-thousand-odd with four
        # implied decimals does.
        self.assertEqual(written, expected + [b"IMAX     12345-5", b""])
        self.assertEqual(summary_rows(self.path("out"))[0]["result"], "run-0001/k.r")


class Refusals(SweepTestCase):
    def refused(self, table_text, *wanted):
        table = write(self.path("sweep.csv"), table_text)
        done = sweep(EXAMPLE, table, self.path("out"), "--quilar", QUILAR)
        self.assertEqual(done.returncode, 2)
        for text in wanted:
            self.assertIn(text, done.stderr)
        self.assertFalse(os.path.exists(self.path("out")), "something was written")

    def test_b_whose_record_would_be_that_of_bd(self):
        self.refused("B\n2.5\n", "row 1 (line 2), key B: quilar reads B from line 10, "
                                 "which is the record of BD")

    def test_a_value_that_seven_columns_cannot_hold(self):
        self.refused("IMAX\n3e-7\n1.23456e-7\n",
                     "row 2 (line 3), key IMAX: 1.23456e-7 cannot be written",
                     'the nearest values that fit are 1.2345e-7 ("12345-7") and 1.2346e-7 '
                     '("12346-7")')

    def test_every_problem_of_every_row_at_once(self):
        self.refused("INC,IMAX,FILE\nx,1234567,much-too-long.r\n10,3e-7,k.r\n3000000000,1,k.r\n",
                     "row 1 (line 2), key INC: 'x' is not a whole number",
                     "row 1 (line 2), key IMAX: 1234567 cannot be written",
                     "row 1 (line 2), key FILE: 'much-too-long.r' is longer than the 12 "
                     "characters of a text field",
                     "row 3 (line 4), key INC: 3000000000 cannot be written in an integer field")

    def test_problems_in_rows_that_are_made_in_different_batches(self):
        # Rows are made a batch at a time on every core; every problem still
        # names its own row, in the order of the table.
        cells = ["%.6f" % (0.001 + n * 1e-6) for n in range(450)]
        cells[0], cells[449] = "1.23456e-7", "x"
        table = write(self.path("sweep.csv"), "KM\n" + "".join(c + "\n" for c in cells))
        done = sweep(EXAMPLE, table, self.path("out"), "--quilar", QUILAR, "--jobs", "5")
        self.assertEqual(done.returncode, 2)
        first = done.stderr.index("row 1 (line 2), key KM: 1.23456e-7 cannot be written")
        last = done.stderr.index("row 450 (line 451), key KM: 'x' is not a decimal number")
        self.assertLess(first, last)
        self.assertFalse(os.path.exists(self.path("out")), "something was written")

    def test_a_key_quilar_does_not_have(self):
        self.refused("KD\n5\n", "'KD' is not a parameter key of quilar (the key is Kd)")


class LargeTable(SweepTestCase):
    def test_a_table_longer_than_a_command_line_is_set_up(self):
        # The longest command line is a quarter of the stack limit (at least
        # 128 KiB): under a small limit a few thousand rows do what 60,000 do
        # under the usual 8 MiB.
        rows = 5000
        table = write(self.path("sweep.csv"), "KM\n" + "".join(
            "%.6f\n" % (0.001 + n * 1e-6) for n in range(rows)))
        small_stack = lambda: resource.setrlimit(resource.RLIMIT_STACK, (512 * 1024,) * 2)
        done = subprocess.run([SWEEP, EXAMPLE, table, self.path("out"), "--quilar", QUILAR,
                               "--emit", "parallel"], capture_output=True, text=True,
                              preexec_fn=small_stack)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path("out", "parallel-commands.txt")) as f:
            self.assertEqual(len(f.read().splitlines()), rows)
        last = lookups(self.path("out", "run-%04d" % rows, "Quifile.dat"))
        km = float("%.6f" % (0.001 + (rows - 1) * 1e-6))
        self.assertEqual(last["KM"][5], struct.pack(">d", km).hex())


class SummaryCells(SweepTestCase):
    def test_a_text_that_a_spreadsheet_would_evaluate_is_kept_a_text(self):
        table = write(self.path("sweep.csv"), "FILE,IMAX\n=1+2.r,+3e-7\n@cmd.r,-3e-7\n"
                                              "-x.r,3e-7\n+y.r,3e-7\n")
        done = sweep(EXAMPLE, table, self.path("out"), "--quilar", QUILAR)
        self.assertIn(done.returncode, (0, 1), done.stderr)
        rows = summary_rows(self.path("out"))
        self.assertEqual([(r["FILE"], r["IMAX"]) for r in rows],
                         [("'=1+2.r", "+3e-7"), ("'@cmd.r", "-3e-7"), ("'-x.r", "3e-7"),
                          ("'+y.r", "3e-7")])
        self.assertEqual(rows[0]["result"], "run-0001/=1+2.r")


class NewUser(SweepTestCase):
    def test_the_sweep_of_a_build_tree_runs_the_quilar_of_that_tree(self):
        table = write(self.path("sweep.csv"), "KM\n0.01\n")
        done = sweep(EXAMPLE, table, self.path("out"), env=dict(os.environ, PATH="/usr/bin:/bin"))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(self.path("out", "run-one.sh")) as f:
            self.assertIn(" %s \"$@\"" % QUILAR, f.read())

    def test_a_missing_file_or_folder_is_told_in_one_line(self):
        table = write(self.path("sweep.csv"), "KM\n0.01\n")
        blocked = write(self.path("a-file"), "")
        # The sweep's own files as they are installed, without its helpers.
        alone = os.path.realpath(self.path("alone"))
        packages = os.path.join(os.path.dirname(os.path.realpath(SWEEP)), "..", "lib", "quilar",
                                "python")
        os.makedirs(os.path.join(alone, "bin"))
        shutil.copy(SWEEP, os.path.join(alone, "bin"))
        shutil.copytree(packages, os.path.join(alone, "lib", "quilar", "python"))
        shutil.copy(os.path.join(packages, "..", "quilar_tables.json"),
                    os.path.join(alone, "lib", "quilar"))
        fifo = self.path("fifo.dat")
        os.mkfifo(fifo)  # no writer: opened as such it would block for ever
        rows = [
            ([SWEEP, self.path("nope.dat"), table, self.path("out")],
             "cannot read the base file %s: No such file or directory" % self.path("nope.dat")),
            ([SWEEP, fifo, table, self.path("out")],
             "cannot read the base file %s: it is not a regular file" % fifo),
            ([SWEEP, self.work, table, self.path("out")],
             "cannot read the base file %s: Is a directory" % self.work),
            ([SWEEP, EXAMPLE, self.path("nope.csv"), self.path("out")],
             "cannot read the sweep table %s: No such file or directory" % self.path("nope.csv")),
            ([SWEEP, EXAMPLE, table, os.path.join(blocked, "out")],
             "cannot create the output folder %s: Not a directory"
             % os.path.join(blocked, "out")),
            ([SWEEP, EXAMPLE, table, self.path("out"), "--quilar", self.path("nope")],
             "--quilar %s: no executable file there" % self.path("nope")),
            ([os.path.join(alone, "bin", "quilar-sweep"), EXAMPLE, table, self.path("out"),
              "--quilar", QUILAR], "quilar-field is missing beside %s; build or install QUILAR "
             "again" % os.path.join(alone, "bin", "quilar-sweep")),
        ]
        for command, message in rows:
            done = subprocess.run(command + ["--quilar", QUILAR][:0 if "--quilar" in command
                                                                  else 2],
                                  capture_output=True, text=True, timeout=60)
            self.assertEqual((done.returncode, done.stderr), (2, "quilar-sweep: %s\n" % message))
            self.assertFalse(os.path.exists(self.path("out")))


class Resume(SweepTestCase):
    def test_an_interrupted_sweep_runs_only_what_has_not_finished(self):
        log = self.path("started.log")
        logging_quilar = write(self.path("logging-quilar"), "#!/bin/sh\n"
                               "basename \"$PWD\" >> %s\nexec %s\n" % (log, QUILAR), 0o755)
        # Interrupts the sweep, as Ctrl-C would, from within the third run: the
        # sweep is the parent of the run-one.sh that started this script.
        interrupting_quilar = write(self.path("interrupting-quilar"), (
            "#!/bin/sh\ncase $PWD in */run-0003)\n"
            "  kill -INT \"$(cut -d' ' -f4 /proc/$PPID/stat)\"; sleep 60;;\n"
            "esac\nexec %s\n") % logging_quilar, 0o755)
        table = write(self.path("sweep.csv"), "KM\n0.01\n0.02\n0.03\n0.04\n0.05\n")
        first = sweep(EXAMPLE, table, self.path("out"), "--quilar", interrupting_quilar,
                      "--jobs", "1")
        self.assertEqual(first.returncode, 130, first.stderr)
        statuses = [row["exit_status"] for row in summary_rows(self.path("out"))]
        self.assertEqual(statuses, ["0", "0", "", "", ""])
        self.assertFalse(os.path.exists(self.path("out", "run-0003", "exit-status")))

        again = sweep(EXAMPLE, table, self.path("out"), "--quilar", logging_quilar)
        self.assertEqual(again.returncode, 0, again.stderr)
        with open(log) as f:
            started = f.read().split()
        self.assertEqual(started[:2], ["run-0001", "run-0002"])
        self.assertEqual(sorted(started[2:]), ["run-0003", "run-0004", "run-0005"])
        self.assertEqual([row["exit_status"] for row in summary_rows(self.path("out"))],
                         ["0"] * 5)

        # A row with another value is another run: only its folder runs again.
        write(table, "KM\n0.01\n0.02\n0.03\n0.04\n0.06\n")
        changed = sweep(EXAMPLE, table, self.path("out"), "--quilar", logging_quilar)
        self.assertEqual(changed.returncode, 0, changed.stderr)
        with open(log) as f:
            self.assertEqual(f.read().split()[5:], ["run-0005"])
        self.assertEqual(summary_rows(self.path("out"))[4]["KM"], "0.06")


class Warned(SweepTestCase):
    """The runs' warnings in the summary, and --strict, through quilar-run-batch
    (the sweep's own quilar) and through run-one.sh (a quilar named)."""

    ROWS = ["IMAX,R", "3e-7,0.02", "-3e-7,0.02", "3e-7,-0.02"]
    IMAX = "Quifile.dat line 21: IMAX -3e-07 is below 0: the root would give off nutrient where it takes it up"
    R = "Quifile.dat line 19: R -0.02 is not above 0: the root has no radius"
    POOLS = "864 reports of pools below zero from TIMED 0.00116: the results are not physical"

    def setUp(self):
        super().setUp()
        self.table = write(self.path("sweep.csv"), "\n".join(self.ROWS) + "\n")

    def check(self, *options):
        name = "-".join(o.strip("-").replace("/", "") for o in options) or "own"
        plain = sweep(EXAMPLE, self.table, self.path(name), "--jobs", "2", *options)
        self.assertEqual(plain.returncode, 0, plain.stderr)
        self.assertIn("quilar-sweep: warning: 2 of 3 runs gave warnings", plain.stderr)
        rows = summary_rows(self.path(name))
        self.assertEqual([r["warnings"] for r in rows],
                         ["", self.IMAX + "\n" + self.POOLS, self.R + "\n" + self.POOLS])
        self.assertEqual([r["exit_status"] for r in rows], ["0", "0", "0"])
        strict = sweep(EXAMPLE, self.table, self.path(name + "-strict"), "--jobs", "2",
                       "--strict", *options)
        self.assertEqual(strict.returncode, 1, strict.stderr)
        rows = summary_rows(self.path(name + "-strict"))
        self.assertEqual([(r["exit_status"], r["warnings"], r["result"]) for r in rows],
                         [("0", "", "run-0001/potassium.r"), ("2", self.IMAX, ""),
                          ("2", self.R, "")])
        self.assertEqual(os.listdir(self.path(name + "-strict", "run-0002")).count("potassium.r"), 0)

    def test_with_the_sweeps_own_quilar(self):
        self.check()

    def test_with_a_quilar_named(self):
        self.check("--quilar", QUILAR)


class Emitted(SweepTestCase):
    def setUp(self):
        super().setUp()
        self.table = write(self.path("sweep.csv"), "\n".join(TABLE) + "\n")

    def test_gnu_parallel_runs_the_same_sweep(self):
        here = sweep(EXAMPLE, self.table, self.path("here"), "--quilar", QUILAR)
        self.assertEqual(here.returncode, 1, here.stderr)
        emitted = sweep(EXAMPLE, self.table, self.path("spread"), "--quilar", QUILAR,
                        "--emit", "parallel")
        self.assertEqual(emitted.returncode, 0, emitted.stderr)
        commands = self.path("spread", "parallel-commands.txt")
        with open(commands) as f:
            self.assertEqual(len(f.read().splitlines()), 12)
        # ":" is this machine in GNU parallel's login list; two jobs at a time.
        machines = write(self.path("machines"), "2/:\n")
        with open(commands) as f:
            subprocess.run(["parallel", "--will-cite", "--sshloginfile", machines], stdin=f,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        # Every run has finished, so collecting the summary runs nothing: a
        # quilar that always fails would show in it.
        collected = sweep(EXAMPLE, self.table, self.path("spread"), "--quilar", "/bin/false")
        self.assertEqual(collected.returncode, 1, collected.stderr)
        self.assertEqual(read_bytes(self.path("spread", "summary.csv")),
                         read_bytes(self.path("here", "summary.csv")))

    def test_slurm_array_task_runs_its_folder(self):
        emitted = sweep(EXAMPLE, self.table, self.path("out"), "--quilar", QUILAR,
                        "--emit", "slurm", "--jobs", "4")
        self.assertEqual(emitted.returncode, 0, emitted.stderr)
        script = self.path("out", "slurm-array.sh")
        with open(script) as f:
            self.assertIn("#SBATCH --array=1-12%4\n", f.read())
        task = subprocess.run(["sh", script], env=dict(os.environ, SLURM_ARRAY_TASK_ID="2"))
        self.assertEqual(task.returncode, 0)
        finished = [n for n in range(1, 13)
                    if os.path.exists(self.path("out", "run-%04d" % n, "exit-status"))]
        self.assertEqual(finished, [2])


class ProgressBar(SweepTestCase):
    def test_shows_on_a_terminal(self):
        table = write(self.path("sweep.csv"), "KM\n0.01\n0.02\n")
        leader, follower = pty.openpty()
        done = subprocess.run([SWEEP, EXAMPLE, table, self.path("out"), "--quilar", QUILAR],
                              stdout=subprocess.DEVNULL, stderr=follower)
        os.close(follower)
        shown = b""
        try:
            while True:
                piece = os.read(leader, 4096)
                if not piece:
                    break
                shown += piece
        except OSError:  # the terminal is gone once everything is read
            pass
        os.close(leader)
        self.assertEqual(done.returncode, 0)
        self.assertIn(b"\r[" + b"#" * 30 + b"] 2/2 runs, 0 failed", shown)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
