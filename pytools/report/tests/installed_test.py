"""quilar-report installed beside quilar finds its modules by itself.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness.parameter_files import EXAMPLE
from harness.programs import BUILD, cmake


class InstalledReport(unittest.TestCase):
    def test_reports_a_run_of_the_installed_quilar(self):
        with tempfile.TemporaryDirectory(prefix="quilar-installed-") as work:
            prefix = os.path.join(work, "prefix")
            subprocess.run([cmake(), "--install", BUILD, "--prefix", prefix], check=True,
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

