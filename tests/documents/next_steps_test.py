"""The README's "What next" commands are the ones ./run-example.sh prints at
its end, and they work right after it: in a folder laid out as the repository
is after ./run-example.sh (out/example with the example's run), with build/
standing for this build, each command ends normally (quilar-accuracy with 0
or 4, its verdict) and leaves what it says.
"""
import re
import shutil
import subprocess
from pathlib import Path

import pytest

from harness.parameter_files import EXAMPLE
from harness.programs import BUILD, SOURCE, program


def commands(text):
    """The lines of the block after "What next" that begin with build/bin/."""
    at = text.find("What next")
    if at < 0:
        pytest.fail("no \"What next\"", pytrace=False)
    lines = [line.strip() for line in text[at:].splitlines()]
    found = []
    for line in lines[1:]:
        if line.startswith("build/bin/"):
            found.append(line)
        elif found and line.startswith("```"):
            break
    return found


def test_the_readme_prints_the_commands_that_work_after_the_example(folder):
    readme = commands((Path(SOURCE) / "README.md").read_text())
    printed = commands((Path(SOURCE) / "run-example.sh").read_text())
    assert readme and readme == printed, "README.md's commands are not those run-example.sh prints"
    root = Path(folder.path)
    (root / "build").symlink_to(BUILD)
    example = root / "out" / "example"
    example.mkdir(parents=True)
    shutil.copyfile(EXAMPLE, example / "Quifile.dat")
    done = subprocess.run([program("quilar")], cwd=example, capture_output=True)
    assert done.returncode == 0, "the example's run"
    for command in readme:
        line = re.sub(r"\s+#.*$", "", command)
        done = subprocess.run(line, shell=True, cwd=root, capture_output=True, text=True)
        allowed = (0, 4) if "quilar-accuracy" in line else (0,)
        assert done.returncode in allowed, "%r: %s" % (line, done.stderr.strip())
    for made in ("out/example/potassium.csv", "out/example/report.html", "my-run.dat"):
        assert (root / made).is_file() and (root / made).stat().st_size > 0, made
    assert (root / "my-run.dat").read_bytes() == Path(EXAMPLE).read_bytes()
