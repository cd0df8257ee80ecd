"""End to end: quilar-sweep runs every row of a table in threads of one
process and keeps, in sweep.nc, what quilar itself writes for that row (every
value, as single precision, bit for bit), with the swept keys, units and
provenance; its summary and run folders agree with quilar run by hand on the
row's file; a row that cannot be written is refused before anything runs; a
failed run is recorded and the others go on; an interrupted or killed sweep
resumes without running again what finished; a store of another sweep is
refused, never mixed; the files emitted for GNU parallel and SLURM give the
same store, merged.
"""

import hashlib
import os
import pty
import re
import shutil
import signal
import struct
import subprocess
import time

import numpy as np
import xarray

from sweep_testing import (EXAMPLE, SWEEP, Store, SweepTestCase, bits, by_hand, read_bytes,
                           result_columns, row_file, same_store, summary_rows, sweep, write)

if shutil.which("parallel") is None or shutil.which("ncdump") is None:
    raise RuntimeError("GNU parallel and ncdump are needed (scripts/setup.sh test)")

# Twelve runs over three keys; the last has no layers, which quilar refuses.
TABLE = ["IMAX,KM,INC"] + ["%s,%s,%d" % (imax, km, inc) for imax in ("1.5e-7", "3e-7", "6e-7")
                          for km, inc in (("0.0075", 5), ("0.015", 10), ("0.03", 20))] + [
    "2e-7,0.02,7", "4.5e-7,0.01,3", "3e-7,0.015,0"]
KEYS = ("IMAX", "KM", "INC")

# Rows that take a while each (30 days, 100 layers), for the sweeps that are stopped.
SLOW = "KM,FINTIM,INC\n" + "".join("%.4f,30.,100\n" % (0.001 * (i + 1)) for i in range(400))


class LocalSweep(SweepTestCase):
    """One sweep of the twelve rows, with their folders, against quilar by hand."""

    @classmethod
    def setUpClass(cls):
        cls.shared = SweepTestCase("run")
        cls.shared.setUp()
        cls.outdir = cls.shared.path("out")
        table = cls.shared.table("\n".join(TABLE) + "\n")
        cls.done = sweep(EXAMPLE, table, cls.outdir, "--jobs", "3", "--result-files")
        cls.store = Store(os.path.join(cls.outdir, "sweep.nc"))

    @classmethod
    def tearDownClass(cls):
        cls.shared.doCleanups()

    def test_a_failed_run_is_recorded_and_the_others_go_on(self):
        self.assertEqual(self.done.returncode, 1, self.done.stderr)
        self.assertEqual(self.done.stderr, "quilar-sweep: 1 of 12 runs failed, 0 did not finish; "
                         "see %s/summary.csv\n" % self.outdir)
        rows = summary_rows(self.outdir)
        self.assertEqual([r["exit_status"] for r in rows], ["0"] * 11 + ["2"])
        self.assertEqual(rows[11]["message"],
                         "Quifile.dat: INC is 0, and a run takes 1 to 10000 layers")
        self.assertEqual(list(self.store["exit_status"]), [0] * 11 + [2])
        self.assertEqual(list(self.store["outcome"]), [0] * 11 + [1])
        self.assertEqual(self.store.attributes["complete"], "yes")
        # A run that did not end normally keeps no values.
        self.assertTrue(np.isnan(self.store["TOTRT"][11]).all())

    def test_the_store_and_the_folders_hold_what_quilar_writes_for_each_row(self):
        rows = summary_rows(self.outdir)
        self.assertEqual([r["run"] for r in rows], ["run-%04d" % n for n in range(1, 13)])
        scalars = [v for v, a in self.store.attrs.items()
                   if self.store[v].ndim == 2 and v != "time_s"]
        self.assertEqual(len(scalars), 40)
        for i, (row, line) in enumerate(zip(rows, TABLE[1:])):
            cells = line.split(",")
            self.assertEqual([row[k] for k in KEYS], cells)
            folder = os.path.join(self.outdir, row["run"])
            parameters = row_file(EXAMPLE, zip(KEYS, cells))
            self.assertEqual(read_bytes(os.path.join(folder, "Quifile.dat")), parameters)
            status, console, result = by_hand(parameters, self.path("by-hand", row["run"]))
            self.assertEqual(row["exit_status"], str(status))
            self.assertEqual(read_bytes(os.path.join(folder, "exit-status")), b"%d\n" % status)
            self.assertEqual(read_bytes(os.path.join(folder, "stdout.txt")), console)
            # The swept keys as the run reads them: the double of the cell.
            # (IMAX_row: IMAX is also a kept output, the column of the parameter.)
            self.assertEqual(struct.pack("<d", self.store["IMAX_row"][i]),
                             struct.pack("<d", float(cells[0])))
            self.assertEqual(self.store["INC"][i], int(cells[2]))
            if status != 0:
                self.assertEqual((row["TOTRT"], row["result"]), ("", ""))
                self.assertFalse(os.path.exists(os.path.join(folder, "potassium.r")))
                continue
            self.assertEqual(row["result"], row["run"] + "/potassium.r")
            self.assertEqual(read_bytes(os.path.join(folder, "potassium.r")), result)
            columns = result_columns(os.path.join(folder, "potassium.r"))
            times = len(columns["TIME"])
            for name in scalars:
                self.assertTrue(np.array_equal(bits(self.store[name][i, :times]),
                                               bits(columns[name])), (row["run"], name))
                self.assertTrue(np.isnan(self.store[name][i, times:]).all())
            self.assertTrue(np.array_equal(self.store["time_s"][i, :times],
                                           columns["TIME"].astype(np.float64)))
            self.assertEqual(np.float32(row["TOTRT"]), columns["TOTRT"][-1])

    def test_readers_see_units_meanings_and_provenance(self):
        header = subprocess.run(["ncdump", "-h", os.path.join(self.outdir, "sweep.nc")],
                                capture_output=True, text=True, check=True).stdout
        self.assertIn('\t\tTOTRT:units = "umol" ;\n'
                      '\t\tTOTRT:long_name = "taken up by the root so far" ;\n', header)
        self.assertIn('\t\tIMAX:units = "umol/(cm2 s)" ;\n', header)
        attributes = self.store.attributes
        self.assertEqual(attributes["base_sha256"], hashlib.sha256(read_bytes(EXAMPLE)).hexdigest())
        self.assertEqual(attributes["table_sha256"],
                         hashlib.sha256(read_bytes(self.shared.path("sweep.csv"))).hexdigest())
        self.assertRegex(attributes["quilar_version"], r"^\d+\.\d+\.\d+$")
        self.assertRegex(attributes["created"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        self.assertIn("--result-files", attributes["command_line"])
        with xarray.open_dataset(os.path.join(self.outdir, "sweep.nc")) as data:
            self.assertEqual(dict(data.sizes), {"run": 12, "time": 25})
            self.assertEqual(data["TOTRT"].dims, ("run", "time"))
            self.assertEqual(data["TOTRT"].attrs["units"], "umol")
            # The swept keys come as coordinates along the runs.
            self.assertEqual(list(data["TOTRT"].coords["KM_row"].values[:3]),
                             [0.0075, 0.015, 0.03])
            totrt = data["TOTRT"].sel(run=2).values
            self.assertEqual(np.float32(totrt[-1]),
                             np.float32(summary_rows(self.outdir)[1]["TOTRT"]))


class ChosenOutputs(SweepTestCase):
    def test_per_layer_outputs_at_chosen_times(self):
        table = self.table("INC,KM\n5,0.015\n10,0.03\n")
        done = sweep(EXAMPLE, table, self.path("out"), "--keep", "XLC(*)", "--keep", "TOTRT",
                     "--times", "6h,0.5d,1d", "--times", "9000", "--result-files")
        self.assertEqual(done.returncode, 0, done.stderr)
        store = Store(self.path("out", "sweep.nc"))
        self.assertEqual(store.dimensions, {"run": 2, "time": 4, "layer": 10})
        self.assertEqual(list(store["time"]), [21600.0, 43200.0, 86400.0, 9000.0])
        self.assertEqual(list(store["layer"]), list(range(1, 11)))
        self.assertEqual(sorted(v for v in store.variables if store[v].ndim > 1),
                         ["TOTRT", "XLC"])
        for i, inc in enumerate((5, 10)):
            columns = result_columns(self.path("out", "run-%04d" % (i + 1), "potassium.r"))
            at = {t: list(columns["TIME"]).index(np.float32(t)) for t in (21600, 43200, 86400)}
            for t, when in enumerate((21600, 43200, 86400)):
                layers = [columns["XLC(%d)" % layer][at[when]] for layer in range(1, inc + 1)]
                self.assertTrue(np.array_equal(bits(store["XLC"][i, t, :inc]), bits(layers)))
                self.assertTrue(np.isnan(store["XLC"][i, t, inc:]).all())
            # 9000 s lies between the print times of 2 h and 3 h: linear in
            # TIME between the two (of the values the run holds, which the
            # file shows to seven digits).
            t0, t1 = 7200, 10800
            v0, v1 = (float(columns["TOTRT"][list(columns["TIME"]).index(t)]) for t in (t0, t1))
            self.assertAlmostEqual(store["TOTRT"][i, 3] / (v0 + (v1 - v0) * ((9000 - t0) /
                                                                              (t1 - t0))),
                                   1.0, delta=2e-6)

    def test_rows_of_other_print_times_in_one_store_and_in_merged_parts(self):
        # Runs of 25, 73 and 7 print times: the time dimension is the longest,
        # the others' missing times NaN, whether one sweep writes them or the
        # tasks' parts are merged.
        table = self.table("FINTIM,INC\n1.,10\n3.,12\n0.25,8\n2.,6\n")
        done = sweep(EXAMPLE, table, self.path("out"), "--keep", "TOTRT", "--keep", "XLC(*)",
                     "--result-files")
        self.assertEqual(done.returncode, 0, done.stderr)
        store = Store(self.path("out", "sweep.nc"))
        self.assertEqual(store.dimensions, {"run": 4, "time": 73, "layer": 12})
        for i, inc in enumerate((10, 12, 8, 6)):
            columns = result_columns(self.path("out", "run-%04d" % (i + 1), "potassium.r"))
            times = len(columns["TIME"])
            self.assertTrue(np.array_equal(bits(store["TOTRT"][i, :times]), bits(columns["TOTRT"])))
            self.assertTrue(np.isnan(store["TOTRT"][i, times:]).all())
            self.assertTrue(np.array_equal(bits(store["XLC"][i, times - 1, :inc]),
                                           bits([columns["XLC(%d)" % j][-1]
                                                 for j in range(1, inc + 1)])))
            self.assertTrue(np.array_equal(store["time_s"][i, :times], columns["TIME"]))
        emitted = sweep(EXAMPLE, table, self.path("tasks"), "--keep", "TOTRT", "--keep", "XLC(*)",
                        "--emit", "parallel", "--tasks", "4")
        self.assertEqual(emitted.returncode, 0, emitted.stderr)
        for line in read_bytes(self.path("tasks", "parallel-commands.txt")).decode().splitlines():
            self.assertEqual(subprocess.run(line, shell=True, capture_output=True).returncode, 0)
        merged = sweep(EXAMPLE, table, self.path("tasks"), "--keep", "TOTRT", "--keep", "XLC(*)")
        self.assertEqual(merged.returncode, 0, merged.stderr)
        same_store(self, self.path("tasks", "sweep.nc"), self.path("out", "sweep.nc"))

    def test_a_kept_output_that_a_row_does_not_record_refuses_the_row(self):
        table = self.table("SWC,KM\n7,0.015\n0,0.03\n")
        done = sweep(EXAMPLE, table, self.path("out"), "--keep", "XLC(*)")
        self.assertEqual(done.returncode, 2)
        self.assertIn("quilar-sweep: nothing was run:\n  row 2 (line 3), kept output XLC(*): a "
                      "run with INC 10 and SWC 0 records no XLC per layer", done.stderr)
        self.assertFalse(os.path.exists(self.path("out")))


class Refusals(SweepTestCase):
    def refused(self, table_text, *wanted):
        table = self.table(table_text)
        done = sweep(EXAMPLE, table, self.path("out"))
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertTrue(done.stderr.startswith("quilar-sweep: nothing was run:\n"), done.stderr)
        for text in wanted:
            self.assertIn(text, done.stderr)
        self.assertFalse(os.path.exists(self.path("out")), "something was written")

    def test_every_problem_of_every_row_is_named_by_row_and_key_before_anything_runs(self):
        cases = [
            ("B\n2.5\n", ["row 1 (line 2), key B: quilar reads B from line 10, which is the "
                          "record of BD"]),
            ("IMAX\n3e-7\n1.23456e-7\n",
             ["row 2 (line 3), key IMAX: 1.23456e-7 cannot be written",
              'the nearest values that fit are 1.2345e-7 ("12345-7") and 1.2346e-7 ("12346-7")']),
            ("INC,IMAX,FILE\nx,1234567,much-too-long.r\n10,3e-7,k.r\n3000000000,1,k.r\n",
             ['row 1 (line 2), key INC: "x" is not a whole number',
              "row 1 (line 2), key IMAX: 1234567 cannot be written",
              'row 1 (line 2), key FILE: "much-too-long.r" is longer than the 12 characters of a '
              "text field",
              "row 3 (line 4), key INC: 3000000000 cannot be written in an integer field"]),
        ]
        for text, wanted in cases:
            with self.subTest(table=text):
                self.refused(text, *wanted)

    def test_problems_of_many_rows_come_in_the_order_of_the_table(self):
        cells = ["%.6f" % (0.001 + n * 1e-6) for n in range(450)]
        cells[0], cells[449] = "1.23456e-7", "x"
        table = self.table("KM\n" + "".join(c + "\n" for c in cells))
        done = sweep(EXAMPLE, table, self.path("out"), "--jobs", "5")
        self.assertEqual(done.returncode, 2)
        first = done.stderr.index("row 1 (line 2), key KM: 1.23456e-7 cannot be written")
        last = done.stderr.index('row 450 (line 451), key KM: "x" is not a decimal number')
        self.assertLess(first, last)
        self.assertFalse(os.path.exists(self.path("out")), "something was written")

    def test_the_table_itself(self):
        cases = [
            ("KD\n5\n", 'sweep.csv line 1: "KD" is not a parameter key of quilar (the key is Kd); '
                        "the keys are FILE INC AGE SWA SWB SWC SWD SWE SWF BD T B CLI DE FL V "
                        "FRAOPT DL Kd UP R LI IMAX KM CMIN DELTA FTD PRDELH FINTIM"),
            ("KM,KM\n1,2\n", "sweep.csv line 1: key KM appears twice"),
            ("KM,INC\n0.01\n", "sweep.csv line 2: 1 values for 2 keys"),
            ("KM\n", "sweep.csv: a header but no runs"),
            ("\n \n", "sweep.csv: no header line"),
            ('KM\n"0.01\n', 'sweep.csv line 2: a quoted value is not closed'),
            ("KM\n0.\xff\n".encode("latin-1"), "sweep.csv line 2: the text is not UTF-8"),
        ]
        for text, message in cases:
            with self.subTest(table=text):
                write(self.path("sweep.csv"), text)
                done = sweep(EXAMPLE, "sweep.csv", "out", cwd=self.work)
                self.assertEqual((done.returncode, done.stderr),
                                 (2, "quilar-sweep: %s\n" % message))


class Warnings(SweepTestCase):
    def test_a_key_the_run_does_not_read_is_refused_or_on_request_warned_of(self):
        # A DE record before DELTA's, which SWF 1 leaves unread.
        with open(EXAMPLE) as f:
            lines = f.read().splitlines(True)
        base = write(self.path("base.dat"), "".join(lines[:9] + ["DE       1.0E-6\n"] + lines[9:]))
        table = self.table("DE,KM\n2e-6,0.01\n3e-6,0.02\n")
        said = ("quilar does not read DE under this row's switches: it reads DE only when SWF "
                "is 0")
        refused = sweep(base, table, self.path("refused"))
        self.assertEqual(refused.returncode, 2)
        self.assertIn("row 2 (line 3), key DE: " + said, refused.stderr)
        self.assertFalse(os.path.exists(self.path("refused")))
        done = sweep(base, table, self.path("out"), "--unread", "warn")
        self.assertEqual(done.returncode, 0, done.stderr)
        # The sweep's own warning first, then those of the run itself (the DE
        # record that SWF leaves unread).
        self.assertTrue(done.stderr.startswith(
            "quilar-sweep: warning: 2 of 2 runs gave warnings; see the warnings column of "
            "%s/summary.csv\n" % self.path("out")), done.stderr)
        self.assertIn("quilar-sweep: warning:   2 runs: %s\n" % said, done.stderr)
        cells = [r["warnings"] for r in summary_rows(self.path("out"))]
        self.assertEqual([cell.splitlines()[0] for cell in cells], [said] * 2)
        self.assertEqual(list(Store(self.path("out", "sweep.nc"))["warnings"]), cells)
        strict = sweep(base, table, self.path("strict"), "--strict", "--unread", "warn")
        self.assertEqual(strict.returncode, 2)
        self.assertIn("row 2 (line 3), key DE: " + said, strict.stderr)
        self.assertFalse(os.path.exists(self.path("strict")))


class RunWarnings(SweepTestCase):
    def test_the_runs_own_warnings_and_strict_runs_as_quilar_gives_them(self):
        # A record that no key reads: quilar warns, quilar --strict stops.
        with open(EXAMPLE) as f:
            base = write(self.path("base.dat"), f.read() + "KMX      0.5\n")
        table = self.table("KM\n0.01\n0.02\n")
        for strict in ((), ("--strict",)):
            with self.subTest(strict=strict):
                outdir = self.path("out" + "".join(strict))
                done = sweep(base, table, outdir, "--result-files", *strict)
                self.assertEqual(done.returncode, 1 if strict else 0, done.stderr)
                rows = summary_rows(outdir)
                for row, km in zip(rows, ("0.01", "0.02")):
                    folder = os.path.join(outdir, row["run"])
                    status, console, result, errors = by_hand(
                        row_file(base, [("KM", km)]), self.path("by-hand" + "".join(strict),
                                                                row["run"]), *strict, errors=True)
                    self.assertEqual(row["exit_status"], str(status))
                    self.assertEqual(read_bytes(os.path.join(folder, "stderr.txt")), errors)
                    self.assertEqual(read_bytes(os.path.join(folder, "stdout.txt")), console)
                    self.assertEqual(row["warnings"], 'Quifile.dat line 28: "KMX" is read by no key')
                    if strict:
                        self.assertEqual(row["message"], "Quifile.dat: 1 warning, and a strict run "
                                                         "does not start with any")
                        self.assertIsNone(result)


class FieldForms(SweepTestCase):
    def test_values_go_into_their_columns_in_a_form_quilar_reads_exactly(self):
        # A base with CR LF line ends, a comment behind the KM value, no IMAX
        # record and no line end after its last record; a table with a byte
        # order mark, CR LF and a quoted cell.
        with open(EXAMPLE) as f:
            lines = [l for l in f.read().splitlines() if not l.startswith("IMAX")]
        lines = [l.ljust(16) + "half-saturation" if l.startswith("KM") else l for l in lines]
        base = write(self.path("base.dat"), "\r\n".join(lines))
        table = self.table('\ufeffIMAX,KM,AGE,FILE\r\n1.2345e-5,0.03,2147483647,"k.r"\r\n')
        done = sweep(base, table, self.path("out"), "--result-files")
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


class SummaryCells(SweepTestCase):
    def test_a_text_that_a_spreadsheet_would_evaluate_is_kept_a_text(self):
        table = self.table("FILE,IMAX\n=1+2.r,+3e-7\n@cmd.r,-3e-7\n-x.r,3e-7\n\"a,b.r\",3e-7\n")
        done = sweep(EXAMPLE, table, self.path("out"))
        self.assertIn(done.returncode, (0, 1), done.stderr)
        rows = summary_rows(self.path("out"))
        self.assertEqual([(r["FILE"], r["IMAX"]) for r in rows],
                         [("'=1+2.r", "+3e-7"), ("'@cmd.r", "-3e-7"), ("'-x.r", "3e-7"),
                          ("a,b.r", "3e-7")])


class CommandLine(SweepTestCase):
    def test_what_cannot_be_set_up_is_told_in_one_line(self):
        table = self.table("KM\n0.01\n")
        blocked = write(self.path("a-file"), "")
        fifo = self.path("fifo.dat")
        os.mkfifo(fifo)  # no writer: opened as such it would block for ever
        nope = self.path("nope.dat")
        cases = [
            ([nope, table, "out"], "cannot read the base file %s: No such file or directory" % nope),
            ([fifo, table, "out"], "cannot read the base file %s: it is not a regular file (a FIFO "
                                   "or a device)" % fifo),
            ([self.work, table, "out"], "cannot read the base file %s: Is a directory" % self.work),
            ([EXAMPLE, fifo, "out"], "cannot read the sweep table %s: it is not a regular file"
             % fifo),
            ([EXAMPLE, table, os.path.join(blocked, "out")],
             "cannot create the output folder %s: Not a directory" % os.path.join(blocked, "out")),
            ([EXAMPLE, table, "out", "--quilar", "/usr/bin/quilar"],
             "--quilar is no longer taken: quilar-sweep makes every run with quilar's own code in "
             "its threads (to run another build of quilar, run that build's quilar-sweep)"),
            ([EXAMPLE, table, "out", "--times", "6x"],
             '--times: "6x" is no time: give seconds, or hours or days with h or d (6h,1d)'),
            ([EXAMPLE, table, "out", "--slurm-option", "--time=1"],
             "--slurm-option goes with --emit slurm"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                done = sweep(*arguments, cwd=self.work, timeout=60)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stderr.splitlines()[0], "quilar-sweep: " + message)
                self.assertFalse(os.path.exists(self.path("out")))

    def test_help_and_version(self):
        shown = sweep("--help")
        self.assertEqual(shown.returncode, 0)
        self.assertTrue(shown.stdout.startswith("usage: quilar-sweep BASE SWEEP.csv OUTDIR"))
        self.assertRegex(sweep("--version").stdout, r"^quilar-sweep \d+\.\d+\.\d+\n$")


class Resume(SweepTestCase):
    def stopped(self, how, *options, part=False):
        """A sweep of the slow rows stopped by `how` (a signal) after a
        second, or once it has put a part of the store on the disk."""
        table = self.table(SLOW)
        running = subprocess.Popen([SWEEP, EXAMPLE, table, self.path("out"), "--jobs", "2",
                                    "--keep", "TOTRT"] + list(options),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 120
        while part and time.monotonic() < deadline and not any(
                name.startswith("part-") for name in
                (os.listdir(self.path("out", "parts"))
                 if os.path.isdir(self.path("out", "parts")) else [])):
            time.sleep(0.05)
        time.sleep(1.0 if not part else 0.3)
        running.send_signal(how)
        out, err = running.communicate(timeout=120)
        return running.returncode, err

    def resumed(self, *options):
        again = sweep(EXAMPLE, self.path("sweep.csv"), self.path("out"), "--jobs", "4",
                      "--keep", "TOTRT", *options)
        self.assertEqual(again.returncode, 0, again.stderr)
        whole = sweep(EXAMPLE, self.path("sweep.csv"), self.path("whole"), "--keep", "TOTRT")
        self.assertEqual(whole.returncode, 0, whole.stderr)
        same_store(self, self.path("out", "sweep.nc"), self.path("whole", "sweep.nc"))
        self.assertEqual(read_bytes(self.path("out", "summary.csv")),
                         read_bytes(self.path("whole", "summary.csv")))
        self.assertEqual(sorted(os.listdir(self.path("out"))),
                         [".quilar-sweep.lock", "summary.csv", "sweep.nc"])
        return again

    def test_an_interrupted_sweep_leaves_a_consistent_store_and_runs_only_the_rest(self):
        status, err = self.stopped(signal.SIGTERM, "--save-every", "0.2", part=True)
        self.assertEqual(status, 130, err)
        finished = Store(self.path("out", "sweep.nc"))
        done = int(finished.attributes["runs_finished"])
        self.assertTrue(0 < done < 400, done)
        self.assertEqual(finished.attributes["complete"], "no")
        self.assertEqual(err, "quilar-sweep: interrupted; %d runs have not finished. Start the "
                         "sweep again to run them; %s shows the runs so far.\n"
                         % (400 - done, self.path("out", "summary.csv")))
        # The runs under way when it stopped did not finish: not always the
        # last ones started.
        statuses = [r["exit_status"] for r in summary_rows(self.path("out"))]
        self.assertEqual(sorted(set(statuses)), ["", "0"])
        self.assertEqual(statuses.count("0"), done)
        self.assertEqual(list(finished["exit_status"]),
                         [0 if status else -1 for status in statuses])
        again = self.resumed()
        self.assertEqual(again.stdout, "%d of 400 runs had finished; %d left to run\n"
                         % (done, 400 - done))

    def test_a_sweep_killed_outright_resumes_from_the_parts_it_put_on_the_disk(self):
        status, err = self.stopped(signal.SIGKILL, "--save-every", "0.2", part=True)
        self.assertEqual(status, -signal.SIGKILL, err)
        self.assertFalse(os.path.exists(self.path("out", "sweep.nc")))
        parts = sorted(os.listdir(self.path("out", "parts")))
        placed = [p for p in parts if re.fullmatch(r"part-\d{6}-\d{6}\.nc", p)]
        self.assertTrue(placed, parts)
        # Each part holds rows that finished, one part after the other.
        done = sum(int(p[12:18]) - int(p[5:11]) + 1 for p in placed)
        again = self.resumed()
        self.assertEqual(again.stdout, "%d of 400 runs had finished; %d left to run\n"
                         % (done, 400 - done))
        for half in set(parts) - set(placed):
            self.assertIn("quilar-sweep: warning: removed %s, left half-written by a sweep that was "
                          "stopped; its runs are run again\n" % self.path("out", "parts", half),
                          again.stderr)

    def test_a_store_of_another_sweep_is_refused_and_left_as_it_is(self):
        table = self.table("KM\n0.01\n0.02\n")
        self.assertEqual(sweep(EXAMPLE, table, self.path("out")).returncode, 0)
        before = read_bytes(self.path("out", "sweep.nc"))
        write(table, "KM\n0.01\n0.03\n")
        changed = sweep(EXAMPLE, table, self.path("out"))
        self.assertEqual(changed.returncode, 2)
        self.assertRegex(changed.stderr, r"^quilar-sweep: %s belongs to another sweep: it was made "
                         r"from another sweep table \(SHA-256 [0-9a-f]{64}, %s has [0-9a-f]{64}\)"
                         % (re.escape(self.path("out", "sweep.nc")), re.escape(table)))
        write(table, "KM\n0.01\n0.02\n")
        kept = sweep(EXAMPLE, table, self.path("out"), "--keep", "TOTRT")
        self.assertEqual(kept.returncode, 2)
        self.assertIn("belongs to another sweep: it keeps other outputs (*, not TOTRT)", kept.stderr)
        self.assertEqual(read_bytes(self.path("out", "sweep.nc")), before)
        self.assertEqual(sweep(EXAMPLE, table, self.path("out")).stdout,
                         "2 of 2 runs had finished; 0 left to run\n")


class Emitted(SweepTestCase):
    def test_gnu_parallel_runs_the_tasks_and_the_sweep_merges_what_they_wrote(self):
        table = self.table("\n".join(TABLE) + "\n")
        here = sweep(EXAMPLE, table, self.path("here"), "--result-files")
        emitted = sweep(EXAMPLE, table, self.path("spread"), "--emit", "parallel", "--tasks", "5",
                        "--cpus-per-task", "2", "--result-files")
        self.assertEqual(emitted.returncode, 0, emitted.stderr)
        commands = self.path("spread", "parallel-commands.txt")
        self.assertEqual(len(read_bytes(commands).splitlines()), 5)
        machines = write(self.path("machines"), "2/:\n")
        with open(commands) as f:
            ran = subprocess.run(["parallel", "--will-cite", "--sshloginfile", machines], stdin=f,
                                 capture_output=True, text=True, timeout=300)
        self.assertEqual(ran.returncode, 1, ran.stderr)  # the task with the failed run
        self.assertEqual(sorted(os.listdir(self.path("spread", "parts"))),
                         ["part-000001-000002.nc", "part-000003-000004.nc",
                          "part-000005-000007.nc", "part-000008-000009.nc",
                          "part-000010-000012.nc"])
        collected = sweep(EXAMPLE, table, self.path("spread"), "--result-files")
        self.assertEqual(collected.returncode, 1, collected.stderr)
        self.assertEqual(collected.stdout, "12 of 12 runs had finished; 0 left to run\n")
        self.assertFalse(os.path.exists(self.path("spread", "parts")))
        same_store(self, self.path("spread", "sweep.nc"), self.path("here", "sweep.nc"))
        self.assertEqual(read_bytes(self.path("spread", "summary.csv")),
                         read_bytes(self.path("here", "summary.csv")))
        self.assertEqual(read_bytes(self.path("spread", "run-0005", "potassium.r")),
                         read_bytes(self.path("here", "run-0005", "potassium.r")))
        self.assertEqual(here.returncode, 1)

    def test_a_slurm_array_stays_within_the_default_array_size_and_a_task_runs_its_rows(self):
        table = self.table("KM\n" + "".join("%.5f\n" % (0.0001 + 1e-5 * i) for i in range(2500)))
        emitted = sweep(EXAMPLE, table, self.path("out"), "--emit", "slurm", "--jobs", "50",
                        "--cpus-per-task", "2", "--keep", "TOTRT", "--slurm-option",
                        "--time=00:10:00")
        self.assertEqual(emitted.returncode, 0, emitted.stderr)
        script = read_bytes(self.path("out", "slurm-array.sh")).decode()
        self.assertIn("#SBATCH --array=1-1000%50\n#SBATCH --ntasks=1\n#SBATCH --cpus-per-task=2\n",
                      script)
        self.assertIn("#SBATCH --time=00:10:00\n", script)
        self.assertTrue(script.rstrip().endswith('--task "$SLURM_ARRAY_TASK_ID/1000" --jobs 2 '
                                                 '--keep TOTRT'), script)
        task = subprocess.run(["sh", self.path("out", "slurm-array.sh")], capture_output=True,
                              text=True, env=dict(os.environ, SLURM_ARRAY_TASK_ID="7"))
        self.assertEqual(task.returncode, 0, task.stderr)
        self.assertEqual(task.stdout, "task 7/1000: rows 16 to 17: 2 runs made, 0 failed\n")
        part = Store(self.path("out", "parts", "part-000016-000017.nc"))
        self.assertEqual(list(part["run"]), [16, 17])
        self.assertEqual(part.attributes["complete"], "yes")


class ProgressBar(SweepTestCase):
    def test_shows_on_a_terminal(self):
        table = self.table("KM\n0.01\n0.02\n")
        leader, follower = pty.openpty()
        done = subprocess.run([SWEEP, EXAMPLE, table, self.path("out")],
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

