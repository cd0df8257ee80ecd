"""The designs of the three methods, as points in the unit cube (one column
per parameter, 0 for LOW and 1 for HIGH), before they are scaled to the
ranges and rounded to what the fields hold."""

import warnings

import numpy as np


def saltelli(samples, k, seed):
    """Saltelli's sampling on a scrambled Sobol sequence (scipy.stats.qmc) of
    dimension 2k: A its first k columns, B the last k, AB_i = A with column i
    from B. Returns (A, B, [AB_1, ..., AB_k]), each samples x k."""
    from scipy.stats import qmc

    engine = qmc.Sobol(d=2 * k, scramble=True, seed=seed)
    with warnings.catch_warnings():
        # The balance of a count that is no power of two is said by the caller.
        warnings.simplefilter("ignore", UserWarning)
        points = engine.random(samples)
    a, b = points[:, :k], points[:, k:]
    mixed = []
    for i in range(k):
        ab = a.copy()
        ab[:, i] = b[:, i]
        mixed.append(ab)
    return a, b, mixed


def morris_levels(levels):
    """The grid of a Morris design: `levels` values from 0 to 1, and the jump
    Delta = levels / (2 (levels - 1))."""
    return np.linspace(0.0, 1.0, levels), levels / (2.0 * (levels - 1))


def morris_trajectories(trajectories, k, levels, seed):
    """Morris's (1991) random trajectories on the grid: each k + 1 points,
    consecutive points differing in one parameter by +-Delta, every parameter
    once. Returns an array trajectories x (k + 1) x k."""
    rng = np.random.default_rng(seed)
    grid, delta = morris_levels(levels)
    # Starting levels from which a jump of +Delta stays on the grid.
    starts = grid[grid <= 1.0 - delta + 1e-12]
    lower = np.tril(np.ones((k + 1, k)), -1)
    ones = np.ones((k + 1, k))
    out = np.empty((trajectories, k + 1, k))
    for t in range(trajectories):
        start = rng.choice(starts, size=k)
        signs = np.diag(rng.choice([-1.0, 1.0], size=k))
        order = np.eye(k)[rng.permutation(k)]
        points = (ones * start + (delta / 2.0) * ((2.0 * lower - ones) @ signs + ones)) @ order
        # Exactly on the grid: a level, not a level plus rounding.
        out[t] = grid[np.rint(points * (levels - 1)).astype(int)]
    return out
