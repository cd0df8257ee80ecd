"""Builds the extension quilar._quilar for pip: the repository's own CMake
build, with the project's flags (-ffp-contract=off, no fast math) and its one
list of sources, configured for the Python that runs pip; the package's Python
files are this folder's quilar/, its data (the example parameter file) what
that build puts beside the extension.

Nothing is written into the repository: setuptools and CMake build in a
temporary folder of their own, removed afterwards (QUILAR_BUILD_DIR names a
folder to keep instead, for builds that go on from the last).
"""

import atexit
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.dirname(HERE)


def repository_version():
    """The library's version, where CMake reads it (include/quilar/version.h)."""
    header = os.path.join(REPOSITORY, "include", "quilar", "version.h")
    try:
        with open(header) as f:
            return re.search(r'kVersion = "([0-9]+\.[0-9]+\.[0-9]+)"', f.read()).group(1)
    except (OSError, AttributeError):
        sys.exit(f"quilar: {header} not found: the module is built from within the QUILAR "
                 "repository (pip install ./python from its top folder)")


def build_folder():
    kept = os.environ.get("QUILAR_BUILD_DIR")
    if kept:
        return os.path.abspath(kept)
    folder = tempfile.mkdtemp(prefix="quilar-pip-build-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    return folder


BUILD = build_folder()


class CMakeBuild(build_ext):
    """build_ext by the repository's CMake build of the target quilar_python."""

    def build_extension(self, ext):
        cmake_build = os.path.join(BUILD, "cmake")
        configure = [
            "cmake", "-S", REPOSITORY, "-B", cmake_build, "-DCMAKE_BUILD_TYPE=Release",
            "-DQUILAR_TESTS=OFF", "-DQUILAR_PYTHON=ON", "-DQUILAR_R=OFF",
            f"-DPython3_EXECUTABLE={sys.executable}",
        ]
        jobs = self.parallel or os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or os.cpu_count()
        build = ["cmake", "--build", cmake_build, "--target", "quilar_python",
                 "--parallel", str(jobs)]
        for command in (configure, build):
            print(" ".join(command), flush=True)
            subprocess.run(command, check=True)

        package = os.path.join(cmake_build, "python", "quilar")
        built = glob.glob(os.path.join(package, "_quilar*"))
        if len(built) != 1:
            sys.exit(f"quilar: the CMake build made no single extension in {package}: {built}")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)
        # The package's data, as the build put it together.
        examples = os.path.join(os.path.dirname(target), "examples")
        shutil.rmtree(examples, ignore_errors=True)
        shutil.copytree(os.path.join(package, "examples"), examples)


setup(
    version=repository_version(),
    ext_modules=[Extension("quilar._quilar", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={
        "build": {"build_base": os.path.join(BUILD, "setuptools")},
        "egg_info": {"egg_base": BUILD},
    },
)
