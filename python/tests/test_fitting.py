"""quilar.fit: the field's statistics against values worked out by hand, the
observations checked line by line, recovery of known values from synthetic
data, collinear parameters, a bound reached, the comparison of a file as it is."""

import math
import os
import warnings

import numpy as np
import pandas as pd
import pytest

import quilar
from quilar.field_values import nearest_values
from quilar.fitting.statistics import agreement, statistics_table

TRUE_IMAX = 4.2e-7


def test_statistics_of_a_small_table_are_those_worked_out_by_hand():
    observed = [1.0, 2.0, 3.0, 4.0]
    predicted = [1.1, 1.9, 3.2, 3.8]
    s = agreement(observed, predicted, times=[1, 2, 3, 4])
    # Differences 0.1, -0.1, 0.2, -0.2; mean observed 2.5, sum of squares about it 5;
    # |P - 2.5| + |O - 2.5| = 2.9, 1.1, 1.2, 2.8; covariance sum 4.7, predicted's sum of
    # squares 4.5.
    assert s["n"] == 4
    assert s["rmse"] == pytest.approx(math.sqrt(0.1 / 4))
    assert s["mae"] == pytest.approx(0.15)
    assert s["bias"] == pytest.approx(0.0, abs=1e-15)
    assert s["nse"] == pytest.approx(1 - 0.1 / 5)
    assert s["willmott_d"] == pytest.approx(1 - 0.1 / (2.9 ** 2 + 1.1 ** 2 + 1.2 ** 2 + 2.8 ** 2))
    r = 4.7 / math.sqrt(5 * 4.5)
    assert s["r2"] == pytest.approx(22.09 / 22.5)
    assert s["kge"] == pytest.approx(1 - math.sqrt((r - 1) ** 2 + (math.sqrt(0.9) - 1) ** 2))
    assert s["ratio_pred_obs"] == pytest.approx(1.0)
    assert s["ratio_pred_obs_last"] == pytest.approx(3.8 / 4.0)


def test_missing_pairs_are_left_out_and_columns_of_other_units_pool_scaled():
    pairs = pd.DataFrame({"column": ["A", "A", "A", "B", "B"], "time_s": [1, 2, 3, 1, 2],
                          "observed": [1.0, 2.0, np.nan, 10.0, 30.0],
                          "simulated": [1.0, 2.5, 3.0, 12.0, 28.0]})
    table = statistics_table(pairs, {"A": "umol", "B": "cm"})
    assert list(table.index) == ["A", "B", "overall"]
    assert table.loc["A", "n"] == 2 and table.loc["overall", "n"] == 4
    assert table.loc["overall", "unit"] == "scaled"
    assert table.loc["B", "bias"] == pytest.approx(0.0)


# ---- Observations -------------------------------------------------------------------


@pytest.fixture(scope="module")
def truth():
    p = quilar.example()
    p["IMAX"] = TRUE_IMAX
    return quilar.run(p).table


@pytest.fixture(scope="module")
def noisy(truth):
    """TOTRT every two hours from the file with IMAX 4.2e-7, with 2 % noise."""
    rng = np.random.default_rng(7)
    rows = truth[(truth["TIME"] > 0) & (truth["TIME"] % 7200 == 0)]
    return pd.DataFrame({"time_h": rows["TIME"] / 3600,
                         "TOTRT": rows["TOTRT"] * (1 + 0.02 * rng.standard_normal(len(rows)))})


def write_csv(folder, text):
    path = os.path.join(folder, "obs.csv")
    with open(path, "w") as f:
        f.write(text)
    return path


BAD_OBSERVATIONS = [
    ("time_s,TOTRT\n3600,1e-4\n90000,3e-3\n", "obs.csv line 3: time_s 90000 (90000 s) is outside "
     "the run, whose print times go from 0 s to 86400 s"),
    ("time_h,TOTRT\n-1,0\n", "obs.csv line 2: time_h -1 (-3600 s) is outside the run"),
    ("time_s,TOTRT\n3600,1e-4\n7200,lots\n", "obs.csv line 3: TOTRT: 'lots' is not a number"),
    ("time_s,TOTRTX\n3600,1e-4\n", "the column 'TOTRTX' is no result column of this run"),
    ("time_s,XLC(11)\n3600,1e-4\n", "the column 'XLC(11)' is no result column of this run "
     "(INC 10, SWC 7); this run has XLC(1), XLC(2), XLC(3)"),
    ("time_s,TOTRT,sd_TOTRT\n3600,1e-4,0\n", "obs.csv line 2: sd_TOTRT: a standard deviation is "
     "above 0, not 0"),
    ("time_s,time_h,TOTRT\n3600,1,1e-4\n", "give one time column, time_s, time_h or time_d"),
    ("TOTRT\n1e-4\n", "give one time column"),
    ("time_s,TOTRT\n3600,1e-4,5\n", "obs.csv line 2: 3 cells, but the header names 2 columns"),
    ("time_s,TOTRT,TOTRT\n3600,1e-4,1e-4\n", "the column 'TOTRT' is named twice"),
    ("time_s,sd_TOTRT\n3600,1e-4\n", "no observed column"),
    ("time_s,TOTRT\n,1e-4\n", "obs.csv line 2: time_s is empty"),
]


@pytest.mark.parametrize("text, message", BAD_OBSERVATIONS)
def test_bad_observations_are_refused_with_their_line(tmp_path, text, message):
    path = write_csv(str(tmp_path), text)
    with pytest.raises(quilar.InputError) as refused:
        quilar.fit(quilar.example(), observed=path, free=["IMAX"], grid_error=False)
    assert message in str(refused.value)


@pytest.mark.parametrize("free, bounds, message", [
    (["KD"], None, "'KD' is not a parameter key of quilar"),
    (["DE"], None, "DE is not read under the file's switches"),
    (["SWC"], None, "SWC is not a real parameter"),
    (["IMAX"], {"KM": "0:1"}, "bounds for KM, which is not a free parameter"),
    (["IMAX"], {"IMAX": "4e-7:5e-7"}, "the file's value 3e-07, where the fit starts, is outside"),
    (["IMAX"], {"IMAX": "5e-7:4e-7"}, "is not below HIGH"),
    (["IMAX", "IMAX"], None, "named twice"),
])
def test_bad_keys_and_bounds_are_refused(noisy, free, bounds, message):
    with pytest.raises(quilar.InputError) as refused:
        quilar.fit(quilar.example(), observed=noisy, free=free, bounds=bounds, grid_error=False)
    assert message in str(refused.value)


def test_fewer_observations_than_free_parameters_are_refused(noisy):
    with pytest.raises(quilar.InputError, match="1 observations are fewer than the 2 free"):
        quilar.fit(quilar.example(), observed=noisy.iloc[:1], free=["IMAX", "KM"],
                   grid_error=False)


# ---- Fits -----------------------------------------------------------------------------


@pytest.fixture(scope="module")
def imax_fit(noisy):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", quilar.FitWarning)
        return quilar.fit(quilar.example(), observed=noisy, free=["IMAX"])


def test_one_parameter_is_recovered_within_its_interval(imax_fit):
    row = imax_fit.estimates.loc["IMAX"]
    assert imax_fit.converged, imax_fit.reason
    assert row["ci_low"] <= TRUE_IMAX <= row["ci_high"]
    assert abs(row["estimate"] - TRUE_IMAX) / TRUE_IMAX < 0.02
    assert 0 < row["std_error"] < 0.02 * TRUE_IMAX
    assert "Jacobian at the optimum" in imax_fit.interval


def test_the_estimate_is_a_value_the_file_holds_and_is_written_in(imax_fit):
    estimate = imax_fit.estimates.loc["IMAX", "estimate"]
    assert nearest_values([estimate])[0] == estimate
    assert imax_fit.parameters["IMAX"] == estimate
    assert imax_fit.estimates.loc["IMAX", "text"] in imax_fit.parameters.text
    # The fitted file runs to the curve the statistics were made of.
    table = quilar.run(imax_fit.parameters).table
    assert np.array_equal(table["TOTRT"], imax_fit.curve["TOTRT"])


def test_the_statistics_of_the_fit_and_the_grids_error_beside_them(imax_fit):
    stats = imax_fit.statistics.loc["TOTRT"]
    assert stats["n"] == 12
    assert stats["nse"] > 0.99
    assert 0.97 < stats["ratio_pred_obs"] < 1.03
    assert stats["unit"] == "µmol"
    # The example's 10 layers over-predict TOTRT by about a sixth (quilar-accuracy).
    assert 0.1 < stats["grid_error"] < 0.3


def test_two_collinear_parameters_are_flagged(truth):
    # Without noise both are found again, yet the uptake tells IMAX/KM much better
    # than either: the concentration at the root stays well above KM.
    rows = truth[(truth["TIME"] > 0) & (truth["TIME"] % 7200 == 0)]
    exact = pd.DataFrame({"time_s": rows["TIME"], "TOTRT": rows["TOTRT"]})
    with pytest.warns(quilar.FitWarning, match=r"IMAX and KM are nearly collinear \(r = "
                                                r"[01]\.\d{4}\): the data determine IMAX/KM, "
                                                r"not each"):
        fit = quilar.fit(quilar.example(), observed=exact, free=["IMAX", "KM"],
                         grid_error=False)
    assert fit.correlation.loc["IMAX", "KM"] > 0.95
    assert list(fit.correlation.index) == ["IMAX", "KM"] == list(fit.correlation.columns)
    assert fit.estimates.loc["IMAX", "estimate"] == pytest.approx(TRUE_IMAX, rel=1e-3)
    assert fit.estimates.loc["KM", "estimate"] == pytest.approx(0.015, rel=1e-2)


def test_parameters_that_change_the_runs_alike_are_flagged_though_singular(noisy):
    # With SWF 1 the run's DE is (T / B) x FL x DL: only the product counts.
    with pytest.warns(quilar.FitWarning, match="FL and DL are nearly collinear"):
        fit = quilar.fit(quilar.example(), observed=noisy, free=["FL", "DL"], grid_error=False)
    assert fit.correlation.loc["FL", "DL"] < -0.95


def test_a_bound_reached_is_no_convergence(noisy):
    with pytest.warns(quilar.FitWarning, match="upper bound"):
        fit = quilar.fit(quilar.example(), observed=noisy, free=["IMAX"],
                         bounds={"IMAX": "1e-7:3.5e-7"}, grid_error=False)
    assert not fit.converged
    assert fit.reason.startswith("IMAX reached its upper bound 3.5e-07")
    assert fit.estimates.loc["IMAX", "estimate"] == 3.5e-7


def test_compare_gives_the_statistics_of_the_file_as_it_is(noisy):
    wrong = quilar.example()
    wrong["IMAX"] = 1.5e-7
    fit = quilar.fit(wrong, observed=noisy, grid_error=False)
    assert fit.converged and fit.estimates.empty
    assert fit.statistics.loc["TOTRT", "ratio_pred_obs"] < 0.6
    assert fit.parameters.bytes == wrong.bytes


def test_observations_between_print_times_are_interpolated(truth):
    # Half past each hour: the mean of the two print times around it, in single precision.
    rows = truth[(truth["TIME"] > 0)]
    middle = (rows["TIME"].to_numpy()[:-1] + rows["TIME"].to_numpy()[1:]) / 2
    values = (rows["TOTRT"].to_numpy()[:-1] + rows["TOTRT"].to_numpy()[1:]) / 2
    observed = pd.DataFrame({"time_s": middle, "TOTRT": values})
    p = quilar.example()
    p["IMAX"] = TRUE_IMAX
    fit = quilar.fit(p, observed=observed, grid_error=False)
    assert fit.observations["residual"].abs().max() < 1e-6 * values.max()


def test_plots_draw_every_kind(imax_fit):
    import matplotlib

    matplotlib.use("Agg")
    for kind in ("time", "one_to_one", "residuals"):
        assert imax_fit.plot(kind).has_data()
