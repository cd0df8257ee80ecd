"""The statistics the field reports when it compares predicted with observed
values: n, RMSE, MAE, bias, Nash-Sutcliffe efficiency, Willmott's index of
agreement d, Kling-Gupta efficiency, r squared, and the ratio of predicted to
observed (of the means, and at the last time)."""

import math

import numpy as np
import pandas as pd

COLUMNS = ["n", "rmse", "mae", "bias", "nse", "willmott_d", "kge", "r2", "ratio_pred_obs",
           "ratio_pred_obs_last"]


def _ratio(a, b):
    return a / b if b != 0 else math.nan


def agreement(observed, predicted, times=None):
    """The statistics of paired values (NaN pairs left out), as a dict:

    rmse   sqrt(mean((P - O)^2))          mae   mean(|P - O|)
    bias   mean(P - O)
    nse    1 - sum((P - O)^2) / sum((O - mean O)^2)           (Nash and Sutcliffe 1970)
    willmott_d  1 - sum((P - O)^2) / sum((|P - mean O| + |O - mean O|)^2)   (Willmott 1981)
    kge    1 - sqrt((r - 1)^2 + (sd P / sd O - 1)^2 + (mean P / mean O - 1)^2)  (Gupta 2009)
    r2     Pearson's r squared
    ratio_pred_obs       mean P / mean O
    ratio_pred_obs_last  P / O at the last time (the mean of the pairs at it)
    """
    observed = np.asarray(observed, dtype=np.float64)
    predicted = np.asarray(predicted, dtype=np.float64)
    keep = np.isfinite(observed) & np.isfinite(predicted)
    o, p = observed[keep], predicted[keep]
    n = len(o)
    out = dict.fromkeys(COLUMNS, math.nan)
    out["n"] = n
    if n == 0:
        return out
    d = p - o
    out["rmse"] = math.sqrt(np.mean(d * d))
    out["mae"] = float(np.mean(np.abs(d)))
    out["bias"] = float(np.mean(d))
    mean_o, mean_p = float(np.mean(o)), float(np.mean(p))
    spread_o = float(np.sum((o - mean_o) ** 2))
    out["nse"] = 1.0 - float(np.sum(d * d)) / spread_o if spread_o > 0 else math.nan
    potential = float(np.sum((np.abs(p - mean_o) + np.abs(o - mean_o)) ** 2))
    out["willmott_d"] = 1.0 - float(np.sum(d * d)) / potential if potential > 0 else math.nan
    sd_o, sd_p = float(np.std(o)), float(np.std(p))
    if n > 1 and sd_o > 0 and sd_p > 0:
        r = float(np.corrcoef(o, p)[0, 1])
        out["r2"] = r * r
        if mean_o != 0:
            out["kge"] = 1.0 - math.sqrt((r - 1) ** 2 + (sd_p / sd_o - 1) ** 2
                                         + (mean_p / mean_o - 1) ** 2)
    out["ratio_pred_obs"] = _ratio(mean_p, mean_o)
    if times is not None:
        t = np.asarray(times, dtype=np.float64)[keep]
        last = t == t.max()
        out["ratio_pred_obs_last"] = _ratio(float(np.mean(p[last])), float(np.mean(o[last])))
    return out


def statistics_table(pairs, units):
    """One row per observed column and one "overall", from the long frame of
    pairs (column, time_s, observed, simulated). The overall row pools every
    pair where the columns share a unit; otherwise each column's values are
    divided by the spread of its observations first (the overall row's unit is
    then "scaled")."""
    rows = []
    names = list(dict.fromkeys(pairs["column"]))
    for name in names:
        part = pairs[pairs["column"] == name]
        row = agreement(part["observed"], part["simulated"], part["time_s"])
        row["unit"] = units.get(name, "")
        rows.append(pd.Series(row, name=name))
    if len(names) > 1:
        same_unit = len({units.get(n, "") for n in names}) == 1
        if same_unit:
            row = agreement(pairs["observed"], pairs["simulated"], pairs["time_s"])
            row["unit"] = units.get(names[0], "")
        else:
            scaled_o, scaled_p, times = [], [], []
            for name in names:
                part = pairs[pairs["column"] == name]
                spread = float(np.nanstd(part["observed"])) or 1.0
                scaled_o.append(part["observed"] / spread)
                scaled_p.append(part["simulated"] / spread)
                times.append(part["time_s"])
            row = agreement(pd.concat(scaled_o), pd.concat(scaled_p), pd.concat(times))
            row["unit"] = "scaled"
        rows.append(pd.Series(row, name="overall"))
    table = pd.DataFrame(rows)
    table.index.name = "column"
    table["n"] = table["n"].astype("int64")
    return table[COLUMNS + ["unit"]]
