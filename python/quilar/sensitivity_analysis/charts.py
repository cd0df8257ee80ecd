"""The charts of a sensitivity study, each drawn on a matplotlib Axes: the
tornado of one-at-a-time changes, Morris's mu*-sigma plane, the Sobol indices
as bars, and any statistic over time. quilar.sensitivity(...).plot() and the
page of quilar-sensitivity draw the same charts.

Effects smaller than the grid's estimated error of the output are drawn pale
(and the grid's error as a grey band where the axis is the output's change):
they may be the grid's rather than the parameter's.
"""

import math

import numpy as np
from matplotlib.patches import Patch

LOW_COLOR = "#1f77b4"     # the output at LOW
HIGH_COLOR = "#d62728"    # the output at HIGH
S1_COLOR = "#2ca02c"      # first-order index
ST_COLOR = "#9467bd"      # total index
MORRIS_COLOR = "#ff7f0e"
BAND_COLOR = "#dddddd"    # the grid's error
# One colour per parameter over time, away from the colours above.
PARAMETER_COLORS = ("#17becf", "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#393b79",
                    "#637939", "#8c6d31", "#843c39", "#7b4173")
PALE = 0.35


def time_label(seconds):
    """A time as the charts' titles give it: in h up to three days, else in d."""
    hours = seconds / 3600.0
    return f"{hours:.4g} h" if hours <= 72 else f"{hours / 24:.4g} d"


def _rows(frame, statistic, output, time):
    rows = frame[(frame["statistic"] == statistic) & (frame["output"] == output)
                 & (frame["time_s"] == time)]
    return rows.set_index("parameter")


def _inconclusive(rows):
    return rows["note"].str.startswith("inconclusive").to_numpy()


def tornado(ax, frame, output, time, unit=""):
    """One-at-a-time: the relative change of the output with each parameter at
    LOW and at HIGH, largest on top."""
    low = _rows(frame, "low_change", output, time)
    high = _rows(frame, "high_change", output, time)
    size = np.maximum(low["value"].abs().fillna(0), high["value"].abs().fillna(0))
    order = list(size.sort_values().index)
    y = np.arange(len(order))
    error = frame.attrs.get("grid_errors", {}).get((output, time), math.nan)
    legend = []
    if math.isfinite(error):
        ax.axvspan(-100 * abs(error), 100 * abs(error), color=BAND_COLOR, linewidth=0)
        legend.append(Patch(color=BAND_COLOR, label=f"grid's error ±{100 * abs(error):.2g} %"))
    for rows, color, label in ((low, LOW_COLOR, "at LOW"), (high, HIGH_COLOR, "at HIGH")):
        values = 100 * rows.loc[order, "value"].to_numpy()
        pale = _inconclusive(rows.loc[order])
        bars = ax.barh(y, np.nan_to_num(values), color=color, height=0.6)
        for bar, p in zip(bars, pale):
            bar.set_alpha(PALE if p else 1.0)
        legend.append(Patch(color=color, label=label))
    ax.axvline(0.0, color="#444444", linewidth=0.8)
    ax.set_yticks(y)
    ranges = frame.attrs.get("ranges", {})
    ax.set_yticklabels([ranges.get(key, key) for key in order])
    ax.set_xlabel(f"change of {output} at {time_label(time)} (%)")
    ax.set_title(f"One at a time: {output} at {time_label(time)}")
    ax.legend(handles=legend, loc="lower right", fontsize="small")
    return ax


def mu_sigma(ax, frame, output, time, unit=""):
    """Morris: mu* (the mean absolute elementary effect) against sigma, a
    point per parameter with mu*'s interval."""
    mu = _rows(frame, "mu_star", output, time)
    sigma = _rows(frame, "sigma", output, time)
    pale = _inconclusive(mu)
    x = mu["value"].to_numpy()
    y = sigma.loc[mu.index, "value"].to_numpy()
    low = np.clip(x - mu["ci_low"].to_numpy(), 0, None)
    high = np.clip(mu["ci_high"].to_numpy() - x, 0, None)
    base = frame.attrs.get("base_values", {}).get((output, time), math.nan)
    error = frame.attrs.get("grid_errors", {}).get((output, time), math.nan)
    if math.isfinite(error) and math.isfinite(base):
        ax.axvspan(0, abs(error * base), color=BAND_COLOR, linewidth=0,
                   label=f"grid's error ({100 * abs(error):.2g} % of {output})")
    for i, key in enumerate(mu.index):
        alpha = PALE if pale[i] else 1.0
        ax.errorbar([x[i]], [y[i]], xerr=[[low[i]], [high[i]]], fmt="o", color=MORRIS_COLOR,
                    alpha=alpha, markersize=6, capsize=3)
        ax.annotate(key, (x[i], y[i]), textcoords="offset points", xytext=(6, 4))
    finite = np.concatenate([x[np.isfinite(x)], y[np.isfinite(y)]])
    top = 1.15 * (finite.max() if len(finite) and finite.max() > 0 else 1.0)
    line = np.linspace(0, top, 2)
    ax.plot(line, line, color="#999999", linewidth=0.8, linestyle="--",
            label="sigma = mu* (interactions or curvature)")
    ax.set_xlim(0, top)
    ax.set_ylim(0, top)
    shown = f" ({unit})" if unit else ""
    ax.set_xlabel(f"mu*, mean |elementary effect| on {output}{shown}")
    ax.set_ylabel(f"sigma of the effects{shown}")
    ax.set_title(f"Morris screening: {output} at {time_label(time)}")
    ax.legend(loc="upper left", fontsize="small")
    return ax


def sobol_bars(ax, frame, output, time):
    """Sobol: first-order and total index of every parameter, with intervals."""
    first = _rows(frame, "S1", output, time)
    total = _rows(frame, "ST", output, time)
    keys = list(total["value"].sort_values(ascending=False).index)
    x = np.arange(len(keys))
    width = 0.38
    legend = []
    for rows, shift, color, label in ((first, -width / 2, S1_COLOR, "first order S1"),
                                      (total, width / 2, ST_COLOR, "total ST")):
        rows = rows.loc[keys]
        values = rows["value"].to_numpy()
        below = np.clip(values - rows["ci_low"].to_numpy(), 0, None)
        above = np.clip(rows["ci_high"].to_numpy() - values, 0, None)
        legend.append(Patch(color=color, label=label))
        bars = ax.bar(x + shift, np.nan_to_num(values), width, color=color,
                      yerr=[np.nan_to_num(below), np.nan_to_num(above)], capsize=3,
                      error_kw={"ecolor": "#333333", "linewidth": 0.8})
        for bar, pale in zip(bars, _inconclusive(rows)):
            bar.set_alpha(PALE if pale else 1.0)
    ax.axhline(0.0, color="#444444", linewidth=0.8)
    ax.set_xticks(x)
    ax.set_xticklabels(keys)
    ax.set_ylabel("share of the variance of " + output)
    ax.set_title(f"Sobol indices: {output} at {time_label(time)}")
    ax.legend(handles=legend, loc="upper right", fontsize="small")
    return ax


def over_time(ax, frame, output, statistic):
    """A statistic of every parameter against time (h), with its interval."""
    rows = frame[(frame["statistic"] == statistic) & (frame["output"] == output)]
    for i, (key, group) in enumerate(rows.groupby("parameter", sort=False)):
        group = group.sort_values("time_s")
        color = PARAMETER_COLORS[i % len(PARAMETER_COLORS)]
        hours = group["time_s"].to_numpy() / 3600.0
        ax.plot(hours, group["value"], color=color, linewidth=2.0, marker="o", markersize=3,
                label=key)
        if group["ci_low"].notna().any():
            ax.fill_between(hours, group["ci_low"], group["ci_high"], color=color, alpha=0.15,
                            linewidth=0)
    names = {"S1": "first-order index S1", "ST": "total index ST", "mu_star": "mu*",
             "sigma": "sigma", "mu": "mu", "elasticity": "elasticity",
             "low_change": "change at LOW", "high_change": "change at HIGH"}
    ax.set_xlabel("time (h)")
    ax.set_ylabel(names.get(statistic, statistic))
    ax.set_title(f"{names.get(statistic, statistic)} of {output} over time")
    ax.legend(loc="best", fontsize="small")
    return ax
