"""A fit: the free parameters that make the runs agree best with the
observations, by least squares (scipy.optimize.least_squares, trust region
reflective, within bounds), on the values the fields hold."""

import math
import warnings

import numpy as np
import pandas as pd

from quilar.analysis_outputs import shown_unit
from quilar.field_values import field_text
from quilar.fitting.observations import read_observations
from quilar.fitting.problem import Problem, flat_parameters, linearised_covariance
from quilar.fitting.result import Fit
from quilar.fitting.statistics import statistics_table
from quilar.grid_error import grid_errors
from quilar.input_error import InputError
from quilar.parameter_ranges import base_parameters, check_key, parse_range
from quilar.runs import run

# Two estimates correlated beyond this are said to be nearly collinear.
COLLINEAR = 0.95
CONFIDENCE = 0.95


class FitWarning(UserWarning):
    """What a fit has to say: nearly collinear parameters, a fit that did not
    converge."""


def _bounds(parameters, free, starts, given, lookups):
    lows, highs = [], []
    given = dict(given or {})
    for key in given:
        if key not in free:
            raise InputError(f"bounds for {key}, which is not a free parameter")
    for key, start in zip(free, starts):
        if key in given:
            bound = given[key]
            r = (parse_range(parameters, key, bound, lookups=lookups) if isinstance(bound, str)
                 else parse_range(parameters, key, bound[0], bound[1], lookups=lookups))
            if not r.low <= start <= r.high:
                raise InputError(f"{r.given}: the file's value {start:.7g}, where the fit "
                                 "starts, is outside the bounds")
            lows.append(r.low)
            highs.append(r.high)
        elif start > 0:
            lows.append(0.0)
            highs.append(math.inf)
        elif start < 0:
            lows.append(-math.inf)
            highs.append(0.0)
        else:
            lows.append(-math.inf)
            highs.append(math.inf)
    return lows, highs


def _weights(obs):
    """Each observation's weight: its standard deviation, or where a column has
    none, the spread of that column's observations (equal weights within it)."""
    pairs = obs.pairs.copy()
    weight = np.empty(len(pairs))
    for column in obs.columns:
        at = (pairs["column"] == column).to_numpy()
        if obs.has_sd[column]:
            weight[at] = pairs.loc[at, "sd"]
            continue
        values = pairs.loc[at, "observed"].to_numpy()
        spread = float(np.std(values))
        if not spread > 0:
            spread = float(np.mean(np.abs(values))) or 1.0
        weight[at] = spread
    pairs["weight"] = weight
    return pairs


def _effects_correlation(jacobian):
    """Where J'J is singular: the correlation the estimates would have, -cos of
    the angle between two parameters' columns of the Jacobian (exactly -1 or 1
    for two that change the observations alike)."""
    norms = np.linalg.norm(jacobian, axis=0)
    with np.errstate(divide="ignore", invalid="ignore"):
        cosine = (jacobian.T @ jacobian) / np.outer(norms, norms)
    correlation = -cosine
    np.fill_diagonal(correlation, 1.0)
    return correlation


def _collinear(correlation, free):
    notes = []
    for i, a in enumerate(free):
        for b in free[i + 1:]:
            r = correlation.loc[a, b]
            if math.isfinite(r) and abs(r) > COLLINEAR:
                determined = f"{a}/{b}" if r > 0 else f"{a} x {b}"
                notes.append(f"{a} and {b} are nearly collinear (r = {r:.4f}): the data "
                             f"determine {determined}, not each")
    return notes


def _convergence(result, problem, jacobian, x):
    """(converged, reason)."""
    if result.status == 0:
        return False, (f"the iteration limit was reached ({problem.evaluations} runs) before "
                       "the fit converged")
    if result.status < 0:
        return False, result.message
    for key, active, value in zip(problem.keys, result.active_mask, x):
        if active:
            side = "lower" if active < 0 else "upper"
            return False, f"{key} reached its {side} bound {value:.5g}: the optimum lies beyond it"
    flat = flat_parameters(jacobian, problem.keys)
    if flat:
        return False, (f"a flat objective: the observations do not change with "
                       f"{', '.join(flat)} (within the field's resolution)")
    return True, _CONVERGED.get(result.status, result.message)


# How least_squares stopped, in the problem's terms.
_CONVERGED = {
    1: "the gradient of the sum of squares vanished",
    2: "the sum of squares stopped falling",
    3: "the steps fell below the fields' resolution",
    4: "the sum of squares stopped falling and the steps fell below the fields' resolution",
}


def fit(base, observed, free=None, bounds=None, *, jobs=None, grid_error=True,
        max_evaluations=None):
    """Fits the free parameters of `base` (a Parameters or a path) to the
    observations, or compares the file as it is with them (free empty).

    observed   a CSV file's path or a DataFrame: a time column (time_s, time_h or
               time_d), columns named as the result table's (TOTRT, XLC(1)), and
               optional sd_<column> columns (the measurements' standard
               deviations; otherwise each column is weighted by its spread)
    free       real parameters to estimate, read under the file's switches; the
               fit starts at the file's values
    bounds     {KEY: "LOW:HIGH"} or {KEY: (LOW, HIGH)} (default: values of the
               start's sign)
    jobs       runs at a time; max_evaluations the runs the optimiser may ask
               for (default 100 per free parameter and at least 200)
    grid_error run quilar-accuracy's study at the optimum: the grid's error of
               every observed column beside its statistics

    Observations between print times are compared with the run's values
    linearly interpolated in time. Returns a Fit; a fit that did not converge
    (a bound reached, the iteration limit, a flat objective) has converged
    False and says why (and a FitWarning). Raises InputError for observations,
    keys or bounds that cannot be used, and the starting run's quilar.Error."""
    from scipy.optimize import least_squares
    from scipy.stats import t as student

    parameters = base_parameters(base)
    free = list(free or [])
    if len(set(free)) != len(free):
        raise InputError("a free parameter is named twice")
    lookups = parameters._lookups()
    starts = [float(check_key(parameters, key, lookups)) for key in free]
    lows, highs = _bounds(parameters, free, starts, bounds, lookups)
    start_run = run(parameters)
    columns = start_run.columns
    inc, swc = int(parameters["INC"]), int(parameters["SWC"])
    columns.attrs["swc"] = swc
    obs = read_observations(observed, columns, start_run.table["TIME"].to_numpy(), inc, swc)
    n, p = len(obs.pairs), len(free)
    if n < p:
        raise InputError(f"{n} observations are fewer than the {p} free parameters")
    if n == 0:
        raise InputError("no observed value (every cell is empty)")
    pairs = _weights(obs)
    problem = Problem(parameters, free, pairs, starts, lows, highs, jobs=jobs)
    absolute = all(obs.has_sd.values())
    notes = []
    x = np.asarray(starts)
    converged, reason, cost = True, "the file as it is: no free parameter", math.nan
    estimates = pd.DataFrame(columns=["estimate", "std_error", "ci_low", "ci_high", "start",
                                      "low", "high", "text"], dtype=float)
    correlation = pd.DataFrame(dtype=float)
    interval = ""
    if free:
        limit = max_evaluations or max(200, 100 * p)
        z0 = x / problem.scale
        xtol = max(problem.resolution(x), 1e-12)
        result = least_squares(problem.residuals, z0, jac=problem.jacobian,
                               bounds=problem.bounds(), method="trf", x_scale=1.0, xtol=xtol,
                               ftol=1e-10, gtol=1e-10, max_nfev=limit)
        x = problem.written(result.x)
        jacobian_scaled = problem.jacobian(result.x)
        residuals = problem.residuals(result.x)
        cost = 0.5 * float(residuals @ residuals)
        converged, reason = _convergence(result, problem, jacobian_scaled, x)
        jacobian = jacobian_scaled / problem.scale
        covariance = linearised_covariance(jacobian, residuals, absolute)
        se = np.sqrt(np.diag(covariance))
        dof = n - p
        quantile = float(student.ppf(0.5 + CONFIDENCE / 2, dof)) if dof > 0 else math.nan
        if absolute:
            quantile = float(student.ppf(0.5 + CONFIDENCE / 2, dof)) if dof > 0 else 1.959964
        estimates = pd.DataFrame({
            "estimate": x, "std_error": se, "ci_low": x - quantile * se,
            "ci_high": x + quantile * se, "start": starts, "low": lows, "high": highs,
            "text": [field_text(v) for v in x]}, index=pd.Index(free, name="parameter"))
        with np.errstate(divide="ignore", invalid="ignore"):
            matrix = covariance / np.outer(se, se)
        if not np.all(np.isfinite(matrix)) and p > 1:
            matrix = _effects_correlation(jacobian_scaled)
        correlation = pd.DataFrame(matrix, index=free, columns=free)
        correlation.index.name = "parameter"
        interval = (f"{100 * CONFIDENCE:.0f} % intervals, linearised: from the Jacobian at the "
                    f"optimum, Student's t with {dof} degrees of freedom, the covariance "
                    + ("from the measurements' standard deviations" if absolute
                       else "scaled by the residual variance"))
        if not np.all(np.isfinite(se)):
            notes.append("the standard errors cannot be had: the Jacobian at the optimum has "
                         "no full rank (a parameter changes nothing, or two change the same)"
                         if dof > 0 else "no degree of freedom is left for the standard errors")
        notes.extend(_collinear(correlation, free))
        if not converged:
            notes.append(f"the fit did not converge: {reason}")
        for failure in problem.failures[:1]:
            values = ", ".join(f"{k} = {v:.5g}" for k, v in zip(free, failure[0]))
            notes.append(f"{len(problem.failures)} trial runs failed (the first at {values}: "
                         f"{failure[1]}: {failure[2]}); the fit went on around them")
    fitted = parameters.copy()
    if free:
        fitted.set({k: float(v) for k, v in zip(free, x)})
    fitted_run = run(fitted) if free else start_run
    simulated = problem.simulate([x])[0]
    pairs = pairs.drop(columns=["weight"])
    pairs["simulated"] = simulated if simulated is not None else np.nan
    pairs["residual"] = pairs["simulated"] - pairs["observed"]
    units = {c: shown_unit(columns.loc[c, "unit"]) for c in obs.columns}
    statistics = statistics_table(pairs, units)
    grid = None
    statistics["grid_error"] = math.nan
    if grid_error:
        times = sorted(set(pairs["time_s"]))
        grid = grid_errors(fitted, obs.columns, times, columns, inc, jobs=jobs)
        for column in obs.columns:
            at = sorted(set(pairs.loc[pairs["column"] == column, "time_s"]))
            errors = [grid.at(column, t) for t in at]
            errors = [e for e in errors if math.isfinite(e)]
            if errors:
                statistics.loc[column, "grid_error"] = max(errors, key=abs)
        for column, note in grid.notes.items():
            if note:
                notes.append(f"{column}: {note}")
    for note in notes:
        warnings.warn(FitWarning(note), stacklevel=2)
    return Fit(estimates=estimates, correlation=correlation, statistics=statistics,
               parameters=fitted, observations=pairs, curve=fitted_run.table,
               start_curve=start_run.table if free else None, converged=converged,
               reason=reason, free=free, units=units, interval=interval, warnings=notes,
               evaluations=problem.evaluations, grid=grid, cost=cost)
