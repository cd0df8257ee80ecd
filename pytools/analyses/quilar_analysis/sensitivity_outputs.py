"""What quilar-sensitivity writes into its folder: indices.csv, samples.csv
(every run as it was run), samples.nc where xarray can write netCDF, and
report.html."""

import math

from quilar_analysis.command import csv_text
from quilar_analysis.sensitivity_report import sensitivity_page

INDEX_COLUMNS = ["method", "parameter", "output", "time_s", "statistic", "value", "ci_low",
                 "ci_high", "grid_error", "effect", "note"]


def samples_dataset(indices):
    """The runs as an xarray Dataset: the varied values per run, how each
    ended, and every kept output per run and time."""
    import numpy as np
    import xarray

    samples = indices.samples
    keys = [r.key for r in indices.ranges]
    outputs = list(dict.fromkeys(indices["output"]))
    times = sorted(set(indices["time_s"]))
    data = {key: ("run", samples[key].to_numpy()) for key in keys}
    data["group"] = ("run", samples["group"].to_numpy().astype(str))
    data["outcome"] = ("run", samples["outcome"].to_numpy().astype(str))
    for output in outputs:
        values = np.column_stack([samples["%s@%g" % (output, t)].to_numpy() for t in times])
        data[output.replace("(", "_").replace(")", "")] = (("run", "time"), values,
                                                           {"long_name": output})
    return xarray.Dataset(data, coords={"run": samples["run"].to_numpy(),
                                        "time": ("time", np.array(times), {"units": "s"})},
                          attrs={"method": indices.method, "complete": 1})


def write_sensitivity(folder, indices, context):
    """Writes the files; returns the notes to show on standard error (what
    could not be written)."""
    notes = []
    folder.write("indices.csv", csv_text(indices[INDEX_COLUMNS]))
    folder.write("samples.csv", csv_text(indices.samples))
    try:
        dataset = samples_dataset(indices)
        data = dataset.to_netcdf()
        folder.write("samples.nc", data)
    except ImportError as missing:
        notes.append("samples.nc is not written: %s (Debian's python3-xarray with "
                     "python3-netcdf4 or python3-scipy write it; samples.csv holds the same runs)"
                     % missing)
    except ValueError as error:
        notes.append("samples.nc is not written: %s" % error)
    folder.write("report.html", sensitivity_page(indices, context))
    return notes


def summary_lines(indices):
    """The study in a few lines for standard output: per output, the last
    time's main statistic of each parameter, largest first."""
    main = {"oat": "high_change", "morris": "mu_star", "sobol": "ST"}[indices.method]
    last = indices["time_s"].max()
    lines = []
    for output in dict.fromkeys(indices["output"]):
        rows = indices[(indices["output"] == output) & (indices["time_s"] == last)
                       & (indices["statistic"] == main)]
        rows = rows.reindex(rows["value"].abs().sort_values(ascending=False).index)
        error = rows["grid_error"].iloc[0] if len(rows) else math.nan
        shown = "" if not math.isfinite(error) else ", grid's error %+.2g %%" % (100 * error)
        lines.append("%s at %g s (%s%s):" % (output, last, main, shown))
        for _, row in rows.iterrows():
            interval = ("" if not math.isfinite(row["ci_low"]) else
                        "  [%.4g, %.4g]" % (row["ci_low"], row["ci_high"]))
            flag = "  %s" % row["note"] if row["note"] else ""
            lines.append("  %-8s %.4g%s%s" % (row["parameter"], row["value"], interval, flag))
    return lines
