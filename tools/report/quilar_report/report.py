"""Puts a run's report together: which columns go into which chart, with which
axes, and the facts and the parameter table around them."""

import os

from . import charts, page, style
from .svg_inline import inline_svg
from .parameters import describe
from .result_file import read_result_file
from .run_columns import (AMOUNTS, CONCENTRATIONS, GEOMETRY, RATES,
                          SWC_RECORDING_CONCENTRATIONS, RunColumns)

# Up to this many print times get a profile line: enough to see the depletion
# zone grow, few enough to tell the lines apart.
PROFILE_COUNT = len(style.PROFILE_COLORS)
# Runs up to three days are shown in hours, longer ones in days.
HOURS_UP_TO = 72.0


def _number(value):
    return "%.7G" % value


def _time_axis(columns):
    hours = columns.scalar("TIMEH")
    if hours[-1] <= HOURS_UP_TO:
        return hours, "h", "time (h)"
    return columns.scalar("TIMED"), "days", "time (days)"


def _profile_times(count):
    """Indices of print times spread evenly from the first to the last."""
    if count <= PROFILE_COUNT:
        return list(range(count))
    step = (count - 1) / (PROFILE_COUNT - 1)
    return [round(i * step) for i in range(PROFILE_COUNT)]


def _uptake_section(columns, time, time_label):
    inc = columns.inc
    totrt = charts.series_chart(
        time, time_label, "cumulative uptake (µmol)", "Uptake by the root, TOTRT",
        [("TOTRT", columns.scalar("TOTRT"), style.UPTAKE_COLOR)])
    rate = charts.series_chart(
        time, time_label, "uptake rate (µmol/s)",
        "Uptake rate from the innermost layer, UXR(%d)" % inc,
        [("UXR(%d)" % inc, columns.uxr(), style.RATE_COLOR)])
    return page.section("Uptake", page.charts([
        inline_svg(totrt, "uptake", "Cumulative uptake TOTRT against time"),
        inline_svg(rate, "rate", "Uptake rate UXR(%d) against time" % inc)]))


def _profile_section(columns, time, time_unit):
    heading = "Concentration in solution around the root"
    if not columns.records_concentrations:
        return page.section(heading, page.note(
            "This run did not record concentrations: they are recorded only when SWC is "
            "%s, and this run's result file shows SWC %s. Set SWC to 1 (concentrations) or "
            "7 (everything) and run again to see XLC against distance from the root."
            % (SWC_RECORDING_CONCENTRATIONS, columns.swc)))
    distances = [layer[0] for layer in columns.layers("DISLAY(")]
    xlc = columns.layers("XLC(")
    profiles = [("t = %.4g %s" % (time[r], time_unit), [layer[r] for layer in xlc])
                for r in _profile_times(len(time))]
    svg = charts.profile_chart(
        distances, profiles, "distance from the root surface to the layer middle, DISLAY (cm)",
        "concentration in solution, XLC (µmol/cm³)",
        "Concentration in solution XLC of the %d layers at %d print times"
        % (columns.inc, len(profiles)))
    return page.section(heading, page.charts([
        inline_svg(svg, "profile", "Concentration XLC against distance DISLAY")]))


def _balance_section(columns, time, time_label):
    svg = charts.twin_chart(time, time_label, [
        ("RATIOA = (TOTRT + TOTSL) − TOTALL", "difference (µmol)", "RATIOA",
         columns.scalar("RATIOA"), style.RATIOA_COLOR),
        ("RATIOB = TOTTR − growth of TOTRT", "difference (µmol)", "RATIOB",
         columns.scalar("RATIOB"), style.RATIOB_COLOR)])
    return page.section(
        "Mass balance",
        "<p>Both differences are 0 in exact arithmetic; what remains is the rounding of "
        "the sums.</p>",
        page.charts([inline_svg(svg, "balance", "RATIOA and RATIOB against time")]))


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
    names = [name for name, block in (("rates", RATES), ("concentrations", CONCENTRATIONS),
                                      ("amounts", AMOUNTS), ("geometry", GEOMETRY))
             if columns.has(block[0])]
    return "%s (SWC %s)" % (", ".join(names), columns.swc)


def _printable(text):
    return "".join(c if c.isprintable() else "·" for c in text)


def build_report(result_path):
    """The report page of the result file at result_path, as HTML text."""
    result = read_result_file(result_path)
    columns = RunColumns(result)
    time, time_unit, time_label = _time_axis(columns)
    name = os.path.basename(result_path)
    totrt = columns.scalar("TOTRT")
    intro = page.facts([
        ("Result file", name),
        ("Header line", _printable(result.header).rstrip() or "(blank)"),
        ("Print times", "%d, from %g to %g %s" % (len(time), time[0], time[-1], time_unit)),
        ("Soil layers (INC)", str(columns.inc)),
        ("Per-layer columns", _recorded_blocks(columns)),
        ("Uptake at the end (TOTRT)", "%s µmol" % _number(totrt[-1])),
    ])
    sections = [
        _uptake_section(columns, time, time_label),
        _profile_section(columns, time, time_unit),
        _balance_section(columns, time, time_label),
        _parameter_section(columns),
    ]
    return page.page("QUILAR report: %s" % name, "QUILAR run report: %s" % name, intro,
                     sections)
