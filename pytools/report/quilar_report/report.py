"""Puts a run's report together: which columns go into which chart, with which
axes, and the facts and the parameter table around them."""

import math
import os

import quilar_tables

from . import charts, page, style
from .svg_inline import inline_svg
from .parameters import describe
from .result_file import read_result_file
from .run_columns import SWC_RECORDING_CONCENTRATIONS, RunColumns, wanted_columns

# Up to this many print times get a profile line: enough to see the depletion
# zone grow, few enough to tell the lines apart.
PROFILE_COUNT = len(style.PROFILE_COLORS)
# Runs up to three days are shown in hours, longer ones in days.
HOURS_UP_TO = 72.0


def _number(value):
    return "%.7G" % value


def _time_axis(columns):
    hours = columns.series("TIMEH")
    if hours[-1] <= HOURS_UP_TO:
        return hours, "h", "time (h)"
    return columns.series("TIMED"), "days", "time (days)"


def _profile_times(count):
    """Indices of print times spread evenly from the first to the last."""
    if count <= PROFILE_COUNT:
        return list(range(count))
    step = (count - 1) / (PROFILE_COUNT - 1)
    return [round(i * step) for i in range(PROFILE_COUNT)]


class Drawn:
    """The points of a chart that are finite numbers, and a note for those
    that are not (a quotient whose divisor is 0, say): they are not drawn."""

    def __init__(self):
        self.notes = []

    def finite(self, what, x, y):
        kept_x, kept_y = [], []
        for a, b in zip(x, y):
            if math.isfinite(a) and math.isfinite(b):
                kept_x.append(a)
                kept_y.append(b)
        left_out = len(x) - len(kept_x)
        if left_out:
            self.notes.append("%s: %d of %d print times give no finite number and are not "
                              "drawn." % (what, left_out, len(x)))
        return kept_x, kept_y


def _uptake_section(columns, time, time_label):
    inc = columns.inc
    drawn = Drawn()
    totrt = charts.series_chart(
        *drawn.finite("TOTRT", time, columns.series("TOTRT")), time_label,
        "cumulative uptake (µmol)", "Uptake by the root, TOTRT", "TOTRT", style.UPTAKE_COLOR)
    rate = charts.series_chart(
        *drawn.finite("UXR(%d)" % inc, time, columns.uxr()), time_label,
        "uptake rate (µmol/s)", "Uptake rate from the innermost layer, UXR(%d)" % inc,
        "UXR(%d)" % inc, style.RATE_COLOR)
    return page.section("Uptake", page.charts([
        inline_svg(totrt, "uptake", "Cumulative uptake TOTRT against time"),
        inline_svg(rate, "rate", "Uptake rate UXR(%d) against time" % inc)]),
        *[page.note(n) for n in drawn.notes])


def _profile_section(columns, time, time_unit):
    heading = "Concentration in solution around the root"
    if not columns.records_concentrations:
        return page.section(heading, page.note(
            "This run did not record concentrations: they are recorded only when SWC is "
            "%s, and this run's result file shows SWC %s. Set SWC to 1 (concentrations) or "
            "7 (everything) and run again to see XLC against distance from the root."
            % (SWC_RECORDING_CONCENTRATIONS, columns.swc)))
    drawn = Drawn()
    distances = columns.first_of_layers("DISLAY")
    xlc = columns.layers("XLC")
    profiles = []
    for r in _profile_times(len(time)):
        label = "t = %.4g %s" % (time[r], time_unit)
        profiles.append((label, *drawn.finite("XLC at " + label, distances,
                                              [layer[r] for layer in xlc])))
    svg = charts.profile_chart(
        profiles, "distance from the root surface to the layer middle, DISLAY (cm)",
        "concentration in solution, XLC (µmol/cm³)",
        "Concentration in solution XLC of the %d layers at %d print times"
        % (columns.inc, len(profiles)))
    return page.section(heading, page.charts([
        inline_svg(svg, "profile", "Concentration XLC against distance DISLAY")]),
        *[page.note(n) for n in drawn.notes])


def _balance_panel(drawn, name, values, totall, time, band, color, title):
    relative = [v / t if t != 0 else math.nan for v, t in zip(values, totall)]
    x, y = drawn.finite("%s / TOTALL" % name, time, relative)
    largest = max((abs(v) for v in y), default=0.0)
    verdict = ("inside the rounding band ±%.1E: nothing is lost" if largest <= band
               else "outside the rounding band ±%.1E") % band
    summary = "at most %.1E of TOTALL, %s" % (largest, verdict)
    return (title, "%s / TOTALL" % name, name, x, y, color, band), (name, summary)


def _balance_section(columns, time, time_label):
    # In exact arithmetic both are 0: the program's tables give the share of
    # TOTALL that rounding can reach in each.
    band_a = quilar_tables.rounding_band("RATIOA", columns.inc)
    band_b = quilar_tables.rounding_band("RATIOB", columns.inc)
    totall = columns.series("TOTALL")
    drawn = Drawn()
    panel_a, summary_a = _balance_panel(
        drawn, "RATIOA", columns.series("RATIOA"), totall, time, band_a, style.RATIOA_COLOR,
        "RATIOA = (TOTRT + TOTSL) − TOTALL")
    panel_b, summary_b = _balance_panel(
        drawn, "RATIOB", columns.series("RATIOB"), totall, time, band_b, style.RATIOB_COLOR,
        "RATIOB = TOTTR − growth of TOTRT")
    svg = charts.balance_chart(time_label, [panel_a, panel_b])
    return page.section(
        "Mass balance",
        "<p>Both differences are 0 in exact arithmetic; what remains is the rounding of "
        "the sums. They are drawn as a fraction of the total amount TOTALL, with the band "
        "that rounding in double precision can reach shaded: a curve inside it loses "
        "nothing.</p>",
        page.charts([inline_svg(svg, "balance", "RATIOA and RATIOB relative to TOTALL "
                                                "against time")]),
        page.facts([summary_a, summary_b]),
        *[page.note(n) for n in drawn.notes])


def _parameter_section(columns):
    rows = []
    for column, label, value in columns.parameter_columns():
        unit, meaning = describe(label)
        rows.append((str(column), label, _number(value), unit, meaning))
    return page.section(
        "Parameters and grid",
        "<p>As recorded at the first print time (columns 12 to 40 of the result file).</p>",
        page.table(("column", "label", "value", "unit", "meaning"), rows,
                   numeric_columns=(0, 2)))


def _recorded_blocks(columns):
    return "%s (SWC %s)" % (", ".join(columns.blocks), columns.swc)


def _printable(text):
    return "".join(c if c.isprintable() else "·" for c in text)


def build_report(result_path, quilar_table, accuracy=None):
    """The report page of the result file at result_path, as HTML text, with
    the grid accuracy line when one is given."""
    columns = RunColumns(read_result_file(result_path, quilar_table, wanted_columns))
    time, time_unit, time_label = _time_axis(columns)
    name = os.path.basename(result_path)
    totrt = columns.series("TOTRT")
    intro = page.facts([
        ("Result file", name),
        ("Header line", _printable(columns.columns.header).rstrip() or "(blank)"),
        ("Print times", "%d, from %g to %g %s" % (len(time), time[0], time[-1], time_unit)),
        ("Soil layers (INC)", str(columns.inc)),
        ("Per-layer columns", _recorded_blocks(columns)),
        ("Uptake at the end (TOTRT)", "%s µmol" % _number(totrt[-1])),
    ] + ([("Grid accuracy (quilar-accuracy)", accuracy)] if accuracy else []))
    sections = [
        _uptake_section(columns, time, time_label),
        _profile_section(columns, time, time_unit),
        _balance_section(columns, time, time_label),
        _parameter_section(columns),
    ]
    return page.page("QUILAR report: %s" % name, "QUILAR run report: %s" % name, intro,
                     sections)
