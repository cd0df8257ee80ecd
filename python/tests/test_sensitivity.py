"""quilar.sensitivity: the estimators on functions whose indices are known,
and the study on QUILAR itself."""

import math
import warnings

import numpy as np
import pytest

import quilar
from quilar.field_values import nearest_values
from quilar.sensitivity_analysis import designs, estimators

from conftest import example_text

# ---- The estimators on known functions -------------------------------------------------


def ishigami(x, a=7.0, b=0.1):
    return np.sin(x[:, 0]) + a * np.sin(x[:, 1]) ** 2 + b * x[:, 2] ** 4 * np.sin(x[:, 0])


# Ishigami and Homma (1990), a = 7, b = 0.1.
ISHIGAMI_S1 = [0.3139, 0.4424, 0.0]
ISHIGAMI_ST = [0.5576, 0.4424, 0.2437]


def sobol_of(function, k, samples, seed=1):
    a, b, mixed = designs.saltelli(samples, k, seed)
    return estimators.sobol_indices(function(a), function(b),
                                    np.array([function(ab) for ab in mixed]),
                                    rng=np.random.default_rng(seed))


def test_sobol_indices_of_the_ishigami_function_hold_the_known_values():
    first, total = sobol_of(lambda u: ishigami(-math.pi + 2 * math.pi * u), 3, 8192)
    for i in range(3):
        assert first[i].ci_low <= ISHIGAMI_S1[i] <= first[i].ci_high, (i, first[i])
        assert total[i].ci_low <= ISHIGAMI_ST[i] <= total[i].ci_high, (i, total[i])
        assert abs(first[i].value - ISHIGAMI_S1[i]) < 0.03
        assert abs(total[i].value - ISHIGAMI_ST[i]) < 0.03


def test_sobol_indices_of_a_linear_model_are_the_shares_of_its_squared_slopes():
    slopes = np.array([4.0, 2.0, 1.0, 0.0])
    first, total = sobol_of(lambda u: u @ slopes, 4, 4096)
    shares = slopes ** 2 / np.sum(slopes ** 2)
    for i, share in enumerate(shares):
        assert first[i].ci_low <= share <= first[i].ci_high
        assert total[i].ci_low <= share <= total[i].ci_high
    # A factor the model does not use: exactly 0, interval and all.
    assert (first[3].value, first[3].ci_low, first[3].ci_high) == (0.0, 0.0, 0.0)
    assert (total[3].value, total[3].ci_low, total[3].ci_high) == (0.0, 0.0, 0.0)


def test_a_constant_output_has_no_indices():
    first, total = sobol_of(lambda u: np.ones(len(u)), 2, 64)
    assert all(math.isnan(s.value) for s in first + total)


def test_morris_effects_of_a_linear_model_are_its_slopes_with_no_spread():
    slopes = np.array([3.0, -1.0, 0.0])
    points = designs.morris_trajectories(12, 3, 4, seed=2)
    effects = [[] for _ in slopes]
    for trajectory in points:
        for before, after in zip(trajectory[:-1], trajectory[1:]):
            i = int(np.argmax(np.abs(after - before)))
            effects[i].append((after @ slopes - before @ slopes) / (after[i] - before[i]))
    for i, slope in enumerate(slopes):
        stats = estimators.morris_statistics(effects[i])
        assert stats["mu"].value == pytest.approx(slope)
        assert stats["mu_star"].value == pytest.approx(abs(slope))
        assert stats["sigma"].value == pytest.approx(0.0, abs=1e-12)


def test_morris_trajectories_move_one_parameter_at_a_time_by_delta_on_the_grid():
    points = designs.morris_trajectories(20, 5, 6, seed=3)
    grid, delta = designs.morris_levels(6)
    assert set(np.round(points.ravel(), 12)) <= set(np.round(grid, 12))
    for trajectory in points:
        moves = np.diff(trajectory, axis=0)
        assert np.all(np.count_nonzero(moves, axis=1) == 1)
        assert sorted(np.nonzero(moves)[1]) == list(range(5))  # every parameter once
        assert np.allclose(np.abs(moves[moves != 0]), delta)


def test_elasticity_of_a_power_law_is_its_exponent():
    x0, h = 2.0, 0.02
    power = lambda x: 5 * x ** 1.5  # noqa: E731
    e = estimators.elasticity(x0, power(x0), x0 - h, power(x0 - h), x0 + h, power(x0 + h))
    assert e == pytest.approx(1.5, rel=1e-4)


# ---- The study on QUILAR -------------------------------------------------------------

VARY = {"IMAX": "-50%:+100%", "KM": "-50%:+100%", "FRAOPT": "0:1"}


@pytest.fixture(scope="module")
def studies():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", quilar.RoundedValueWarning)
        return {method: quilar.sensitivity(quilar.example(), VARY, method=method,
                                           samples={"oat": None, "morris": 8, "sobol": 64}[method],
                                           outputs=["TOTRT", "UXR(10)"], grid_error=False)
                for method in ("oat", "morris", "sobol")}


@pytest.mark.parametrize("method", ["oat", "morris", "sobol"])
def test_a_parameter_no_computation_uses_gets_exactly_zero(studies, method):
    fraopt = studies[method][studies[method]["parameter"] == "FRAOPT"]
    assert len(fraopt) > 0
    for column in ("value", "ci_low", "ci_high"):
        values = fraopt[column].dropna()
        assert (values == 0.0).all(), fraopt
    others = studies[method][studies[method]["parameter"] == "IMAX"]
    assert (others["value"].abs() > 0).all()


def test_total_indices_are_at_least_the_first_order_within_their_intervals(studies):
    sobol = studies["sobol"]
    for (parameter, output, time), group in sobol.groupby(["parameter", "output", "time_s"]):
        first = group[group["statistic"] == "S1"].iloc[0]
        total = group[group["statistic"] == "ST"].iloc[0]
        assert total["ci_high"] >= first["ci_low"], (parameter, output, time)


def test_the_samples_hold_values_the_fields_hold_and_are_what_ran(studies):
    samples = studies["sobol"].samples
    assert len(samples) == 64 * (3 + 2)
    for key in VARY:
        assert np.array_equal(nearest_values(samples[key]), samples[key].to_numpy())
    row = samples.iloc[17]
    p = quilar.example().set({key: float(row[key]) for key in VARY})
    table = quilar.run(p).table
    last = float(studies["sobol"]["time_s"].max())
    assert row[f"TOTRT@{last:g}"] == table.loc[table["TIME"] == last, "TOTRT"].iloc[0]


def test_the_study_is_the_same_on_any_number_of_threads(studies):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", quilar.RoundedValueWarning)
        again = quilar.sensitivity(quilar.example(), VARY, method="sobol", samples=64,
                                   outputs=["TOTRT", "UXR(10)"], grid_error=False, jobs=1)
    assert again["value"].equals(studies["sobol"]["value"])
    assert again["ci_low"].equals(studies["sobol"]["ci_low"])


def test_oat_changes_and_elasticity_over_time(studies):
    oat = studies["oat"]
    last = oat[(oat["time_s"] == oat["time_s"].max()) & (oat["output"] == "TOTRT")]
    imax = last[last["parameter"] == "IMAX"].set_index("statistic")["value"]
    # Half and twice the maximum uptake rate: less and more uptake, not in proportion
    # (the soil's supply limits it), and an elasticity near but below 1.
    assert -0.5 < imax["low_change"] < 0 < imax["high_change"] < 1
    assert 0.8 < imax["elasticity"] < 1.0
    assert set(oat["time_s"]) == set(studies["sobol"]["time_s"])


def test_the_grid_error_stands_beside_every_index_and_flags_small_effects():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", quilar.RoundedValueWarning)
        oat = quilar.sensitivity(quilar.example(), VARY, method="oat")
    _, estimate = quilar.accuracy(quilar.example())
    last = oat[oat["time_s"] == oat["time_s"].max()]
    assert last["grid_error"].to_numpy() == pytest.approx(estimate.error, rel=1e-6)
    fraopt = last[last["parameter"] == "FRAOPT"]
    assert (fraopt["note"] == "inconclusive: below the grid's error of 16 %").all()
    imax = last[last["parameter"] == "IMAX"]
    assert (imax["note"] == "").all()


def test_rounded_samples_are_reported():
    with pytest.warns(quilar.RoundedValueWarning, match="nearest value their field holds"):
        quilar.sensitivity(quilar.example(), {"IMAX": "1e-7:5e-7"}, method="morris",
                           samples=4, grid_error=False)


def test_failed_runs_are_counted_and_sobol_is_not_computed_over_them():
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        sobol = quilar.sensitivity(quilar.example(), {"FTD": "-0.1:0.1", "IMAX": "-50%:+100%"},
                                   method="sobol", samples=16, grid_error=False)
    assert sobol.failed > 0
    assert sobol["value"].isna().all()
    assert sobol["note"].str.contains("not computed over missing runs").all()
    assert any("did not end normally" in str(w.message) for w in caught)


SPEC_CASES = [
    ({"KD": "1:2"}, "'KD' is not a parameter key of quilar (keys are compared character by "
                    "character: Kd)"),
    ({"INC": "10:20"}, "INC is not a real parameter"),
    ({"B": "1:2"}, "B is not read under the file's switches"),
    ({"IMAX": "6e-7:3e-7"}, "LOW (6e-07) is not below HIGH (3e-07)"),
    ({"IMAX": "3e-7"}, "a range is LOW:HIGH"),
    ({"IMAX": "1e-7:1e400"}, "'1e400' is not a finite number"),
    ({"IMAX": "3.00001e-7:3.00002e-7"}, "the field holds one value only in this range"),
    ({"IMAX": "x:3e-7"}, "'x' is not a number"),
    ({}, "no parameter to vary"),
]


@pytest.mark.parametrize("vary, message", SPEC_CASES)
def test_a_bad_spec_is_refused_naming_it(vary, message):
    with pytest.raises(quilar.InputError) as refused:
        quilar.sensitivity(quilar.example(), vary, grid_error=False)
    assert message in str(refused.value)


@pytest.mark.parametrize("arguments, message", [
    ({"outputs": ["XLC(11)"]}, "'XLC(11)' is no result column of this run (INC 10, SWC 7)"),
    ({"times": ["25h"]}, "time 25h (90000 s) is outside the run"),
    ({"method": "fast"}, "method 'fast': oat, morris or sobol"),
    ({"method": "morris", "levels": 3}, "an even number of levels"),
])
def test_bad_outputs_times_and_methods_are_refused(arguments, message):
    with pytest.raises(quilar.InputError) as refused:
        quilar.sensitivity(quilar.example(), {"IMAX": "-50%:+100%"}, grid_error=False,
                           **arguments)
    assert message in str(refused.value)


def test_a_key_whose_record_belongs_to_another_is_refused():
    p = quilar.Parameters(text=example_text(SWE="2"))
    # With SWE 2 the run reads B, but from the BD record above any B record.
    with pytest.raises(quilar.InputError, match="BD"):
        quilar.sensitivity(p, {"B": "1:2"}, grid_error=False)


def test_plots_draw_every_method(studies):
    import matplotlib

    matplotlib.use("Agg")
    for method, kinds in (("oat", ["tornado", "time"]), ("morris", ["mu_sigma", "time"]),
                          ("sobol", ["bars", "time"])):
        for kind in kinds:
            ax = studies[method].plot(kind)
            assert ax.has_data()
