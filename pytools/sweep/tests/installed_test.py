#!/usr/bin/python3
"""quilar-sweep installed beside quilar: it finds its helper, its modules and
the quilar it runs by itself.

Usage: installed_test.py CMAKE BUILD_DIR EXAMPLE_QUIFILE
"""

import csv
import os
import subprocess
import sys
import tempfile
import unittest

CMAKE, BUILD, EXAMPLE = sys.argv[1:4]


class InstalledSweep(unittest.TestCase):
    def test_runs_the_quilar_beside_it(self):
        with tempfile.TemporaryDirectory(prefix="quilar-installed-") as work:
            prefix = os.path.join(work, "prefix")
            subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL)
            table = os.path.join(work, "sweep.csv")
            with open(table, "w") as f:
                f.write("IMAX\n3e-7\n6e-7\n")
            out = os.path.join(work, "out")
            done = subprocess.run([os.path.join(prefix, "bin", "quilar-sweep"), EXAMPLE, table,
                                   out], capture_output=True, text=True,
                                  env=dict(os.environ, PATH="/usr/bin:/bin"))
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(os.path.join(out, "summary.csv"), newline="") as f:
                self.assertEqual([r["exit_status"] for r in csv.DictReader(f)], ["0", "0"])
            with open(os.path.join(out, "run-one.sh")) as f:
                self.assertIn(os.path.join(prefix, "bin", "quilar") + " ", f.read())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
