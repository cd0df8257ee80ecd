"""What the tests of the Python module share: the command-line programs of the
same build, the recorded runs, the shipped example, and how the program itself
runs a folder."""

import os
import shutil
import subprocess
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.join(SOURCE, "build")
QUILAR = os.environ.get("QUILAR", os.path.join(BUILD, "bin", "quilar"))
QUILAR_TABLE = os.environ.get("QUILAR_TABLE", os.path.join(BUILD, "bin", "quilar-table"))
QUILAR_ACCURACY = os.environ.get("QUILAR_ACCURACY", os.path.join(BUILD, "bin", "quilar-accuracy"))
DATA = os.environ.get("QUILAR_DATA", os.path.join(SOURCE, "tests", "data"))
EXAMPLE = os.path.join(os.environ.get("QUILAR_EXAMPLES", os.path.join(SOURCE, "examples")),
                       "potassium", "Quifile.dat")
# A run of about a second on the machine of the tests (1.8 million passes).
STEPS_WORKLOAD = os.path.join(SOURCE, "bench", "workloads", "w3_steps", "Quifile.dat")

# The recorded runs' own comparison rules (the banner's free credit lines), as
# the programs' end-to-end tests keep them.
sys.path.insert(0, os.path.join(SOURCE, "tests"))
from harness.console import mask_credits  # noqa: E402, F401


def read(path):
    with open(path, "rb") as f:
        return f.read()


def example_text(base=EXAMPLE, **records):
    """The example's text (or another file's) with some records' values replaced
    (from column 10)."""
    lines = read(base).decode().split("\n")
    for key, value in records.items():
        at = next(i for i, line in enumerate(lines) if line.startswith(key + " "))
        lines[at] = key.ljust(9) + value
    return "\n".join(lines)


def recorded_cases():
    """The recorded runs that are runs of the library: no option, at most one
    argument."""
    root = os.path.join(DATA, "conformance")
    cases = []
    for name in sorted(os.listdir(root)):
        folder = os.path.join(root, name)
        args = os.path.join(folder, "args")
        if not os.path.isdir(os.path.join(folder, "expected")):
            continue
        if os.path.exists(args):
            text = read(args)
            if text.startswith(b"-") or text.count(b"\n") > 1:
                continue
        cases.append(folder)
    return cases


def program_run(parameter_file, work):
    """The command-line program on a copy of the parameter file in `work`: its
    console bytes, exit status and the files it left."""
    os.makedirs(work, exist_ok=True)
    shutil.copyfile(parameter_file, os.path.join(work, "Quifile.dat"))
    done = subprocess.run([QUILAR], cwd=work, capture_output=True, stdin=subprocess.DEVNULL)
    files = {name: read(os.path.join(work, name)) for name in os.listdir(work)
             if name != "Quifile.dat"}
    return done.stdout, done.returncode, files


def quilar_table(result_file, *form):
    """quilar-table's CSV of a result file."""
    return subprocess.run([QUILAR_TABLE, result_file, *form], check=True,
                          capture_output=True).stdout


def pytest_configure(config):
    # The recorded runs are written with the traps of the fixed columns: their
    # runs' warnings are what test_warnings.py is about, and noise elsewhere.
    config.addinivalue_line("filterwarnings", "ignore::quilar.RunWarning")
