#!/usr/bin/python3
"""The store that quilar-sweep writes, as its users read it: ncdump shows its
dimensions, units and provenance; netCDF4-python, xarray and R's ncdf4 read
the same values, the runs' texts and the outcome's flags, and xarray takes the
swept keys for coordinates of the kept outputs.

Usage: sweep_store_test.py QUILAR_SWEEP EXAMPLE_QUIFILE
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import netCDF4
import numpy as np
import xarray

SWEEP, EXAMPLE = [os.path.abspath(p) for p in sys.argv[1:3]]


class SweepStore(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="quilar-sweep-store-")
        table = os.path.join(cls.folder, "sweep.csv")
        with open(table, "w") as f:
            f.write("IMAX,INC\n3e-7,10\n6e-7,4\n3e-7,0\n")
        cls.store = os.path.join(cls.folder, "out", "sweep.nc")
        done = subprocess.run([SWEEP, EXAMPLE, table, os.path.join(cls.folder, "out"), "--keep",
                               "TOTRT", "--keep", "XLC(*)", "--times", "6h,12h,1d"],
                              capture_output=True, text=True)
        assert done.returncode == 1, done.stderr  # the third row has no layers

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_ncdump_shows_dimensions_units_and_provenance(self):
        shown = subprocess.run(["ncdump", "-h", self.store], capture_output=True, text=True,
                               check=True).stdout
        for line in ("\trun = UNLIMITED ; // (3 currently)", "\ttime = UNLIMITED ; // (3 currently)",
                     "\tlayer = 10 ;", "\tfloat XLC(run, time, layer) ;",
                     '\t\tXLC:units = "umol/cm3" ;', '\t\ttime:units = "s" ;',
                     '\t\t:times = "21600,43200,86400" ;', '\t\t:complete = "yes" ;'):
            self.assertIn(line + "\n", shown)

    def test_every_reader_reads_the_same_runs(self):
        with netCDF4.Dataset(self.store) as data:
            totrt = data["TOTRT"][:].filled(np.nan)
            xlc = data["XLC"][:].filled(np.nan)
            self.assertEqual(list(data["outcome"][:]), [0, 0, 1])
            self.assertEqual(data["outcome"].flag_meanings,
                             "normal_end error_stop arithmetic_fault run_failure")
            self.assertEqual(list(data["message"][:][:2]), ["", ""])
        self.assertTrue(np.isnan(xlc[1, :, 4:]).all() and not np.isnan(xlc[1, :, :4]).any())
        with xarray.open_dataset(self.store) as data:
            np.testing.assert_array_equal(data["TOTRT"].values, totrt)
            self.assertEqual(list(data["TOTRT"].coords["IMAX"].values), [3e-7, 6e-7, 3e-7])
            self.assertEqual(list(data["time"].values), [21600.0, 43200.0, 86400.0])
        script = ('library(ncdf4); nc <- nc_open(commandArgs(TRUE)[1]); '
                  'v <- ncvar_get(nc, "TOTRT"); x <- ncvar_get(nc, "XLC"); '
                  'cat(dim(x), ncatt_get(nc, "XLC", "units")$value, '
                  'sprintf("%.9g", v[3, 1]), sprintf("%.9g", x[10, 2, 1]), '
                  'nchar(ncvar_get(nc, "message"))[3] > 0, "\\n")')
        shown = subprocess.run(["Rscript", "-e", script, self.store], capture_output=True,
                               text=True, check=True).stdout
        # R holds the arrays with their dimensions the other way round.
        self.assertEqual(shown.split(), ["10", "3", "3", "umol/cm3",
                                         "%.9g" % totrt[0, 2], "%.9g" % xlc[0, 1, 9], "TRUE"])


if __name__ == "__main__":
    if shutil.which("Rscript") is None:
        sys.exit("sweep_store_test.py: Rscript is missing: scripts/setup.sh netcdf installs R's "
                 "ncdf4")
    unittest.main(argv=sys.argv[:1])
