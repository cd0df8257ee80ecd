#!/usr/bin/python3
"""The pages of quilar-sensitivity and quilar-fit, opened in a real headless
browser (Debian's chromium, a fresh profile, nothing that reaches the
network), must show their charts: each chart's data colour must cover a
stretch of the page wider than a legend entry.

Usage: analyses_screenshot_test.py [FOLDER]   (screenshots are kept in FOLDER)
Environment: QUILAR_BIN, QUILAR_EXAMPLE, QUILAR_SOURCE (as the command tests).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

BIN = os.environ["QUILAR_BIN"]
EXAMPLE = os.environ["QUILAR_EXAMPLE"]
SOURCE = os.environ["QUILAR_SOURCE"]
KEEP = sys.argv[1] if len(sys.argv) > 1 else None
sys.path.insert(0, os.path.join(BIN, "..", "python"))
from quilar.fitting import charts as fit_charts  # noqa: E402
from quilar.sensitivity_analysis import charts as study_charts  # noqa: E402

WINDOW = (1200, 2600)
TOLERANCE = 10
LEGEND_WIDTH = 60
CHART_WIDTH = 250


def hex_rgb(color):
    return tuple(int(color[i:i + 2], 16) for i in (1, 3, 5))


def color_spans(image, colors):
    wanted = [(color, hex_rgb(color)) for color in colors]
    spans = {color: [0, image.size[0], -1] for color in colors}
    width = image.size[0]
    for position, pixel in enumerate(image.getdata()):
        if pixel == (255, 255, 255):
            continue
        for color, rgb in wanted:
            if all(abs(pixel[i] - rgb[i]) <= TOLERANCE for i in range(3)):
                span = spans[color]
                x = position % width
                span[0] += 1
                span[1] = min(span[1], x)
                span[2] = max(span[2], x)
    return spans


def screenshot(page, png, home):
    chromium = shutil.which("chromium")
    if chromium is None:
        raise RuntimeError("chromium is missing: scripts/setup.sh installs it")
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + os.path.join(home, "profile")]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home, XDG_CACHE_HOME=home)
    subprocess.run([chromium] + flags + ["--window-size=%d,%d" % WINDOW, "--screenshot=" + png,
                                         "file://" + page],
                   env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120, check=True)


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
            screenshot(os.path.join(work, name, "report.html"), png, work)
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


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
