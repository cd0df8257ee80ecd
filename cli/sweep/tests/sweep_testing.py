"""What the tests of quilar-sweep share: the programs under test, a sweep
run in a temporary folder, quilar run by hand on a row's file, the result
file's columns as quilar-table names and reads them, and a store's runs as
netCDF4-python reads them.
"""

import csv
import io
import os
import subprocess
import tempfile
import unittest

import netCDF4
import numpy as np

from harness import parameter_files
from harness.programs import program

QUILAR, SWEEP, FIELD, TABLE = (program(name) for name in ("quilar", "quilar-sweep",
                                                           "quilar-field", "quilar-table"))
EXAMPLE = parameter_files.EXAMPLE


def write(path, text, mode=None):
    with open(path, "w" if isinstance(text, str) else "wb",
              **({"newline": ""} if isinstance(text, str) else {})) as f:
        f.write(text)
    if mode:
        os.chmod(path, mode)
    return path


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def sweep(*arguments, **options):
    options.setdefault("timeout", 300)
    return subprocess.run([SWEEP] + [str(a) for a in arguments], capture_output=True, text=True,
                          **options)


def summary_rows(outdir):
    with open(os.path.join(outdir, "summary.csv"), newline="") as f:
        return list(csv.DictReader(f))


def row_file(base, settings):
    """The bytes of base with the settings (key, text) made by the program's own
    writer, as the sweep makes a row's file."""
    words = [word for pair in settings for word in pair]
    return subprocess.run([FIELD, "set", base] + words, capture_output=True,
                          check=True).stdout


def by_hand(parameters, folder, *options, errors=False):
    """quilar run in `folder` on the bytes of a parameter file: (exit status,
    standard output, the result file's bytes or None), and standard error
    after them when asked."""
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "Quifile.dat"), parameters)
    done = subprocess.run([QUILAR] + list(options), cwd=folder, capture_output=True,
                          stdin=subprocess.DEVNULL)
    results = [n for n in os.listdir(folder) if n not in ("Quifile.dat",)]
    result = read_bytes(os.path.join(folder, results[0])) if results else None
    return (done.returncode, done.stdout, result) + ((done.stderr,) if errors else ())


def result_columns(result_file):
    """Every column of a result file as quilar-table's wide CSV names it, each
    an array of the single-precision values the file holds."""
    shown = subprocess.run([TABLE, result_file], capture_output=True, check=True, text=True).stdout
    rows = list(csv.reader(io.StringIO(shown)))
    return {name: np.array([np.float32(row[c]) for row in rows[1:]], dtype=np.float32)
            for c, name in enumerate(rows[0])}


def bits(values):
    return np.asarray(values, dtype=np.float32).view(np.uint32)


class Store:
    """The runs of a store file, as netCDF4-python reads them."""

    def __init__(self, path):
        with netCDF4.Dataset(path) as data:
            data.set_auto_mask(False)
            self.attributes = {name: data.getncattr(name) for name in data.ncattrs()}
            self.dimensions = {name: len(d) for name, d in data.dimensions.items()}
            self.variables = {name: v[:] for name, v in data.variables.items()}
            self.attrs = {name: {a: v.getncattr(a) for a in v.ncattrs()}
                          for name, v in data.variables.items()}

    def __getitem__(self, name):
        return self.variables[name]


def same_store(test, one, other):
    """Two stores hold the same runs, bit for bit: every variable and every
    attribute but the provenance of the command that made them."""
    a, b = Store(one), Store(other)
    test.assertEqual(a.dimensions, b.dimensions)
    test.assertEqual(sorted(a.variables), sorted(b.variables))
    for name in a.variables:
        x, y = np.asarray(a[name]), np.asarray(b[name])
        if x.dtype.kind == "f":
            test.assertTrue(np.array_equal(x.view(np.uint8), y.view(np.uint8)), name)
        else:
            test.assertTrue(np.array_equal(x, y), name)
    differing = {k for k in a.attributes if a.attributes[k] != b.attributes.get(k)}
    test.assertTrue(differing <= {"command_line", "created"}, differing)


class SweepTestCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="quilar-sweep-test-")
        self.work = os.path.realpath(self.folder.name)
        self.addCleanup(self.folder.cleanup)

    def path(self, *names):
        return os.path.join(self.work, *names)

    def table(self, text, name="sweep.csv"):
        return write(self.path(name), text)
