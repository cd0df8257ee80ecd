"""The least-squares problem of a fit, with the field's resolution in it.

The run reads a parameter only as a value its seven columns hold, so the
model seen by the optimiser is a step function of the parameters, flat within
about one part in 10^4 to 10^5 of a value. The problem is therefore posed on
the values the fields hold: every trial point is rounded to the nearest such
value before it runs (and evaluated once per distinct point); a
finite-difference step is at least a few of the field's spacings wide and is
taken between values the field holds, so that the difference quotient divides
by the change that was really made; and the optimiser stops once its steps
are below the field's resolution. The result is a value the file can hold.

The free parameters are scaled by their magnitude (the file's value, or the
width of their bounds for a value of 0), so that the trust region sees
numbers near 1 whatever their units.
"""

import math

import numpy as np
import pandas as pd

from quilar.design_runs import run_design
from quilar.field_values import nearest_value, nearest_values, spacing

# A finite-difference step: this share of the value, and at least this many
# of the field's spacings there.
RELATIVE_STEP = 1e-3
FIELD_SPACINGS = 4
# A run that fails at a trial point gives residuals this large: the trust
# region shrinks away from it.
FAILED_RESIDUAL = 1e6


class Problem:
    """The residuals of the runs at parameter values against the observations.

    base     Parameters
    keys     the free parameters
    pairs    the observations (time_s, column, observed, weight)
    """

    def __init__(self, base, keys, pairs, starts, lows, highs, jobs=None):
        self.base = base
        self.keys = list(keys)
        self.pairs = pairs
        self.outputs = list(dict.fromkeys(pairs["column"]))
        self.times = sorted(set(float(t) for t in pairs["time_s"]))
        self._output_index = np.array([self.outputs.index(c) for c in pairs["column"]])
        self._time_index = np.array([self.times.index(float(t)) for t in pairs["time_s"]])
        self.observed = pairs["observed"].to_numpy(dtype=np.float64)
        self.weight = pairs["weight"].to_numpy(dtype=np.float64)
        self.starts = np.asarray(starts, dtype=np.float64)
        self.lows = np.asarray(lows, dtype=np.float64)
        self.highs = np.asarray(highs, dtype=np.float64)
        width = self.highs - self.lows
        self.scale = np.where(self.starts != 0, np.abs(self.starts),
                              np.where(np.isfinite(width), width, 1.0))
        self.jobs = jobs
        self._known = {}
        self.evaluations = 0   # runs made
        self.failures = []     # (values, outcome, message) of trial points whose run failed

    # ---- Points as the fields hold them ---------------------------------------------

    def written(self, scaled):
        """The values the fields hold nearest to the scaled point, within bounds."""
        values = nearest_values(np.asarray(scaled, dtype=np.float64) * self.scale)
        return np.clip(values, self.lows, self.highs)

    def simulate(self, points):
        """The simulated values at the observations for each point (rows of
        written values): a matrix points x observations, NaN rows for runs that
        failed. Each distinct point runs once."""
        points = [tuple(float(v) for v in p) for p in points]
        new = [p for p in dict.fromkeys(points) if p not in self._known]
        if new:
            done = run_design(self.base, pd.DataFrame(new, columns=self.keys), self.outputs,
                              self.times, self.jobs)
            self.evaluations += len(new)
            for i, p in enumerate(new):
                if done.outcome[i] != "normal end":
                    self.failures.append((p, done.outcome[i], done.message[i]))
                    self._known[p] = None
                else:
                    self._known[p] = done.values[i][self._output_index, self._time_index]
        return [self._known[p] for p in points]

    def residuals_of(self, simulated):
        if simulated is None:
            return np.full(len(self.observed), FAILED_RESIDUAL)
        residuals = (simulated - self.observed) / self.weight
        return np.where(np.isfinite(residuals), residuals, FAILED_RESIDUAL)

    # ---- What least_squares calls ---------------------------------------------------

    def residuals(self, scaled):
        x = self.written(scaled)
        return self.residuals_of(self.simulate([x])[0])

    def steps(self, x):
        """Each parameter's step at x, between values its field holds: forward
        where it stays within the upper bound, else backward."""
        points = []
        for i in range(len(self.keys)):
            size = max(RELATIVE_STEP * abs(x[i]), FIELD_SPACINGS * spacing(x[i] or self.scale[i]))
            step = x.copy()
            up = nearest_value(x[i] + size)
            if up is not None and up <= self.highs[i] and up != x[i]:
                step[i] = up
            else:
                down = nearest_value(x[i] - size)
                step[i] = down if down is not None and down >= self.lows[i] else x[i]
            points.append(step)
        return points

    def jacobian(self, scaled):
        """d residuals / d scaled parameters by differences between runs at
        values the fields hold (all steps run together)."""
        x = self.written(scaled)
        points = self.steps(x)
        simulated = self.simulate([x] + points)
        here = self.residuals_of(simulated[0])
        columns = []
        for i, step in enumerate(points):
            moved = (step[i] - x[i]) / self.scale[i]
            if moved == 0:
                columns.append(np.zeros(len(here)))
                continue
            columns.append((self.residuals_of(simulated[i + 1]) - here) / moved)
        return np.column_stack(columns)

    def bounds(self):
        return self.lows / self.scale, self.highs / self.scale

    def resolution(self, x):
        """The largest relative spacing of the fields at x: below it a step
        changes nothing the run reads."""
        return max(spacing(v or s) / s for v, s in zip(x, self.scale))


def flat_parameters(jacobian, keys):
    """The parameters whose column of the Jacobian is 0: the observations do
    not change with them."""
    return [k for k, column in zip(keys, np.asarray(jacobian).T) if not np.any(column)]


def linearised_covariance(jacobian, residuals, absolute):
    """The parameters' covariance from the Jacobian at the optimum (in the
    parameters' units): (J'J)^-1, scaled by the residual variance
    sum(r^2) / (n - p) unless the weights are the measurements' standard
    deviations (`absolute`). NaN where J'J is singular or no degree of freedom
    is left."""
    n, p = jacobian.shape
    nan = np.full((p, p), math.nan)
    if n <= p and not absolute:
        return nan
    product = jacobian.T @ jacobian
    if not np.all(np.isfinite(product)) or np.linalg.matrix_rank(product) < p:
        return nan
    covariance = np.linalg.inv(product)
    if not absolute:
        covariance = covariance * float(residuals @ residuals) / (n - p)
    return covariance
