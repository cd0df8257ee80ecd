#!/usr/bin/python3
"""The report of the example, opened in a real headless browser (Debian's
chromium, a fresh profile, nothing that reaches the network), must show every
chart: each chart's data colour must cover a curve that runs across its axes,
not only a legend entry.

Usage: screenshot_test.py QUILAR QUILAR_REPORT EXAMPLE_QUIFILE [SCREENSHOT.png]
The screenshot is kept at SCREENSHOT.png when that is given.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

QUILAR, REPORT, EXAMPLE = sys.argv[1:4]
KEEP = sys.argv[4] if len(sys.argv) > 4 else None
# The package beside the command's bin/, as installed and built.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(REPORT)), "..", "lib", "quilar",
                                "python"))
from quilar_report import style  # noqa: E402

WINDOW = (1200, 2400)  # the whole page of the example, table included, and little more
# Antialiased edges blend a line's colour with white; its core keeps the colour.
TOLERANCE = 10
# A legend entry is a short stroke; a curve across a chart is far wider.
LEGEND_WIDTH = 60
HALF_CHART_CURVE = 300
FULL_CHART_CURVE = 700


def hex_rgb(color):
    return tuple(int(color[i:i + 2], 16) for i in (1, 3, 5))


def color_spans(image, colors):
    """For each colour: how many pixels have it, and the leftmost and rightmost
    column where one does."""
    wanted = [(color, hex_rgb(color)) for color in colors]
    spans = {color: [0, image.size[0], -1] for color in colors}
    width = image.size[0]
    white = (255, 255, 255)
    for position, pixel in enumerate(image.getdata()):
        if pixel == white:
            continue
        for color, rgb in wanted:
            if all(abs(pixel[i] - rgb[i]) <= TOLERANCE for i in range(3)):
                span = spans[color]
                x = position % width
                span[0] += 1
                span[1] = min(span[1], x)
                span[2] = max(span[2], x)
    return spans


def browser_flags(profile):
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--user-data-dir=" + profile]
    # The sandbox needs user namespaces that root in a container does not get;
    # anyone else keeps it.
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    return flags


def screenshot(page, png, home):
    chromium = shutil.which("chromium")
    if chromium is None:
        raise RuntimeError("chromium is missing: scripts/setup.sh installs it")
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home, XDG_CACHE_HOME=home)
    command = [chromium] + browser_flags(os.path.join(home, "profile")) + [
        "--window-size=%d,%d" % WINDOW, "--screenshot=" + png, "file://" + page]
    subprocess.run(command, env=environment, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120, check=True)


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
        screenshot(page, png, work)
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


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
