"""The estimators of the three methods, on the outputs of their designs.

Each takes the output values of a design's runs for one output at one time
(numpy arrays) and gives the statistics with their intervals. Nothing here
knows of QUILAR: the same code is checked on functions whose indices are known
(the Ishigami function, a linear model).
"""

import math
from typing import NamedTuple

import numpy as np


class Statistic(NamedTuple):
    value: float
    ci_low: float
    ci_high: float


NAN = Statistic(math.nan, math.nan, math.nan)


def _interval(boots, confidence):
    """The percentile interval of bootstrap replicates (last axis)."""
    tail = (1.0 - confidence) / 2.0
    low = np.nanquantile(boots, tail, axis=-1)
    high = np.nanquantile(boots, 1.0 - tail, axis=-1)
    return low, high


# ---- Sobol --------------------------------------------------------------------


def sobol_indices(f_a, f_b, f_ab, *, resamples=1000, confidence=0.95, rng=None):
    """First-order and total indices from Saltelli's design: f_a and f_b the
    outputs of the base matrices A and B (N each), f_ab[i] those of A with
    column i taken from B (k x N).

    S1_i = mean(f_B (f_ABi - f_A)) / V         (Saltelli et al. 2010)
    ST_i = mean((f_A - f_ABi)^2) / (2 V)        (Jansen 1999)
    with V the variance of f_A and f_B together. Intervals by the bootstrap
    over the N rows (percentile, `resamples` replicates).

    Returns (S1, ST), each a list of Statistic per parameter; NaN where the
    output does not vary (V = 0)."""
    f_a = np.asarray(f_a, dtype=np.float64)
    f_b = np.asarray(f_b, dtype=np.float64)
    f_ab = np.asarray(f_ab, dtype=np.float64)
    k, n = f_ab.shape
    variance = np.var(np.concatenate([f_a, f_b]))
    if not variance > 0.0 or not math.isfinite(variance):
        return [NAN] * k, [NAN] * k
    first = np.mean(f_b * (f_ab - f_a), axis=1) / variance
    total = 0.5 * np.mean((f_a - f_ab) ** 2, axis=1) / variance
    rng = rng if rng is not None else np.random.default_rng(0)
    picks = rng.integers(0, n, size=(resamples, n))
    a, b = f_a[picks], f_b[picks]                      # (R, N)
    boot_variance = np.var(np.concatenate([a, b], axis=1), axis=1)  # (R,)
    with np.errstate(divide="ignore", invalid="ignore"):
        boot_first = np.empty((k, resamples))
        boot_total = np.empty((k, resamples))
        for i in range(k):
            ab = f_ab[i][picks]
            boot_first[i] = np.mean(b * (ab - a), axis=1) / boot_variance
            boot_total[i] = 0.5 * np.mean((a - ab) ** 2, axis=1) / boot_variance
    first_low, first_high = _interval(boot_first, confidence)
    total_low, total_high = _interval(boot_total, confidence)
    return ([Statistic(first[i], first_low[i], first_high[i]) for i in range(k)],
            [Statistic(total[i], total_low[i], total_high[i]) for i in range(k)])


# ---- Morris -------------------------------------------------------------------


def morris_statistics(effects, *, resamples=1000, confidence=0.95, rng=None):
    """mu, mu* and sigma of one parameter's elementary effects (one per
    trajectory; NaN for a trajectory whose runs failed, left out), with
    bootstrap intervals over the trajectories. Returns a dict of Statistic."""
    effects = np.asarray(effects, dtype=np.float64)
    effects = effects[np.isfinite(effects)]
    r = len(effects)
    if r == 0:
        return {"mu": NAN, "mu_star": NAN, "sigma": NAN}
    rng = rng if rng is not None else np.random.default_rng(0)
    picks = effects[rng.integers(0, r, size=(resamples, r))]
    values = {"mu": np.mean(effects), "mu_star": np.mean(np.abs(effects)),
              "sigma": np.std(effects, ddof=1) if r > 1 else math.nan}
    boots = {"mu": np.mean(picks, axis=1), "mu_star": np.mean(np.abs(picks), axis=1),
             "sigma": np.std(picks, axis=1, ddof=1) if r > 1 else np.full(resamples, math.nan)}
    out = {}
    for name, value in values.items():
        if r > 1:
            low, high = _interval(boots[name], confidence)
        else:
            low = high = math.nan
        out[name] = Statistic(float(value), float(low), float(high))
    return out


# ---- One at a time --------------------------------------------------------------


def relative_change(value, base):
    """(value - base) / |base|; NaN where base is 0 or either is missing."""
    if not (math.isfinite(value) and math.isfinite(base)) or base == 0.0:
        return math.nan
    return (value - base) / abs(base)


def elasticity(x0, y0, x_low, y_low, x_high, y_high):
    """d ln y / d ln x at (x0, y0) by the difference quotient over the two
    points around it: (x0 / y0) (y_high - y_low) / (x_high - x_low). NaN where
    y0 is 0, a run is missing or the two points coincide."""
    values = (x0, y0, x_low, y_low, x_high, y_high)
    if not all(math.isfinite(v) for v in values) or y0 == 0.0 or x_high == x_low:
        return math.nan
    return (x0 / y0) * (y_high - y_low) / (x_high - x_low)
