"""The pages of quilar-sensitivity and quilar-fit, opened in a real headless
browser (Debian's chromium, a fresh profile, nothing that reaches the
network), must show their charts: each chart's data colour must cover a
stretch of the page wider than a legend entry.

The screenshots are kept in the folder QUILAR_SCREENSHOTS names, when it names
one.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

from harness.browser import color_spans, screenshot
from harness.parameter_files import EXAMPLE
from harness.programs import BUILD, SOURCE, built

BIN = os.path.join(BUILD, "bin")
KEEP = built("QUILAR_SCREENSHOTS")
sys.path.insert(0, os.path.join(BIN, "..", "python"))
from quilar.fitting import charts as fit_charts  # noqa: E402
from quilar.sensitivity_analysis import charts as study_charts  # noqa: E402

WINDOW = (1200, 2600)
LEGEND_WIDTH = 60
CHART_WIDTH = 250


class PagesInABrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="quilar-analyses-shot-")
        work = cls.folder.name
        commands = {
            "oat": [os.path.join(BIN, "quilar-sensitivity"), EXAMPLE, "--method", "oat",
                    "--vary", "IMAX=-50%:+100%", "--vary", "KM=-50%:+100%",
                    "--vary", "CLI=-50%:+100%", "--out", "oat"],
            "sobol": [os.path.join(BIN, "quilar-sensitivity"), EXAMPLE, "--samples", "64",
                      "--vary", "IMAX=-50%:+100%", "--vary", "KM=-50%:+100%", "--out", "sobol",
                      "--no-grid-error"],
            "morris": [os.path.join(BIN, "quilar-sensitivity"), EXAMPLE, "--method", "morris",
                       "--samples", "8", "--vary", "IMAX=-50%:+100%", "--vary", "KM=-50%:+100%",
                       "--out", "morris", "--no-grid-error"],
            "fit": [os.path.join(BIN, "quilar-fit"), EXAMPLE, "--observed",
                    os.path.join(SOURCE, "examples", "analyses", "observations.csv"),
                    "--free", "IMAX", "--out", "fit", "--no-grid-error"],
        }
        cls.images = {}
        for name, command in commands.items():
            subprocess.run(command, cwd=work, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            png = os.path.join(work, name + ".png")
            screenshot(os.path.join(work, name, "report.html"), png, work, WINDOW)
            if KEEP:
                shutil.copyfile(png, os.path.join(KEEP, "analyses_%s.png" % name))
            with Image.open(png) as image:
                cls.images[name] = image.convert("RGB")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def assert_drawn(self, name, colors, least_width=CHART_WIDTH):
        spans = color_spans(self.images[name], colors)
        for color in colors:
            count, left, right = spans[color]
            self.assertGreater(count, 0, "%s: nothing drawn in %s" % (name, color))
            self.assertGreaterEqual(right - left, least_width,
                                    "%s: %s covers no chart" % (name, color))

    def test_the_tornado_shows_both_ends_and_the_grid_band(self):
        self.assert_drawn("oat", [study_charts.LOW_COLOR, study_charts.HIGH_COLOR], LEGEND_WIDTH)
        self.assert_drawn("oat", [study_charts.BAND_COLOR], LEGEND_WIDTH)
        # The elasticity over time: one line per parameter across its chart.
        self.assert_drawn("oat", list(study_charts.PARAMETER_COLORS[:3]))

    def test_the_sobol_bars_and_the_indices_over_time(self):
        self.assert_drawn("sobol", [study_charts.S1_COLOR, study_charts.ST_COLOR], LEGEND_WIDTH)
        self.assert_drawn("sobol", list(study_charts.PARAMETER_COLORS[:2]))

    def test_the_mu_star_sigma_plane(self):
        self.assert_drawn("morris", [study_charts.MORRIS_COLOR])

    def test_the_fit_shows_observed_simulated_regression_and_residuals(self):
        self.assert_drawn("fit", [fit_charts.OBSERVED_COLOR, fit_charts.SIMULATED_COLOR,
                                  fit_charts.RESIDUAL_COLOR, fit_charts.REGRESSION_COLOR])
        self.assert_drawn("fit", [fit_charts.START_COLOR], LEGEND_WIDTH)

