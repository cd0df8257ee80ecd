"""The store that quilar-sweep writes, as its users read it: ncdump shows its
dimensions, units and provenance; netCDF4-python, xarray and R's ncdf4 read
the same values, the runs' texts and the outcome's flags, and xarray takes the
swept keys for coordinates of the kept outputs.
"""

import shutil
import subprocess

import netCDF4
import numpy as np
import pytest
import xarray

from harness.parameter_files import EXAMPLE


@pytest.fixture(scope="module")
def store(module_folder):
    """The store of a sweep of three rows, the third without layers."""
    module_folder.write("sweep.csv", "IMAX,INC\n3e-7,10\n6e-7,4\n3e-7,0\n")
    done = module_folder.run("quilar-sweep", EXAMPLE, "sweep.csv", "out", "--keep", "TOTRT",
                             "--keep", "XLC(*)", "--times", "6h,12h,1d", text=True)
    assert done.returncode == 1, done.stderr  # the third row has no layers
    return module_folder.file("out", "sweep.nc")


def test_ncdump_shows_dimensions_units_and_provenance(store):
    shown = subprocess.run(["ncdump", "-h", store], capture_output=True, text=True,
                           check=True).stdout
    for line in ("\trun = UNLIMITED ; // (3 currently)", "\ttime = UNLIMITED ; // (3 currently)",
                 "\tlayer = 10 ;", "\tfloat XLC(run, time, layer) ;",
                 '\t\tXLC:units = "umol/cm3" ;', '\t\ttime:units = "s" ;',
                 '\t\t:times = "21600,43200,86400" ;', '\t\t:complete = "yes" ;'):
        assert line + "\n" in shown


def test_every_reader_reads_the_same_runs(store):
    with netCDF4.Dataset(store) as data:
        totrt = data["TOTRT"][:].filled(np.nan)
        xlc = data["XLC"][:].filled(np.nan)
        assert list(data["outcome"][:]) == [0, 0, 1]
        assert (data["outcome"].flag_meanings ==
                "normal_end error_stop arithmetic_fault run_failure")
        assert list(data["message"][:][:2]) == ["", ""]
    assert np.isnan(xlc[1, :, 4:]).all() and not np.isnan(xlc[1, :, :4]).any()
    with xarray.open_dataset(store) as data:
        np.testing.assert_array_equal(data["TOTRT"].values, totrt)
        assert list(data["TOTRT"].coords["IMAX"].values) == [3e-7, 6e-7, 3e-7]
        assert list(data["time"].values) == [21600.0, 43200.0, 86400.0]
    assert shutil.which("Rscript"), "Rscript is missing: scripts/setup.sh netcdf installs R's ncdf4"
    script = ('library(ncdf4); nc <- nc_open(commandArgs(TRUE)[1]); '
              'v <- ncvar_get(nc, "TOTRT"); x <- ncvar_get(nc, "XLC"); '
              'cat(dim(x), ncatt_get(nc, "XLC", "units")$value, '
              'sprintf("%.9g", v[3, 1]), sprintf("%.9g", x[10, 2, 1]), '
              'nchar(ncvar_get(nc, "message"))[3] > 0, "\\n")')
    shown = subprocess.run(["Rscript", "-e", script, store], capture_output=True,
                           text=True, check=True).stdout
    # R holds the arrays with their dimensions the other way round.
    assert shown.split() == ["10", "3", "3", "umol/cm3", "%.9g" % totrt[0, 2],
                             "%.9g" % xlc[0, 1, 9], "TRUE"]

