"""What quilar-fit writes into its folder: estimates.csv, correlation.csv,
statistics.csv, observations.csv (every observation with its simulated
value), fitted/Quifile.dat and report.html."""

import math

import pandas as pd

from quilar_analysis.command import csv_text
from quilar_analysis.fit_report import fit_page


def estimates_frame(fit):
    """parameter, estimate, std_error, ci_low, ci_high, then how the interval
    was made, the start, the bounds and the field's text."""
    frame = fit.estimates.reset_index()
    frame["interval"] = fit.interval
    return frame[["parameter", "estimate", "std_error", "ci_low", "ci_high", "interval", "start",
                  "low", "high", "text"]]


def write_fit(folder, fit, context):
    if fit.free:
        folder.write("estimates.csv", csv_text(estimates_frame(fit)))
        folder.write("correlation.csv", csv_text(fit.correlation, index=True))
        folder.write("fitted/Quifile.dat", fit.parameters.bytes)
    folder.write("statistics.csv", csv_text(fit.statistics, index=True))
    folder.write("observations.csv", csv_text(fit.observations))
    folder.write("report.html", fit_page(fit, context))


def _g(value, digits=5):
    return "nan" if not math.isfinite(value) else "%.*g" % (digits, value)


def summary_lines(fit):
    lines = []
    if fit.free:
        lines.append("%-8s %12s %12s %27s" % ("", "estimate", "std error", "95 % interval"))
        for key, row in fit.estimates.iterrows():
            lines.append("%-8s %12s %12s   [%11s, %11s]" % (
                key, _g(row["estimate"]), _g(row["std_error"], 3), _g(row["ci_low"]),
                _g(row["ci_high"])))
    stats = fit.statistics
    shown = pd.DataFrame({c: stats[c] for c in ("n", "rmse", "nse", "willmott_d", "kge",
                                                 "ratio_pred_obs", "grid_error")})
    lines.append("%-10s %4s %11s %8s %8s %8s %8s %10s" % (
        "column", "n", "rmse", "nse", "d", "kge", "P/O", "grid err"))
    for name, row in shown.iterrows():
        error = row["grid_error"]
        lines.append("%-10s %4d %11s %8s %8s %8s %8s %10s" % (
            name, row["n"], _g(row["rmse"], 4), _g(row["nse"], 4), _g(row["willmott_d"], 4),
            _g(row["kge"], 4), _g(row["ratio_pred_obs"], 4),
            "" if not math.isfinite(error) else "%+.2g %%" % (100 * error)))
    return lines
