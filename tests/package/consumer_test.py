#!/usr/bin/python3
"""The library installed as a CMake package: another project finds it, links
quilar::quilar and runs the example, the README's own example program.

Usage: consumer_test.py CMAKE BUILD_DIR SOURCE_DIR QUILAR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CMAKE, BUILD, SOURCE, QUILAR = sys.argv[1:5]
EXAMPLE = os.path.join(SOURCE, "examples", "library")


def read(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


class InstalledLibrary(unittest.TestCase):
    def test_readme_shows_the_example_programs_as_they_are(self):
        readme = read(os.path.join(SOURCE, "README.md"))
        for example in (os.path.join(EXAMPLE, "main.cpp"),
                        os.path.join(SOURCE, "python", "examples", "depletion.py"),
                        os.path.join(SOURCE, "r", "quilar", "inst", "examples", "depletion.R")):
            with self.subTest(example=example):
                self.assertIn(read(example), readme)

    def test_a_project_of_its_own_builds_and_runs_against_the_installed_library(self):
        with tempfile.TemporaryDirectory(prefix="quilar-package-") as work:
            prefix = os.path.join(work, "prefix")
            subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL)
            project = os.path.join(work, "project")
            shutil.copytree(EXAMPLE, project)
            build = os.path.join(work, "build")
            for step in ([CMAKE, "-S", project, "-B", build, "-DCMAKE_PREFIX_PATH=" + prefix,
                          "-DCMAKE_BUILD_TYPE=Release"],
                         [CMAKE, "--build", build]):
                done = subprocess.run(step, capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            runs = {}
            for name, program in (("mine", os.path.join(build, "run_quilar")),
                                  ("quilar", QUILAR)):
                folder = os.path.join(work, name)
                os.mkdir(folder)
                shutil.copyfile(os.path.join(SOURCE, "examples", "potassium", "Quifile.dat"),
                                os.path.join(folder, "Quifile.dat"))
                done = subprocess.run([program], cwd=folder, capture_output=True)
                self.assertEqual(done.returncode, 0, done.stderr)
                runs[name] = (done.stdout, read(os.path.join(folder, "potassium.r"), "rb"))
            self.assertEqual(runs["mine"][1], runs["quilar"][1])
            self.assertIn(b"86400.0 s", runs["mine"][0])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
