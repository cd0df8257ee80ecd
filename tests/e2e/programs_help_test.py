"""Every program helps itself: --help says how to use it (standard output, exit
status 0), --version gives its name and the library's version, help2man's man
page of it is in the build tree and installed under share/man/man1 (where the
build has help2man), and quilar-describe example gives the shipped example
file byte for byte, which is installed under share/quilar/examples too.
"""
import os
import re
import subprocess

import pytest

from harness.folders import Folder
from harness.parameter_files import EXAMPLE
from harness.programs import BUILD, SOURCE, cache_value, cmake, program, run

PROGRAMS = ("quilar", "quilar-check", "quilar-accuracy", "quilar-table", "quilar-describe",
            "quilar-field", "quilar-report")
# quilar-sweep, built where the netCDF library is; the analyses' commands,
# where the Python module is.
PROGRAMS += tuple(p for p in ("quilar-sweep", "quilar-sensitivity", "quilar-fit")
                  if os.path.exists(program(p)))


def library_version():
    with open(os.path.join(SOURCE, "include", "quilar", "version.h")) as f:
        return re.search(r'kVersion = "([^"]+)"', f.read()).group(1)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def has_man_pages():
    found = cache_value("QUILAR_HELP2MAN")
    return bool(found) and not found.endswith("NOTFOUND")


@pytest.mark.parametrize("name", PROGRAMS)
def test_every_program_answers_help_and_version(name):
    helped = run([program(name), "--help"], text=True)
    assert helped.returncode == 0, helped.stderr
    assert helped.stdout.startswith("usage: " + name)
    assert len(helped.stdout.splitlines()) > 5
    told = run([program(name), "--version"], text=True)
    assert (told.returncode, told.stdout) == (0, "%s %s\n" % (name, library_version())), told.stderr


@pytest.mark.parametrize("name", PROGRAMS)
def test_every_program_has_a_man_page(name):
    if not has_man_pages():
        pytest.skip("this build has no help2man")
    with open(os.path.join(BUILD, "share", "man", "man1", name + ".1")) as f:
        page = f.read()
    assert re.search(r'(?m)^\.TH %s "1" ' % re.escape(name.upper()), page)
    assert library_version() in page
    assert "\\-\\-version" in page


def test_quilar_describe_gives_the_shipped_example():
    done = run([program("quilar-describe"), "example"])
    assert done.returncode == 0
    assert done.stdout == read_bytes(EXAMPLE)


def test_the_example_is_installed_with_the_man_pages():
    with Folder(prefix="quilar-installed-") as prefix:
        subprocess.run([cmake(), "--install", BUILD, "--prefix", prefix.path], check=True,
                       stdout=subprocess.DEVNULL)
        examples = prefix.file("share", "quilar", "examples")
        assert read_bytes(os.path.join(examples, "potassium", "Quifile.dat")) == read_bytes(EXAMPLE)
        assert os.path.isfile(os.path.join(examples, "README.md"))
        if has_man_pages():
            installed = set(prefix.entries("share", "man", "man1"))
            assert {p + ".1" for p in PROGRAMS} <= installed
