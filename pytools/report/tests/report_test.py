#!/usr/bin/python3
"""End to end: quilar runs the example, quilar-report turns its result file into
a page, and the page holds what a reader needs and nothing it would fetch.

Usage: report_test.py QUILAR QUILAR_REPORT EXAMPLE_QUIFILE
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

QUILAR, REPORT, EXAMPLE = sys.argv[1:4]
PARAMETER_LABELS = ("THILAY", "V-pot", "VOLR", "LI", "PI", "OPPR", "ALPHA", "GAMMA", "BD",
                    "T", "FL", "DE", "B", "CLI", "V", "FRAOPT", "DL", "KD", "UP", "R", "LI",
                    "IMAX", "KM", "CMIN", "DELTA", "FTD", "FINTIM", "PRDELH", "RSOIL")


def run_example(folder, changes=None):
    """Runs quilar on the example with some records replaced; the result file."""
    with open(EXAMPLE) as f:
        lines = f.read().splitlines()
    for key, value in (changes or {}).items():
        lines = [("%-9s%s" % (key, value)) if line.split()[0] == key else line
                 for line in lines]
    with open(os.path.join(folder, "Quifile.dat"), "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run([QUILAR], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    return os.path.join(folder, "potassium.r")


def report(result, out):
    return subprocess.run([REPORT, result, "--out", out], capture_output=True, text=True)


def result_columns(path):
    with open(path) as f:
        lines = f.read().split("\n")[1:-1]
    return [(line[:12].strip(), [float(line[i:i + 15]) for i in range(12, len(line) - 1, 15)])
            for line in lines]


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
                     "cumulative uptake (µmol)", "uptake rate (µmol/s)",
                     "concentration in solution, XLC (µmol/cm³)",
                     "t = 0 h", "t = 6 h", "t = 12 h", "t = 18 h", "t = 24 h"):
            self.assertIn("<!-- %s -->" % text, self.html)

    def test_parameter_table_holds_columns_12_to_40(self):
        columns = result_columns(self.result)
        rows = re.findall(r'<tr><td class="number">(\d+)</td><td>([^<]*)</td>'
                          r'<td class="number">([^<]*)</td>', self.html)
        self.assertEqual([int(c) for c, _, _ in rows], list(range(12, 41)))
        self.assertEqual(tuple(label for _, label, _ in rows), PARAMETER_LABELS)
        for column, label, value in rows:
            recorded = columns[int(column) - 1][1][0]
            self.assertAlmostEqual(float(value), recorded, delta=abs(recorded) * 1e-6)

    def test_tells_the_final_uptake(self):
        totrt = dict(result_columns(self.result))["TOTRT"][-1]
        self.assertIn("<dd>%.7G µmol</dd>" % totrt, self.html)

    def test_same_result_gives_the_same_page(self):
        again = os.path.join(self.folder.name, "again.html")
        self.assertEqual(report(self.result, again).returncode, 0)
        with open(again, encoding="utf-8") as f:
            self.assertEqual(f.read(), self.html)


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


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
