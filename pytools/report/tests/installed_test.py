#!/usr/bin/python3
"""quilar-report installed beside quilar finds its modules by itself.

Usage: installed_test.py CMAKE BUILD_DIR EXAMPLE_QUIFILE
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CMAKE, BUILD, EXAMPLE = sys.argv[1:4]


class InstalledReport(unittest.TestCase):
    def test_reports_a_run_of_the_installed_quilar(self):
        with tempfile.TemporaryDirectory(prefix="quilar-installed-") as work:
            prefix = os.path.join(work, "prefix")
            subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL)
            shutil.copyfile(EXAMPLE, os.path.join(work, "Quifile.dat"))
            subprocess.run([os.path.join(prefix, "bin", "quilar")], cwd=work, check=True,
                           stdout=subprocess.DEVNULL)
            page = os.path.join(work, "report.html")
            done = subprocess.run([os.path.join(prefix, "bin", "quilar-report"),
                                   os.path.join(work, "potassium.r"), "--out", page],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(page, encoding="utf-8") as f:
                self.assertEqual(f.read().count("<svg"), 4)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
