"""A netCDF-4 file laid out as a sweep's results store, written through
Debian's libnetcdf (store_sample), as its users read it: ncdump -h shows its
dimensions, units, long names and global attributes; netCDF4-python, xarray
and R's ncdf4 read every value exactly as written, whatever the layout of the
variable. A writer killed part way (kill -9) leaves a file that every reader
opens without complaint: only the global attribute set last tells that it is
not complete.

ctest names the sample writer by QUILAR_STORE_SAMPLE.
"""

import shutil
import signal
import subprocess

import netCDF4
import numpy as np
import pytest
import xarray

from harness.programs import built

SAMPLE = built("QUILAR_STORE_SAMPLE")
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


def write(folder, layout, *stop):
    path = folder.file("%s.nc" % layout)
    subprocess.run([SAMPLE, path, str(RUNS), str(TIMES), layout] + list(stop), check=True,
                   capture_output=True)
    return path


def test_ncdump_shows_the_dimensions_units_and_attributes(folder):
    path = write(folder, "chunked")
    shown = subprocess.run(["ncdump", "-h", path], capture_output=True, text=True,
                           check=True).stdout
    assert shown == "netcdf chunked {\n" + HEADER % RUNS + '\t\t:complete = "yes" ;\n}\n'
    unlimited = subprocess.run(["ncdump", "-h", write(folder, "unlimited")],
                               capture_output=True, text=True, check=True).stdout
    assert "\trun = UNLIMITED ; // (%d currently)\n" % RUNS in unlimited


@pytest.mark.parametrize("layout", LAYOUTS)
def test_netcdf4_python_reads_every_layout_exactly(folder, layout):
    with netCDF4.Dataset(write(folder, layout)) as store:
        assert store.data_model == "NETCDF4"
        assert {name: len(d) for name, d in store.dimensions.items()} == {"run": RUNS,
                                                                          "time": TIMES}
        totrt = store["TOTRT"]
        assert (totrt.units, totrt.long_name) == ("umol/cm", "total uptake by the root")
        assert totrt.dtype == np.float32
        np.testing.assert_array_equal(totrt[:], expected(RUNS))
        np.testing.assert_array_equal(store["exit_status"][:], np.zeros(RUNS))
        assert store.getncattr("complete") == "yes"


def test_xarray_reads_the_variables_with_their_attributes(folder):
    with xarray.open_dataset(write(folder, "chunked")) as store:
        assert dict(store.sizes) == {"run": RUNS, "time": TIMES}
        assert store["TOTRT"].dims == ("run", "time")
        assert store["TOTRT"].attrs == {"units": "umol/cm",
                                        "long_name": "total uptake by the root"}
        np.testing.assert_array_equal(store["TOTRT"].values, expected(RUNS))
        # A time in days stays a number of days; it is not made a timedelta.
        np.testing.assert_array_equal(store["time"].values, np.arange(TIMES, dtype=float))
        assert store.attrs["complete"] == "yes"


def test_r_ncdf4_reads_the_variable_and_its_units(folder):
    assert shutil.which("Rscript"), "Rscript is missing: scripts/setup.sh netcdf installs R's ncdf4"
    script = ('library(ncdf4); nc <- nc_open(commandArgs(TRUE)[1]); '
              'v <- ncvar_get(nc, "TOTRT"); '
              'cat(dim(v), ncatt_get(nc, "TOTRT", "units")$value, '
              'ncatt_get(nc, 0, "complete")$value, sprintf("%.9g", v[3, 8]), "\\n")')
    shown = subprocess.run(["Rscript", "-e", script, write(folder, "deflate")],
                           capture_output=True, text=True, check=True).stdout
    # R holds the array with its dimensions the other way round: time, run.
    assert shown.split() == ["25", "300", "umol/cm", "yes", "%.9g" % expected(RUNS)[7, 2]]


def kill_after(folder, layout, runs):
    """The file of a writer killed with SIGKILL once it has written runs
    runs and synchronised the file."""
    path = folder.file("%s.nc" % layout)
    writer = subprocess.Popen([SAMPLE, path, str(RUNS), str(TIMES), layout,
                               "--stop-after", str(runs)], stdout=subprocess.PIPE, text=True)
    assert writer.stdout.readline() == "stopped\n"
    writer.send_signal(signal.SIGKILL)
    writer.wait()
    writer.stdout.close()
    return path


@pytest.mark.parametrize("layout", ["chunked", "unlimited"])
def test_every_reader_opens_a_killed_writers_file_and_only_the_mark_set_last_is_missing(
        folder, layout):
    path = kill_after(folder, layout, 100)
    with netCDF4.Dataset(path) as store:
        assert "complete" not in store.ncattrs()
        totrt = store["TOTRT"][:]
        np.testing.assert_array_equal(totrt[:100], expected(100))
        if layout == "unlimited":
            # The runs written so far, and no more.
            assert len(store.dimensions["run"]) == 100
        else:
            # Runs not written read as missing (the fill value).
            assert np.ma.getmaskarray(totrt[100:]).all()
    with xarray.open_dataset(path) as store:
        assert "complete" not in store.attrs
    shown = subprocess.run(["ncdump", "-h", path], capture_output=True, text=True)
    assert shown.returncode == 0, shown.stderr
    assert "complete" not in shown.stdout


def test_every_run_written_by_a_killed_writer_still_lacks_the_mark(folder):
    with netCDF4.Dataset(kill_after(folder, "chunked", RUNS)) as store:
        np.testing.assert_array_equal(store["TOTRT"][:], expected(RUNS))
        assert "complete" not in store.ncattrs()
