"""End to end: quilar runs the example, quilar-report turns its result file into
a page, and the page holds what a reader needs and nothing it would fetch.
"""

import os
import re
import subprocess
import tempfile
import unittest

from harness.parameter_files import EXAMPLE, example_run as run_example
from harness.programs import program
from harness.result_files import result_columns as result_fields

QUILAR, REPORT = program("quilar"), program("quilar-report")
# The parameters each once, in the order the run reads them, with the columns
# that record them; then the grid and the derived quantities.
PARAMETER_KEYS = ("BD", "T", "B", "CLI", "DE", "FL", "V", "FRAOPT", "DL", "Kd (KD)", "UP", "R",
                  "LI", "IMAX", "KM", "CMIN", "DELTA", "FTD", "PRDELH", "FINTIM")
GRID_LABELS = ("THILAY", "VOLR", "PI", "OPPR", "ALPHA", "GAMMA", "RSOIL")
ROW = re.compile(r'<tr><td>([^<]*)</td><td class="number">([^<]*)</td><td>[^<]*</td>'
                 r'<td>[^<]*</td><td>([^<]*)</td></tr>')
WARNINGS = re.compile(r"<h2>Warnings of the run</h2>(.*?)</section>", re.S)


def report(result, out):
    return subprocess.run([REPORT, result, "--out", out], capture_output=True, text=True)


def result_columns(path):
    """The result file's columns: (label, [values])."""
    return [(label.strip(), [float(field) for field in fields])
            for label, fields in result_fields(path)]


class AccuracyLine(unittest.TestCase):
    def test_the_page_gives_the_grid_error_of_the_runs_parameter_file(self):
        with tempfile.TemporaryDirectory(prefix="quilar-report-test-") as folder:
            result = run_example(folder)
            out = os.path.join(folder, "report.html")
            done = subprocess.run([REPORT, result, "--out", out, "--accuracy",
                                   os.path.join(folder, "Quifile.dat")],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(out, encoding="utf-8") as f:
                html = f.read()
            self.assertRegex(html, r"<dt>Grid accuracy \(quilar-accuracy\)</dt><dd>estimated "
                                   r"error \+\d+ % on 10 layers")
            # A parameter file that stops is said to give no estimate.
            bad = os.path.join(folder, "bad.dat")
            with open(bad, "w") as f:
                f.write("INC      0\n")
            done = subprocess.run([REPORT, result, "--out", out, "--accuracy", bad],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(out, encoding="utf-8") as f:
                self.assertIn("no estimate for %s" % bad, f.read())


class ReportOfTheExample(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="quilar-report-test-")
        cls.result = run_example(cls.folder.name)
        cls.out = os.path.join(cls.folder.name, "report.html")
        done = report(cls.result, cls.out)
        assert done.returncode == 0, done.stderr
        with open(cls.out, encoding="utf-8") as f:
            cls.html = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_needs_no_script_and_fetches_nothing(self):
        self.assertNotIn("<script", self.html.lower())
        self.assertNotRegex(self.html, r"(?i)<(link|img|iframe|object|embed)\b")
        self.assertNotRegex(self.html, r"(?i)@import|\bsrc=")
        references = re.findall(r'(?:href="([^"]*)")|(?:url\(([^)]*)\))', self.html)
        for href, url in references:
            self.assertTrue((href or url).startswith("#"), href or url)
        for match in re.finditer(r"https?://[^\s\"'<>]*", self.html):
            before = self.html[max(0, match.start() - 20):match.start()]
            self.assertRegex(before, r'xmlns(:\w+)?="$', match.group(0))

    def test_has_the_four_charts_with_unique_ids(self):
        self.assertEqual(self.html.count("<svg"), 4)
        ids = re.findall(r'\bid="([^"]+)"', self.html)
        self.assertEqual(len(ids), len(set(ids)))
        for wanted in re.findall(r'href="#([^"]+)"', self.html):
            self.assertIn(wanted, ids)

    def test_charts_name_their_series_and_axes(self):
        # matplotlib draws text as paths and leaves the text in a comment.
        for text in ("TOTRT", "UXR(10)", "RATIOA", "RATIOB", "time (h)",
                     "cumulative uptake (µmol)", "uptake rate (µmol/s), axis not from 0",
                     "concentration in solution, XLC (µmol/cm³)",
                     "t = 0 h", "t = 6 h", "t = 12 h", "t = 18 h", "t = 24 h"):
            self.assertIn("<!-- %s -->" % text, self.html)

    def test_parameter_tables_hold_columns_12_to_40_each_parameter_once(self):
        columns = result_columns(self.result)
        rows = ROW.findall(self.html)
        keys = tuple(key for key, _, _ in rows)
        self.assertEqual(keys, PARAMETER_KEYS + GRID_LABELS)
        where = {key: [int(c) for c in at.split(", ")] for key, _, at in rows}
        self.assertEqual(where["V"], [13, 26])  # V-pot and V
        self.assertEqual(where["LI"], [15, 32])
        self.assertEqual(sorted(c for cs in where.values() for c in cs), list(range(12, 41)))
        for key, value, _ in rows:
            for column in where[key]:
                recorded = columns[column - 1][1][0]
                self.assertAlmostEqual(float(value), recorded, delta=abs(recorded) * 1e-6)

    def test_the_switches_stand_with_the_parameters(self):
        switches = re.findall(r"<tr><td>(SW[A-F])</td><td>([^<]*)</td>", self.html)
        self.assertEqual(switches, [("SWA", "0"), ("SWB", "0"), ("SWC", "7"), ("SWD", "0"),
                                    ("SWE", "0"), ("SWF", "1")])

    def test_says_plainly_that_the_rate_axis_does_not_start_at_0(self):
        # The example's rate falls by 2 % over the day: drawn from 0 it would be flat.
        self.assertRegex(self.html, r"The axis of the uptake rate does not start at 0: UXR\(10\) "
                                    r"stays between 2\.8\d+E-08 and 2\.87\d*E-08 µmol/s")

    def test_the_example_has_no_warnings(self):
        self.assertIn("None: quilar warns of nothing in", WARNINGS.search(self.html).group(1))

    def test_tells_the_final_uptake(self):
        totrt = dict(result_columns(self.result))["TOTRT"][-1]
        self.assertIn("<dd>%.7G µmol</dd>" % totrt, self.html)

    def test_same_result_gives_the_same_page(self):
        again = os.path.join(self.folder.name, "again.html")
        self.assertEqual(report(self.result, again).returncode, 0)
        with open(again, encoding="utf-8") as f:
            self.assertEqual(f.read(), self.html)


class ReportOfARunThatWarns(unittest.TestCase):
    def test_the_runs_warnings_in_quilars_words_above_the_charts(self):
        with tempfile.TemporaryDirectory(prefix="quilar-report-test-") as folder:
            result = run_example(folder, {"R": "-0.02"})
            said = subprocess.run([QUILAR], cwd=folder, capture_output=True, text=True).stderr
            out = os.path.join(folder, "report.html")
            self.assertEqual(report(result, out).returncode, 0)
            with open(out, encoding="utf-8") as f:
                html = f.read()
            shown = re.findall(r"<li>([^<]*)</li>", WARNINGS.search(html).group(1))
            self.assertEqual(["quilar: warning: " + w.replace("&quot;", '"') for w in shown],
                             said.splitlines())
            self.assertEqual(len(shown), 2)
            self.assertLess(html.index("Warnings of the run"), html.index("<svg"))

            # Elsewhere the result file has no parameter file beside it: the page
            # says where the warnings come from; --parameters names the file.
            moved = os.path.join(folder, "elsewhere")
            os.mkdir(moved)
            os.rename(result, os.path.join(moved, "potassium.r"))
            self.assertEqual(report(os.path.join(moved, "potassium.r"), out).returncode, 0)
            with open(out, encoding="utf-8") as f:
                html = f.read()
            self.assertIn("The result file does not record them", WARNINGS.search(html).group(1))
            self.assertIn("<tr><td>SWA</td><td>not in the result file</td>", html)
            self.assertIn("<tr><td>SWC</td><td>7 (as the recorded columns show)</td>", html)
            done = subprocess.run([REPORT, os.path.join(moved, "potassium.r"), "--out", out,
                                   "--parameters", os.path.join(folder, "Quifile.dat")],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(out, encoding="utf-8") as f:
                self.assertEqual(len(re.findall(r"<li>", WARNINGS.search(f.read()).group(1))), 2)


class ReportOfADepletingRun(unittest.TestCase):
    def test_a_rate_that_falls_far_is_drawn_from_0(self):
        with tempfile.TemporaryDirectory(prefix="quilar-report-test-") as folder:
            result = run_example(folder, {"IMAX": "3.0E-5"})
            out = os.path.join(folder, "report.html")
            self.assertEqual(report(result, out).returncode, 0)
            with open(out, encoding="utf-8") as f:
                html = f.read()
        self.assertFalse("does not start at 0" in html)
        self.assertIn("<!-- uptake rate (µmol/s) -->", html)


class ReportWithoutConcentrations(unittest.TestCase):
    def test_says_which_swc_records_them(self):
        with tempfile.TemporaryDirectory(prefix="quilar-report-test-") as folder:
            result = run_example(folder, {"SWC": "0", "INC": "3"})
            out = os.path.join(folder, "report.html")
            self.assertEqual(report(result, out).returncode, 0)
            with open(out, encoding="utf-8") as f:
                html = f.read()
        self.assertEqual(html.count("<svg"), 3)
        self.assertIn("recorded only when SWC is 1 or 7", html)
        self.assertIn("shows SWC 0", html)
        self.assertIn("<!-- UXR(3) -->", html)


class ReportOfSomethingElse(unittest.TestCase):
    def test_refuses_a_file_that_is_no_result_file(self):
        with tempfile.TemporaryDirectory(prefix="quilar-report-test-") as folder:
            out = os.path.join(folder, "report.html")
            done = report(EXAMPLE, out)
            self.assertEqual(done.returncode, 2)
            # quilar-table's reading: the header line is the first that is wrong.
            self.assertRegex(done.stderr, r"Quifile\.dat is not a result file: line 1: ")
            self.assertFalse(os.path.exists(out))

