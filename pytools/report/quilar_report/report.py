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
from .run_file import SWITCHES

# Up to this many print times get a profile line: enough to see the depletion
# zone grow, few enough to tell the lines apart.
PROFILE_COUNT = len(style.PROFILE_COLORS)
# Runs up to three days are shown in hours, longer ones in days.
HOURS_UP_TO = 72.0
# The uptake rate's axis starts at 0 unless the rate changes over the run by
# less than this share of its size.
ZOOM_BELOW = 0.1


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


def _rate_from_zero(name, values):
    """Whether the rate's axis reaches 0, and else the note that says so: an
    axis from 0 would show a rate that changes by less than ZOOM_BELOW of its
    size as a flat line."""
    if not values:
        return True, None
    low, high = min(values), max(values)
    largest = max(abs(low), abs(high))
    if largest == 0 or high - low >= ZOOM_BELOW * largest or low < 0 < high:
        return True, None
    return False, ("The axis of the uptake rate does not start at 0: %s stays between %s and "
                   "%s µmol/s over the run, a change of %.2g %% of its size, which an axis "
                   "from 0 would show as a flat line." % (name, _number(low), _number(high),
                                                          100.0 * (high - low) / largest))


def _uptake_section(columns, time, time_label):
    inc = columns.inc
    drawn = Drawn()
    totrt = charts.series_chart(
        *drawn.finite("TOTRT", time, columns.series("TOTRT")), time_label,
        "cumulative uptake (µmol)", "Uptake by the root, TOTRT", "TOTRT", style.UPTAKE_COLOR)
    name = "UXR(%d)" % inc
    rate_x, rate_y = drawn.finite(name, time, columns.uxr())
    from_zero, axis_note = _rate_from_zero(name, rate_y)
    rate = charts.series_chart(
        rate_x, rate_y, time_label,
        "uptake rate (µmol/s)" + ("" if from_zero else ", axis not from 0"),
        "Uptake rate from the innermost layer, %s" % name, name, style.RATE_COLOR,
        from_zero=from_zero)
    return page.section("Uptake", page.charts([
        inline_svg(totrt, "uptake", "Cumulative uptake TOTRT against time"),
        inline_svg(rate, "rate", "Uptake rate %s against time" % name)]),
        *[page.note(n) for n in drawn.notes + ([axis_note] if axis_note else [])])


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


def _switch_rows(columns, run_file):
    """(switch, value, meaning) of SWA to SWF: as the run's parameter file gives
    them, else SWC as the recorded columns show it."""
    meanings = {p["key"]: p["meaning"] for p in quilar_tables.load()["parameters"]}
    rows = []
    for key in SWITCHES:
        if run_file is not None:
            value = run_file.switches.get(key)
            shown = "0 (no record)" if value is None else str(value)
        elif key == "SWC":
            shown = "%s (as the recorded columns show)" % columns.swc
        else:
            shown = "not in the result file"
        rows.append((key, shown, meanings.get(key, "")))
    return rows


def _parameter_rows(columns):
    """The parameters among columns 12 to 40, each once, in the order the run
    reads them, with the columns that record it ("13, 26" for V); and the grid
    and derived quantities."""
    by_label = {}
    for column, label, value in columns.parameter_columns():
        by_label.setdefault(label, []).append((column, value))
    parameters, grid = [], []
    taken = set()
    for p in quilar_tables.load()["parameters"]:
        labels = [label.strip() for label in p["labels"].split(",") if label.strip()]
        recorded = [entry for label in dict.fromkeys(labels) for entry in by_label.get(label, [])]
        if not recorded:
            continue
        taken.update(labels)
        key = p["key"] if p["key"] == labels[-1] else "%s (%s)" % (p["key"], "/".join(
            dict.fromkeys(labels)))
        unit, meaning = describe(labels[-1])
        values = sorted({value for _, value in recorded})
        for value in values:
            where = ", ".join(str(c) for c, v in recorded if v == value)
            parameters.append((key, _number(value), unit, meaning, where))
    for column, label, value in columns.parameter_columns():
        if label not in taken:
            unit, meaning = describe(label)
            grid.append((label, _number(value), unit, meaning, str(column)))
    return parameters, grid


def _parameter_section(columns, run_file):
    parameters, grid = _parameter_rows(columns)
    headings = ("key", "value", "unit", "meaning", "column")
    source = ("from the run's parameter file %s" % run_file.path if run_file is not None else
              "not recorded in the result file: give the run's parameter file with "
              "--parameters to see them")
    return page.section(
        "Parameters, switches and grid",
        "<h3>Switches</h3><p>%s.</p>" % page.escape(source[0].upper() + source[1:]),
        page.table(("switch", "value", "meaning"), _switch_rows(columns, run_file)),
        "<h3>Parameters</h3><p>As recorded at the first print time (columns 12 to 40 of the "
        "result file); V and LI are recorded twice and shown once.</p>",
        page.table(headings, parameters, numeric_columns=(1,)),
        "<h3>Grid and derived quantities</h3>",
        page.table(headings, grid, numeric_columns=(1,)))


def _warnings_section(run_file):
    """The run's warnings, as quilar prints them, or why there are none to show."""
    heading = "Warnings of the run"
    if run_file is None:
        return page.section(heading, page.note(
            "The result file does not record them. quilar-report shows them when it has the "
            "run's parameter file: --parameters QUIFILE, or Quifile.dat beside the result "
            "file when its FILE names it."))
    if run_file.warnings is None:
        return page.section(heading, page.note(
            "They could not be had from %s: %s." % (run_file.path, run_file.trouble)))
    if not run_file.warnings:
        return page.section(heading, "<p>None: quilar warns of nothing in %s.</p>"
                            % page.escape(run_file.path))
    return page.section(heading, page.warnings(
        run_file.warnings,
        "What the run did without a word that was most likely not meant, as quilar says it "
        "on standard error (quilar-check --warnings %s):" % run_file.path))


def _recorded_blocks(columns):
    return "%s (SWC %s)" % (", ".join(columns.blocks), columns.swc)


def _printable(text):
    return "".join(c if c.isprintable() else "·" for c in text)


def build_report(result_path, quilar_table, accuracy=None, run_file=None):
    """The report page of the result file at result_path, as HTML text, with
    the grid accuracy line when one is given and the run's warnings and
    switches when its parameter file is (run_file.RunFile)."""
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
    ] + ([("Parameter file", run_file.path)] if run_file is not None else [])
      + ([("Grid accuracy (quilar-accuracy)", accuracy)] if accuracy else []))
    sections = [
        _warnings_section(run_file),
        _uptake_section(columns, time, time_label),
        _profile_section(columns, time, time_unit),
        _balance_section(columns, time, time_label),
        _parameter_section(columns, run_file),
    ]
    return page.page("QUILAR report: %s" % name, "QUILAR run report: %s" % name, intro,
                     sections)
