"""The page of a sensitivity study: the method's chart of every output at
the last time (the tornado, the mu*-sigma plane or the Sobol bars), the
indices over time, the notes and flags, and the table of the last time's
indices. One self-contained HTML file in quilar-report's style."""

import math

from quilar.sensitivity_analysis import charts as study_charts
from quilar_report import charts, page, style
from quilar_report.svg_inline import inline_svg

_NAMES = {"oat": "one at a time", "morris": "Morris screening", "sobol": "Sobol indices"}
_STATISTICS = {"oat": ("low_change", "high_change", "elasticity"),
               "morris": ("mu", "mu_star", "sigma"), "sobol": ("S1", "ST")}


def _number(value):
    return "" if not math.isfinite(value) else "%.4g" % value


def _main_chart(indices, output, time, number):
    fig, (ax,) = charts.figure(style.FULL_WIDTH if indices.method != "oat" else style.FULL_WIDTH)
    unit = indices.attrs.get("units", {}).get(output, "")
    if indices.method == "oat":
        study_charts.tornado(ax, indices, output, time, unit)
        title = "Tornado chart of %s" % output
    elif indices.method == "morris":
        study_charts.mu_sigma(ax, indices, output, time, unit)
        title = "Morris mu* against sigma for %s" % output
    else:
        study_charts.sobol_bars(ax, indices, output, time)
        title = "Sobol indices of %s" % output
    return inline_svg(charts.svg(fig), "main-%d" % number, title)


def _time_charts(indices, output, number):
    statistics = {"oat": ("elasticity",), "morris": ("mu_star", "sigma"),
                  "sobol": ("S1", "ST")}[indices.method]
    times = set(indices["time_s"])
    if len(times) < 2:
        return []
    out = []
    for k, statistic in enumerate(statistics):
        fig, (ax,) = charts.figure(style.HALF_WIDTH if len(statistics) > 1 else style.FULL_WIDTH)
        study_charts.over_time(ax, indices, output, statistic)
        out.append(inline_svg(charts.svg(fig), "time-%d-%d" % (number, k),
                              "%s of %s over time" % (statistic, output)))
    return out


def _table(indices, time):
    rows = indices[indices["time_s"] == time]
    body = []
    for _, r in rows.iterrows():
        body.append([r["parameter"], r["output"], r["statistic"], _number(r["value"]),
                     _number(r["ci_low"]), _number(r["ci_high"]),
                     "" if not math.isfinite(r["grid_error"]) else "%+.2g %%" % (100 * r["grid_error"]),
                     r["note"]])
    return page.table(["parameter", "output", "statistic", "value", "ci_low", "ci_high",
                       "grid's error", "note"], body, numeric_columns=(3, 4, 5, 6))


def sensitivity_page(indices, context):
    """The HTML text of the page; context: base, runs, seconds, samples."""
    method = indices.method
    outputs = list(dict.fromkeys(indices["output"]))
    last = float(indices["time_s"].max())
    ranges = "; ".join(indices.attrs.get("ranges", {}).values())
    times = sorted(set(indices["time_s"]))
    grid = indices.grid
    facts = [("parameter file", context["base"]), ("method", _NAMES[method]),
             ("ranges", ranges), ("outputs", ", ".join(outputs)),
             ("times", ", ".join(study_charts.time_label(t) for t in times)),
             ("runs", "%d (%d did not end normally), %.2f s" % (
                 context["runs"], indices.failed, context["seconds"]))]
    if grid is not None:
        facts.append(("grid's accuracy", grid.summary))
    sections = []
    for number, output in enumerate(outputs):
        unit = indices.attrs.get("units", {}).get(output, "")
        sections.append(page.section(
            "%s%s at %s" % (output, " (%s)" % unit if unit else "", study_charts.time_label(last)),
            page.charts([_main_chart(indices, output, last, number)]),
            page.charts(_time_charts(indices, output, number))))
    notes = [page.note(n) for n in indices.notes]
    flagged = indices[indices["note"].str.startswith("inconclusive")]
    if len(flagged):
        notes.insert(0, page.note(
            "%d of %d indices are below the grid's estimated error of their output (pale in "
            "the charts, grey band): the grid's own error changes with the parameters by as "
            "much, so these effects may be the grid's. More layers (quilar-accuracy says how "
            "many) make them conclusive." % (len(flagged), len(indices))))
    intro = page.facts(facts)
    sections.append(page.section("Notes", *notes) if notes else "")
    sections.append(page.section("Indices at %s" % study_charts.time_label(last),
                                 _table(indices, last)))
    return page.page("QUILAR sensitivity: %s" % context["base"],
                     "Sensitivity of %s: %s" % (", ".join(outputs), _NAMES[method]), intro,
                     sections)
