#!/usr/bin/python3
"""Every program helps itself: --help says how to use it (standard output, exit
status 0), --version gives its name and the library's version, help2man's man
page of it is in the build tree and installed under share/man/man1 (where the
build has help2man), and quilar-describe example gives the shipped example
file byte for byte, which is installed under share/quilar/examples too.

Usage: programs_help_test.py CMAKE BUILD_DIR SOURCE_DIR
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

CMAKE, BUILD, SOURCE = sys.argv[1:4]
PROGRAMS = ("quilar", "quilar-check", "quilar-accuracy", "quilar-table", "quilar-describe",
            "quilar-field", "quilar-report")
# quilar-sweep, built where the netCDF library is; the analyses' commands,
# where the Python module is.
PROGRAMS += tuple(p for p in ("quilar-sweep", "quilar-sensitivity", "quilar-fit")
                  if os.path.exists(os.path.join(BUILD, "bin", p)))
EXAMPLE = os.path.join(SOURCE, "examples", "potassium", "Quifile.dat")


def library_version():
    with open(os.path.join(SOURCE, "include", "quilar", "version.h")) as f:
        return re.search(r'kVersion = "([^"]+)"', f.read()).group(1)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def has_man_pages():
    with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
        return re.search(r"^QUILAR_HELP2MAN:FILEPATH=(?!.*NOTFOUND).+$", f.read(), re.M)


class EveryProgram(unittest.TestCase):
    def test_answers_help_and_version(self):
        version = library_version()
        for program in PROGRAMS:
            path = os.path.join(BUILD, "bin", program)
            helped = subprocess.run([path, "--help"], capture_output=True, text=True)
            self.assertEqual(helped.returncode, 0, (program, helped.stderr))
            self.assertTrue(helped.stdout.startswith("usage: " + program), program)
            self.assertGreater(len(helped.stdout.splitlines()), 5, program)
            told = subprocess.run([path, "--version"], capture_output=True, text=True)
            self.assertEqual((told.returncode, told.stdout), (0, "%s %s\n" % (program, version)),
                             (program, told.stderr))

    def test_has_a_man_page(self):
        if not has_man_pages():
            self.skipTest("this build has no help2man")
        for program in PROGRAMS:
            with open(os.path.join(BUILD, "share", "man", "man1", program + ".1")) as f:
                page = f.read()
            self.assertRegex(page, r'(?m)^\.TH %s "1" ' % re.escape(program.upper()))
            self.assertIn(library_version(), page)
            self.assertIn("\\-\\-version", page)


class TheExample(unittest.TestCase):
    def test_quilar_describe_gives_the_shipped_example(self):
        done = subprocess.run([os.path.join(BUILD, "bin", "quilar-describe"), "example"],
                              capture_output=True)
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stdout, read_bytes(EXAMPLE))

    def test_is_installed_with_the_man_pages(self):
        with tempfile.TemporaryDirectory(prefix="quilar-installed-") as prefix:
            subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL)
            examples = os.path.join(prefix, "share", "quilar", "examples")
            self.assertEqual(read_bytes(os.path.join(examples, "potassium", "Quifile.dat")),
                             read_bytes(EXAMPLE))
            self.assertTrue(os.path.isfile(os.path.join(examples, "README.md")))
            if has_man_pages():
                installed = set(os.listdir(os.path.join(prefix, "share", "man", "man1")))
                self.assertLessEqual({p + ".1" for p in PROGRAMS}, installed)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
