"""quilar-sensitivity and quilar-fit as a user runs them: the files they write,
what they say, and their exit statuses, in a temporary working directory.
"""

import csv
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from harness.parameter_files import EXAMPLE
from harness.programs import BUILD, SOURCE

BIN = os.path.join(BUILD, "bin")
SENSITIVITY = os.path.join(BIN, "quilar-sensitivity")
FIT = os.path.join(BIN, "quilar-fit")


def run(command, work, *args):
    return subprocess.run([command, *args], cwd=work, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, timeout=120)


def rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


class Work(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="quilar-analyses-")
        self.work = self.folder.name
        shutil.copyfile(EXAMPLE, os.path.join(self.work, "Quifile.dat"))

    def tearDown(self):
        self.folder.cleanup()

    def path(self, *parts):
        return os.path.join(self.work, *parts)


class Sensitivity(Work):
    def test_morris_writes_its_files_and_flags_small_effects(self):
        done = run(SENSITIVITY, self.work, "Quifile.dat", "--vary", "IMAX=-50%:+100%",
                   "--vary", "KM=-50%:+100%", "--vary", "FRAOPT=0:1", "--method", "morris",
                   "--samples", "6", "--output", "TOTRT", "--output", "UXR(10)", "--at", "12h",
                   "--at", "86400")
        self.assertEqual(done.returncode, 0, done.stderr)
        for name in ("indices.csv", "samples.csv", "samples.nc", "report.html"):
            self.assertTrue(os.path.isfile(self.path("sensitivity", name)), name)
        indices = rows(self.path("sensitivity", "indices.csv"))
        self.assertEqual(list(indices[0])[:8], ["method", "parameter", "output", "time_s",
                                                 "statistic", "value", "ci_low", "ci_high"])
        self.assertEqual({r["time_s"] for r in indices}, {"43200.0", "86400.0"})
        self.assertEqual({r["statistic"] for r in indices}, {"mu", "mu_star", "sigma"})
        fraopt = [r for r in indices if r["parameter"] == "FRAOPT"]
        self.assertTrue(all(float(r["value"]) == 0.0 for r in fraopt))
        self.assertTrue(all(r["note"].startswith("inconclusive: below the grid's error of ")
                            for r in fraopt))
        samples = rows(self.path("sensitivity", "samples.csv"))
        self.assertEqual(len(samples), 6 * 4)
        self.assertIn("TOTRT@86400", samples[0])
        self.assertIn("mu_star", done.stdout)
        with open(self.path("sensitivity", "report.html"), encoding="utf-8") as f:
            page = f.read()
        self.assertGreaterEqual(page.count("<svg"), 6)
        self.assertNotIn("<script", page)

    def test_rounded_values_are_warned_about_on_standard_error(self):
        done = run(SENSITIVITY, self.work, "Quifile.dat", "--vary", "IMAX=1e-7:5e-7",
                   "--method", "sobol", "--samples", "16", "--no-grid-error", "--out", "s")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertRegex(done.stderr, r"quilar-sensitivity: warning: IMAX: \d+ of the 48 values "
                                      r"were written as the nearest value their field holds")

    def test_failed_runs_end_with_1_and_are_counted(self):
        done = run(SENSITIVITY, self.work, "Quifile.dat", "--vary", "FTD=-0.1:0.1",
                   "--method", "sobol", "--samples", "8", "--no-grid-error")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("runs did not end normally", done.stderr)
        indices = rows(self.path("sensitivity", "indices.csv"))
        self.assertTrue(all("not computed over missing runs" in r["note"] for r in indices))

    def test_bad_specs_end_with_2_naming_them(self):
        # One of each kind; the module's tests hold every message.
        cases = [
            (["--vary", "KD=1:2"], "'KD' is not a parameter key of quilar"),
            (["--vary", "IMAX=6e-7:3e-7"], "LOW (6e-07) is not below HIGH (3e-07)"),
            (["--vary", "IMAX=-50%:+100%", "--output", "TOTRTX"], "'TOTRTX' is no result column"),
        ]
        for args, message in cases:
            done = run(SENSITIVITY, self.work, "Quifile.dat", *args, "--no-grid-error")
            self.assertEqual(done.returncode, 2, (args, done.stderr))
            self.assertIn(message, done.stderr)
            self.assertTrue(done.stderr.startswith("quilar-sensitivity: "))

    def test_a_base_file_that_stops_or_fails(self):
        with open(self.path("Stops.dat"), "w") as f:
            f.write("INC      0\n")
        done = run(SENSITIVITY, self.work, "Stops.dat", "--vary", "IMAX=1e-7:2e-7")
        self.assertEqual(done.returncode, 2, done.stderr)
        done = run(SENSITIVITY, self.work, "Missing.dat", "--vary", "IMAX=1e-7:2e-7")
        self.assertEqual(done.returncode, 2, done.stderr)

    def test_command_line(self):
        done = run(SENSITIVITY, self.work, "--version")
        self.assertEqual(done.returncode, 0)
        self.assertRegex(done.stdout, r"^quilar-sensitivity \d+\.\d+\.\d+\n$")
        done = run(SENSITIVITY, self.work, "--help")
        self.assertEqual(done.returncode, 0)
        self.assertIn("--vary KEY=LOW:HIGH", done.stdout)
        for args in (["Quifile.dat", "--vary", "IMAX"],
                     ["Quifile.dat", "--vary", "IMAX=1:2", "--jobs", "0"]):
            done = run(SENSITIVITY, self.work, *args)
            self.assertEqual(done.returncode, 3, (args, done.stderr))


class Fitting(Work):
    def write_observations(self, text, name="obs.csv"):
        with open(self.path(name), "w") as f:
            f.write(text)
        return name

    def synthetic(self, imax="4.2E-7"):
        """TOTRT of the example with another IMAX every 3 h, from quilar's result file
        through quilar-table."""
        truth = self.path("truth")
        os.makedirs(truth)
        with open(EXAMPLE) as f:
            text = f.read().replace("IMAX     3.0E-7", "IMAX     " + imax)
        with open(os.path.join(truth, "Quifile.dat"), "w") as f:
            f.write(text)
        subprocess.run([os.path.join(BIN, "quilar")], cwd=truth, check=True,
                       stdout=subprocess.DEVNULL)
        table = subprocess.run([os.path.join(BIN, "quilar-table"),
                                os.path.join(truth, "potassium.r")], check=True,
                               capture_output=True, text=True).stdout
        lines = ["time_s,TOTRT"]
        for row in csv.DictReader(table.splitlines()):
            if float(row["TIME"]) > 0 and float(row["TIME"]) % 10800 == 0:
                lines.append("%s,%s" % (row["TIME"], row["TOTRT"]))
        return self.write_observations("\n".join(lines) + "\n")

    def test_a_fit_writes_its_files_and_recovers_the_value(self):
        observed = self.synthetic()
        done = run(FIT, self.work, "Quifile.dat", "--observed", observed, "--free", "IMAX")
        self.assertEqual(done.returncode, 0, done.stderr)
        for name in ("estimates.csv", "correlation.csv", "statistics.csv", "observations.csv",
                     "report.html", os.path.join("fitted", "Quifile.dat")):
            self.assertTrue(os.path.isfile(self.path("fit", name)), name)
        estimate = rows(self.path("fit", "estimates.csv"))[0]
        self.assertEqual(list(estimate)[:5], ["parameter", "estimate", "std_error", "ci_low",
                                              "ci_high"])
        self.assertAlmostEqual(float(estimate["estimate"]) / 4.2e-7, 1.0, places=3)
        stats = {r["column"]: r for r in rows(self.path("fit", "statistics.csv"))}
        self.assertEqual(list(stats["TOTRT"])[:11], ["column", "n", "rmse", "mae", "bias", "nse",
                                                     "willmott_d", "kge", "r2", "ratio_pred_obs",
                                                     "ratio_pred_obs_last"])
        self.assertGreater(float(stats["TOTRT"]["nse"]), 0.999)
        self.assertTrue(stats["TOTRT"]["grid_error"])
        # The fitted file runs as it is, to the fitted curve.
        fitted = self.path("fit", "fitted")
        quilar = subprocess.run([os.path.join(BIN, "quilar")], cwd=fitted,
                                stdout=subprocess.DEVNULL)
        self.assertEqual(quilar.returncode, 0)
        with open(os.path.join(fitted, "Quifile.dat")) as f:
            self.assertIn("IMAX     " + estimate["text"], f.read())

    def test_compare_gives_statistics_of_the_file_as_it_is(self):
        observed = self.synthetic()
        done = run(FIT, self.work, "Quifile.dat", "--observed", observed, "--compare",
                   "--no-grid-error", "--out", "compare")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertFalse(os.path.exists(self.path("compare", "estimates.csv")))
        stats = rows(self.path("compare", "statistics.csv"))[0]
        self.assertLess(float(stats["ratio_pred_obs"]), 0.8)

    def test_a_bound_reached_ends_with_4_and_says_so(self):
        observed = self.synthetic()
        done = run(FIT, self.work, "Quifile.dat", "--observed", observed, "--free", "IMAX",
                   "--bounds", "IMAX=1e-7:3.5e-7", "--no-grid-error")
        self.assertEqual(done.returncode, 4, done.stderr)
        self.assertIn("not converged: IMAX reached its upper bound 3.5e-07", done.stdout)

    def test_bad_input_ends_with_2_naming_the_line(self):
        cases = [
            ("time_s,TOTRT\n3600,1e-4\n90000,3e-3\n", ["--free", "IMAX"],
             "obs.csv line 3: time_s 90000 (90000 s) is outside the run"),
            ("time_s,TOTRT\n3600,1e-4\n", ["--free", "IMAX,KM"],
             "1 observations are fewer than the 2 free parameters"),
            ("time_s,TOTRT\n3600,1e-4\n", ["--free", "IMAX", "--bounds", "IMAX=1e-7:1e400"],
             "not a finite number"),
        ]
        for text, args, message in cases:
            observed = self.write_observations(text)
            done = run(FIT, self.work, "Quifile.dat", "--observed", observed, *args,
                       "--no-grid-error")
            self.assertEqual(done.returncode, 2, (args, done.stderr))
            self.assertIn(message, done.stderr)

    def test_command_line(self):
        done = run(FIT, self.work, "--version")
        self.assertEqual(done.returncode, 0)
        self.assertRegex(done.stdout, r"^quilar-fit \d+\.\d+\.\d+\n$")
        for args in (["Quifile.dat", "--observed", "o.csv"],
                     ["Quifile.dat", "--observed", "o.csv", "--compare", "--free", "IMAX"]):
            done = run(FIT, self.work, *args)
            self.assertEqual(done.returncode, 3, (args, done.stderr))


@unittest.skipUnless(os.environ.get("QUILAR_CMAKE"), "QUILAR_CMAKE names no cmake")
class Installed(Work):
    def test_the_installed_commands_find_the_installed_module(self):
        prefix = self.path("prefix")
        subprocess.run([os.environ["QUILAR_CMAKE"], "--install", os.path.join(BIN, ".."),
                        "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
        done = run(os.path.join(prefix, "bin", "quilar-sensitivity"), self.work, "Quifile.dat",
                   "--vary", "IMAX=-50%:+100%", "--method", "oat", "--no-grid-error")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(self.module_of(prefix).startswith(prefix), self.module_of(prefix))

    def module_of(self, prefix):
        """Where the installed command's Python takes the module from."""
        script = ("import quilar_analysis.command as c;"
                  "print(c.import_quilar(%r, 'quilar-fit').__file__)"
                  % os.path.join(prefix, "bin", "quilar-fit"))
        return subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                              env=dict(os.environ, PYTHONPATH=os.path.join(
                                  prefix, "lib", "quilar", "python"))).stdout


class Examples(Work):
    def test_the_examples_run_as_printed(self):
        """examples/analyses/run.sh runs the README's worked example: its commands are
        the README's, and they end with 0 and print what the README shows."""
        script = os.path.join(SOURCE, "examples", "analyses", "run.sh")
        with open(script, encoding="utf-8") as f:
            commands = f.read().split("# --- as in the README ---\n")[1]
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        for block in commands.split("quilar-")[1:]:
            self.assertIn("quilar-" + block.strip(), readme)
        done = subprocess.run(["bash", script, self.work], capture_output=True, text=True,
                              env=dict(os.environ, PATH=BIN + os.pathsep + os.environ["PATH"]),
                              timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        for line in ("  IMAX     0.8623  [0.806, 0.9213]",
                     "IMAX       4.2347e-07     2.46e-09   [ 4.1804e-07,   4.289e-07]",
                     "TOTRT        12    0.001366  -0.8961   0.6014  0.09117   0.3567     +6.2 %"):
            self.assertIn(line, done.stdout)
            self.assertIn(line, readme)

