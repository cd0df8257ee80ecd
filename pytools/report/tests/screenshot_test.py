"""The report of the example, opened in a real headless browser (Debian's
chromium, a fresh profile, nothing that reaches the network), must show every
chart: each chart's data colour must cover a curve that runs across its axes,
not only a legend entry.

The screenshot is kept where QUILAR_SCREENSHOT names, when it names a file.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

from harness.browser import color_spans, screenshot
from harness.parameter_files import EXAMPLE  # noqa: E402
from harness.programs import built, program

QUILAR, REPORT = program("quilar"), program("quilar-report")
KEEP = built("QUILAR_SCREENSHOT")
# The package beside the command's bin/, as installed and built.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(REPORT)), "..", "lib", "quilar",
                                "python"))
from quilar_report import style  # noqa: E402

WINDOW = (1200, 2400)  # the whole page of the example, table included, and little more
# A legend entry is a short stroke; a curve across a chart is far wider.
LEGEND_WIDTH = 60
HALF_CHART_CURVE = 300
FULL_CHART_CURVE = 700


class ReportInABrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="quilar-screenshot-")
        work = cls.folder.name
        shutil.copyfile(EXAMPLE, os.path.join(work, "Quifile.dat"))
        subprocess.run([QUILAR], cwd=work, check=True, stdout=subprocess.DEVNULL)
        page = os.path.join(work, "report.html")
        subprocess.run([REPORT, os.path.join(work, "potassium.r"), "--out", page], check=True)
        png = os.path.join(work, "report.png")
        screenshot(page, png, work, WINDOW)
        if KEEP:
            shutil.copyfile(png, KEEP)
        with Image.open(png) as image:
            cls.image = image.convert("RGB")
        cls.spans = color_spans(cls.image, (style.UPTAKE_COLOR, style.RATE_COLOR,
                                            style.RATIOA_COLOR, style.RATIOB_COLOR)
                                + style.PROFILE_COLORS)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def assert_curve(self, color, least_width):
        count, left, right = self.spans[color]
        self.assertGreater(count, 0, "nothing drawn in %s" % color)
        self.assertGreaterEqual(right - left, least_width,
                                "%s shows no curve across its chart" % color)

    def test_the_page_is_not_blank(self):
        histogram = self.image.convert("L").histogram()
        dark = sum(histogram[:128])
        self.assertGreater(dark, 20000, "hardly any text or lines on the page")

    def test_uptake_and_rate_charts_show_their_curves(self):
        self.assert_curve(style.UPTAKE_COLOR, HALF_CHART_CURVE)
        self.assert_curve(style.RATE_COLOR, HALF_CHART_CURVE)

    def test_balance_charts_show_their_curves(self):
        self.assert_curve(style.RATIOA_COLOR, HALF_CHART_CURVE)
        self.assert_curve(style.RATIOB_COLOR, HALF_CHART_CURVE)

    def test_profile_chart_shows_every_print_time(self):
        # Later profiles cover earlier ones where the soil is not yet depleted,
        # so the last one must run across the chart and every one must show.
        self.assert_curve(style.PROFILE_COLORS[-1], FULL_CHART_CURVE)
        for color in style.PROFILE_COLORS:
            self.assert_curve(color, LEGEND_WIDTH)

