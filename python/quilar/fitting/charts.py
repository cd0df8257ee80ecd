"""The charts of a fit, each drawn on a matplotlib Axes: observed and
simulated over time, the 1:1 plot with its regression line, the residuals
over time. quilar.fit(...).plot() and the page of quilar-fit draw the same
charts."""

import numpy as np

OBSERVED_COLOR = "#d62728"
SIMULATED_COLOR = "#1f77b4"
START_COLOR = "#7f7f7f"     # the run with the starting values
REGRESSION_COLOR = "#2ca02c"
RESIDUAL_COLOR = "#9467bd"


def _hours(seconds):
    return np.asarray(seconds, dtype=np.float64) / 3600.0


def _label(column, unit):
    return f"{column} ({unit})" if unit else column


def over_time(ax, fit, column):
    """The observations (with their standard deviations) and the simulated
    curve of the fitted file; the starting file's curve where it differs."""
    unit = fit.units.get(column, "")
    curve = fit.curve
    if fit.start_curve is not None and fit.free:
        ax.plot(_hours(fit.start_curve["TIME"]), fit.start_curve[column], color=START_COLOR,
                linewidth=1.2, linestyle="--", label="simulated, starting values")
    ax.plot(_hours(curve["TIME"]), curve[column], color=SIMULATED_COLOR, linewidth=2.0,
            label="simulated, fitted" if fit.free else "simulated")
    part = fit.observations[fit.observations["column"] == column]
    sd = part["sd"].to_numpy()
    ax.errorbar(_hours(part["time_s"]), part["observed"],
                yerr=np.where(np.isfinite(sd), sd, 0) if np.isfinite(sd).any() else None,
                fmt="o", color=OBSERVED_COLOR, markersize=5, capsize=2, label="observed")
    ax.set_xlabel("time (h)")
    ax.set_ylabel(_label(column, unit))
    ax.set_title(f"{column}: observed and simulated")
    ax.ticklabel_format(axis="y", style="sci", scilimits=(-3, 4), useMathText=True)
    ax.legend(loc="best", fontsize="small")
    return ax


def one_to_one(ax, fit, column=None):
    """Simulated against observed, the 1:1 line and the least-squares
    regression line of simulated on observed."""
    part = fit.observations if column is None else \
        fit.observations[fit.observations["column"] == column]
    o, p = part["observed"].to_numpy(), part["simulated"].to_numpy()
    keep = np.isfinite(o) & np.isfinite(p)
    o, p = o[keep], p[keep]
    unit = fit.units.get(column, "") if column else ""
    ax.scatter(o, p, color=OBSERVED_COLOR, s=22, zorder=3, label="observations")
    if len(o):
        low, high = min(o.min(), p.min()), max(o.max(), p.max())
        pad = 0.05 * (high - low or abs(high) or 1.0)
        line = np.array([low - pad, high + pad])
        ax.plot(line, line, color="#444444", linewidth=1.0, linestyle="--", label="1:1")
        if len(o) > 1 and np.ptp(o) > 0:
            slope, intercept = np.polyfit(o, p, 1)
            ax.plot(line, slope * line + intercept, color=REGRESSION_COLOR, linewidth=1.8,
                    label=f"regression: simulated = {slope:.3g} x observed {intercept:+.3g}")
        ax.set_xlim(line)
        ax.set_ylim(line)
    name = column or "every column"
    ax.set_xlabel("observed " + _label(name, unit))
    ax.set_ylabel("simulated " + _label(name, unit))
    ax.set_title(f"Simulated against observed: {name}")
    ax.ticklabel_format(style="sci", scilimits=(-3, 4), useMathText=True)
    ax.legend(loc="upper left", fontsize="small")
    return ax


def residuals(ax, fit, column):
    """Simulated minus observed against time."""
    part = fit.observations[fit.observations["column"] == column]
    unit = fit.units.get(column, "")
    ax.axhline(0.0, color="#444444", linewidth=0.8)
    ax.plot(_hours(part["time_s"]), part["simulated"] - part["observed"], color=RESIDUAL_COLOR,
            marker="o", markersize=5, linewidth=1.0, label="simulated - observed")
    ax.set_xlabel("time (h)")
    ax.set_ylabel("residual " + _label(column, unit))
    ax.set_title(f"Residuals of {column} over time")
    ax.ticklabel_format(axis="y", style="sci", scilimits=(-3, 4), useMathText=True)
    ax.legend(loc="best", fontsize="small")
    return ax
