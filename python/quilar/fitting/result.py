"""What a fit gives."""

from dataclasses import dataclass, field
from typing import List, Optional

import pandas as pd


@dataclass
class Fit:
    """A fit of a parameter file to observations (or, without free parameters,
    the comparison of the file as it is with them).

    estimates     per free parameter (the index): estimate (a value its field
                  holds), std_error, ci_low, ci_high (95 %, linearised from the
                  Jacobian at the optimum: see `interval`), start, low, high,
                  text (the field's characters)
    correlation   the estimates' correlation matrix (names as index and columns)
    statistics    per observed column and "overall": n, rmse, mae, bias, nse,
                  willmott_d, kge, r2, ratio_pred_obs, ratio_pred_obs_last, unit,
                  grid_error (the grid's estimated error of the column at the
                  optimum, the largest over its observed times)
    parameters    the fitted Parameters (the base file with the estimates written in)
    observations  per observed value: line, time_s, column, observed, sd,
                  simulated, residual (simulated - observed)
    curve         the fitted run's table; start_curve the starting file's
    converged     True when the optimiser converged inside the bounds
    reason        why not ("" when converged), or how it converged
    warnings      what the fit has to say: collinear parameters, rounding
    interval      how the intervals were made
    """

    estimates: pd.DataFrame
    correlation: pd.DataFrame
    statistics: pd.DataFrame
    parameters: object
    observations: pd.DataFrame
    curve: pd.DataFrame
    start_curve: Optional[pd.DataFrame]
    converged: bool
    reason: str
    free: List[str]
    units: dict
    interval: str = ""
    warnings: List[str] = field(default_factory=list)
    evaluations: int = 0
    grid: object = None
    cost: float = float("nan")

    def plot(self, kind="time", *, column=None, ax=None):
        """A chart of the fit on a matplotlib Axes (a new figure's without
        `ax`): kind "time" (observed and simulated over time), "one_to_one"
        (simulated against observed with the regression line) or "residuals"
        (over time), for `column` (default the first observed). Returns the
        Axes."""
        from quilar.fitting import charts

        if ax is None:
            import matplotlib.pyplot as plt

            _, ax = plt.subplots(figsize=(7, 4), layout="constrained")
        column = column or self.observations["column"].iloc[0]
        if kind == "time":
            return charts.over_time(ax, self, column)
        if kind == "one_to_one":
            return charts.one_to_one(ax, self, column)
        if kind == "residuals":
            return charts.residuals(ax, self, column)
        raise ValueError(f"kind {kind!r}: time, one_to_one or residuals")

    def __repr__(self):
        state = "converged" if self.converged else f"not converged: {self.reason}"
        shown = ", ".join(f"{k} = {v:.5g}" for k, v in self.estimates["estimate"].items())
        return f"<quilar.Fit {state}; {shown or 'no free parameter'}>"
