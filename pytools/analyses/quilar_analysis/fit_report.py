"""The page of a fit: observed and simulated over time, the 1:1 plot with its
regression line and the residuals over time for every observed column, the
estimates with their intervals, the correlation, the statistics with the
grid's error beside them. One self-contained HTML file in quilar-report's
style."""

import math

from quilar.fitting import charts as fit_charts
from quilar_report import charts, page, style
from quilar_report.svg_inline import inline_svg


def _g(value, digits=5):
    if math.isinf(value):
        return "∞" if value > 0 else "-∞"
    return "" if not math.isfinite(value) else "%.*g" % (digits, value)


def _column_section(fit, column, number):
    fig, (ax,) = charts.figure(style.FULL_WIDTH)
    fit_charts.over_time(ax, fit, column)
    over = inline_svg(charts.svg(fig), "time-%d" % number, "%s observed and simulated" % column)
    fig, (ax,) = charts.figure(style.HALF_WIDTH)
    fit_charts.one_to_one(ax, fit, column)
    diagonal = inline_svg(charts.svg(fig), "one-%d" % number, "%s simulated against observed"
                          % column)
    fig, (ax,) = charts.figure(style.HALF_WIDTH)
    fit_charts.residuals(ax, fit, column)
    residual = inline_svg(charts.svg(fig), "residual-%d" % number, "%s residuals" % column)
    unit = fit.units.get(column, "")
    return page.section("%s%s" % (column, " (%s)" % unit if unit else ""),
                        page.charts([over]), page.charts([diagonal, residual]))


def _estimates(fit):
    rows = [[key, _g(r["estimate"]), r["text"], _g(r["std_error"], 3), _g(r["ci_low"]),
             _g(r["ci_high"]), _g(r["start"]), "%s to %s" % (_g(r["low"]), _g(r["high"]))]
            for key, r in fit.estimates.iterrows()]
    return page.table(["parameter", "estimate", "field", "std error", "ci_low", "ci_high",
                       "start", "bounds"], rows, numeric_columns=(1, 3, 4, 5, 6))


def _correlation(fit):
    keys = list(fit.correlation.columns)
    rows = [[key] + [_g(fit.correlation.loc[key, other], 4) for other in keys] for key in keys]
    return page.table([""] + keys, rows, numeric_columns=tuple(range(1, len(keys) + 1)))


_STATISTICS = [("n", "observations"), ("rmse", "root mean square error"),
               ("mae", "mean absolute error"), ("bias", "mean of simulated - observed"),
               ("nse", "Nash-Sutcliffe efficiency"), ("willmott_d", "Willmott's index d"),
               ("kge", "Kling-Gupta efficiency"), ("r2", "r squared"),
               ("ratio_pred_obs", "mean simulated / mean observed"),
               ("ratio_pred_obs_last", "simulated / observed at the last time")]


def _statistics(fit):
    """One row per statistic, one column per observed column (and overall)."""
    stats = fit.statistics
    columns = list(stats.index)
    rows = [["unit", ""] + [stats.loc[c, "unit"] for c in columns]]
    for name, meaning in _STATISTICS:
        rows.append([name, meaning] + [("%d" % stats.loc[c, name]) if name == "n"
                                       else _g(stats.loc[c, name], 4) for c in columns])
    rows.append(["grid_error", "the grid's estimated error at the optimum"]
                + ["" if not math.isfinite(stats.loc[c, "grid_error"])
                   else "%+.2g %%" % (100 * stats.loc[c, "grid_error"]) for c in columns])
    return page.table(["statistic", ""] + columns, rows,
                      numeric_columns=tuple(range(2, len(columns) + 2)))


def _misfit_note(fit):
    """Whether the misfit is larger than the grid's error, per column."""
    notes = []
    for column, r in fit.statistics.iterrows():
        error = r["grid_error"]
        part = fit.observations[fit.observations["column"] == column]
        if not math.isfinite(error) or not len(part):
            continue
        scale = float(part["observed"].abs().mean())
        relative = r["rmse"] / scale if scale else math.nan
        if not math.isfinite(relative):
            continue
        verdict = ("larger than" if relative > abs(error) else "within")
        notes.append("%s: the misfit (RMSE %.2g %% of the mean observation) is %s the grid's "
                     "estimated error of %.2g %%." % (column, 100 * relative, verdict,
                                                       100 * abs(error)))
    return notes


def fit_page(fit, context):
    facts = [("parameter file", context["base"]), ("observations", context["observed"])]
    if fit.free:
        facts += [("free", ", ".join(fit.free)),
                  ("outcome", ("converged: " if fit.converged else "not converged: ")
                   + fit.reason),
                  ("runs", "%d in %.2f s" % (fit.evaluations, context["seconds"])),
                  ("intervals", fit.interval)]
    else:
        facts += [("comparison", "the file as it is, no parameter estimated")]
    if fit.grid is not None:
        facts.append(("grid's accuracy", fit.grid.summary))
    sections = []
    if fit.free:
        sections.append(page.section("Estimates", _estimates(fit)))
        if len(fit.free) > 1:
            sections.append(page.section("Correlation of the estimates", _correlation(fit)))
    sections.append(page.section("Agreement", _statistics(fit),
                                 *[page.note(n) for n in _misfit_note(fit)]))
    for number, column in enumerate(dict.fromkeys(fit.observations["column"])):
        sections.append(_column_section(fit, column, number))
    if fit.warnings:
        sections.append(page.section("Notes", *[page.note(w) for w in fit.warnings]))
    heading = ("Fit of %s" % ", ".join(fit.free)) if fit.free else "Comparison with observations"
    return page.page("QUILAR fit: %s" % context["base"], heading, page.facts(facts), sections)
