#!/usr/bin/python3
"""A netCDF-4 file laid out as a sweep's results store, written through
Debian's libnetcdf (store_sample), as its users read it: ncdump -h shows its
dimensions, units, long names and global attributes; netCDF4-python, xarray
and R's ncdf4 read every value exactly as written, whatever the layout of the
variable. A writer killed part way (kill -9) leaves a file that every reader
opens without complaint: only the global attribute set last tells that it is
not complete.

Usage: store_test.py STORE_SAMPLE
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

import netCDF4
import numpy as np
import xarray

SAMPLE = os.path.abspath(sys.argv[1])
RUNS, TIMES = 300, 25
LAYOUTS = ("contiguous", "chunked", "unlimited", "deflate")

HEADER = """dimensions:
\trun = %s ;
\ttime = 25 ;
variables:
\tdouble time(time) ;
\t\ttime:units = "d" ;
\t\ttime:long_name = "time since the start of the run" ;
\tfloat TOTRT(run, time) ;
\t\tTOTRT:units = "umol/cm" ;
\t\tTOTRT:long_name = "total uptake by the root" ;
\tint exit_status(run) ;
\t\texit_status:long_name = "exit status of the run" ;

// global attributes:
\t\t:title = "sample sweep store" ;
\t\t:source = "store_sample" ;
"""


def expected(runs):
    """What store_sample writes: run r at time t holds r + t / 1000."""
    r, t = np.meshgrid(np.arange(runs), np.arange(TIMES), indexing="ij")
    return (r + t / 1000.0).astype(np.float32)


class Store(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="quilar-netcdf-test-")
        self.addCleanup(self.folder.cleanup)

    def write(self, layout, *stop):
        path = os.path.join(self.folder.name, "%s.nc" % layout)
        subprocess.run([SAMPLE, path, str(RUNS), str(TIMES), layout] + list(stop), check=True,
                       capture_output=True)
        return path


class Readers(Store):
    def test_ncdump_shows_the_dimensions_units_and_attributes(self):
        path = self.write("chunked")
        shown = subprocess.run(["ncdump", "-h", path], capture_output=True, text=True,
                               check=True).stdout
        self.assertEqual(shown, "netcdf chunked {\n" + HEADER % RUNS +
                         '\t\t:complete = "yes" ;\n}\n')
        unlimited = subprocess.run(["ncdump", "-h", self.write("unlimited")],
                                   capture_output=True, text=True, check=True).stdout
        self.assertIn("\trun = UNLIMITED ; // (%d currently)\n" % RUNS, unlimited)

    def test_netcdf4_python_reads_every_layout_exactly(self):
        for layout in LAYOUTS:
            with self.subTest(layout=layout), netCDF4.Dataset(self.write(layout)) as store:
                self.assertEqual(store.data_model, "NETCDF4")
                self.assertEqual({name: len(d) for name, d in store.dimensions.items()},
                                 {"run": RUNS, "time": TIMES})
                totrt = store["TOTRT"]
                self.assertEqual((totrt.units, totrt.long_name),
                                 ("umol/cm", "total uptake by the root"))
                self.assertEqual(totrt.dtype, np.float32)
                np.testing.assert_array_equal(totrt[:], expected(RUNS))
                np.testing.assert_array_equal(store["exit_status"][:], np.zeros(RUNS))
                self.assertEqual(store.getncattr("complete"), "yes")

    def test_xarray_reads_the_variables_with_their_attributes(self):
        with xarray.open_dataset(self.write("chunked")) as store:
            self.assertEqual(dict(store.sizes), {"run": RUNS, "time": TIMES})
            self.assertEqual(store["TOTRT"].dims, ("run", "time"))
            self.assertEqual(store["TOTRT"].attrs,
                             {"units": "umol/cm", "long_name": "total uptake by the root"})
            np.testing.assert_array_equal(store["TOTRT"].values, expected(RUNS))
            # A time in days stays a number of days; it is not made a timedelta.
            np.testing.assert_array_equal(store["time"].values, np.arange(TIMES, dtype=float))
            self.assertEqual(store.attrs["complete"], "yes")

    def test_r_ncdf4_reads_the_variable_and_its_units(self):
        script = ('library(ncdf4); nc <- nc_open(commandArgs(TRUE)[1]); '
                  'v <- ncvar_get(nc, "TOTRT"); '
                  'cat(dim(v), ncatt_get(nc, "TOTRT", "units")$value, '
                  'ncatt_get(nc, 0, "complete")$value, sprintf("%.9g", v[3, 8]), "\\n")')
        shown = subprocess.run(["Rscript", "-e", script, self.write("deflate")],
                               capture_output=True, text=True, check=True).stdout
        # R holds the array with its dimensions the other way round: time, run.
        self.assertEqual(shown.split(), ["25", "300", "umol/cm", "yes",
                                         "%.9g" % expected(RUNS)[7, 2]])


class KilledWriter(Store):
    def kill_after(self, layout, runs):
        """The file of a writer killed with SIGKILL once it has written runs
        runs and synchronised the file."""
        path = os.path.join(self.folder.name, "%s.nc" % layout)
        writer = subprocess.Popen([SAMPLE, path, str(RUNS), str(TIMES), layout,
                                   "--stop-after", str(runs)], stdout=subprocess.PIPE, text=True)
        self.assertEqual(writer.stdout.readline(), "stopped\n")
        writer.send_signal(signal.SIGKILL)
        writer.wait()
        writer.stdout.close()
        return path

    def test_every_reader_opens_it_and_only_the_mark_set_last_is_missing(self):
        for layout in ("chunked", "unlimited"):
            with self.subTest(layout=layout):
                path = self.kill_after(layout, 100)
                with netCDF4.Dataset(path) as store:
                    self.assertNotIn("complete", store.ncattrs())
                    totrt = store["TOTRT"][:]
                    np.testing.assert_array_equal(totrt[:100], expected(100))
                    if layout == "unlimited":
                        # The runs written so far, and no more.
                        self.assertEqual(len(store.dimensions["run"]), 100)
                    else:
                        # Runs not written read as missing (the fill value).
                        self.assertTrue(np.ma.getmaskarray(totrt[100:]).all())
                with xarray.open_dataset(path) as store:
                    self.assertNotIn("complete", store.attrs)
                shown = subprocess.run(["ncdump", "-h", path], capture_output=True, text=True)
                self.assertEqual(shown.returncode, 0, shown.stderr)
                self.assertNotIn("complete", shown.stdout)

    def test_every_run_written_still_lacks_the_mark(self):
        with netCDF4.Dataset(self.kill_after("chunked", RUNS)) as store:
            np.testing.assert_array_equal(store["TOTRT"][:], expected(RUNS))
            self.assertNotIn("complete", store.ncattrs())


if __name__ == "__main__":
    if shutil.which("Rscript") is None:
        sys.exit("store_test.py: Rscript is missing: scripts/setup.sh netcdf installs R's ncdf4")
    unittest.main(argv=sys.argv[:1])
