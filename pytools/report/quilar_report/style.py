"""Colours and sizes of the report's charts.

Every chart draws its data in colours of its own, so that a look at the
rendered page (by a reader, or by the screenshot test) tells each chart apart.
The profile colours run from dark to light with time (viridis, short of its
pale yellow end, which is hard to see on white), away from the four series
colours.
"""

UPTAKE_COLOR = "#1f77b4"      # TOTRT
RATE_COLOR = "#d62728"        # UXR(INC)
RATIOA_COLOR = "#ff7f0e"
RATIOB_COLOR = "#8c564b"
PROFILE_COLORS = ("#440154", "#3e4989", "#26828e", "#32b67a", "#9bd93c")
# The band that rounding can reach in the balance charts, and their zero line:
# light, so that the curves stand out on them.
BAND_COLOR = "#dfe7f2"
ZERO_COLOR = "#888888"

# Inches at 96 pixels per inch on the page: two charts side by side fit a
# 1100-pixel wide page.
HALF_WIDTH = 5.4
FULL_WIDTH = 11.0
HEIGHT = 3.5

LINE_WIDTH = 2.0
# Points between a chart's title and its axes: room for the common factor of
# the y axis (x 10^38 at most), which stands above the axes on the left.
TITLE_PAD = 14
# Print times above this many are drawn as a line alone, so that markers do
# not hide the curve.
MAX_MARKED_POINTS = 60

# Fixed salt for the ids matplotlib derives by hashing, so that one result file
# always gives the same report, byte for byte.
SVG_HASH_SALT = "quilar-report"
