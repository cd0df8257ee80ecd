"""The README's "Many runs" example runs as printed: its commands, in a fresh
folder beside the repository's examples, end with 0, print what the README
says they print and draw the picture; the Python it shows is the file it runs.
"""
import os
import re
import subprocess

from harness.programs import BUILD, SOURCE


def section():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    start = text.index("\n## Many runs\n")
    return text[start:text.index("\n## ", start + 1)]


def test_the_example_runs_as_printed(folder):
    text = section()
    shell = re.search(r"```sh\n(.*?)```", text, re.S).group(1)
    python = re.search(r"```python\n(.*?)```", text, re.S).group(1)
    printed = re.search(r"prints `([^`]*)`", text).group(1)
    with open(os.path.join(SOURCE, "examples", "many_runs", "plot_sweep.py")) as f:
        assert python == f.read()
    os.symlink(os.path.join(SOURCE, "examples"), folder.file("examples"))
    # Debian's python3, which has xarray and matplotlib, first.
    os.mkdir(folder.file("tools"))
    os.symlink("/usr/bin/python3", folder.file("tools", "python3"))
    path = os.pathsep.join((folder.file("tools"), os.path.join(BUILD, "bin"), os.environ["PATH"]))
    done = subprocess.run(["bash", "-euo", "pipefail", "-c", shell], cwd=folder.path,
                          env=dict(os.environ, PATH=path), capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, done.stderr
    assert done.stdout == printed + "\n", done.stderr
    picture = folder.file("out", "many", "uptake.png")
    with open(picture, "rb") as f:
        assert f.read(8) == b"\x89PNG\r\n\x1a\n"
    assert os.path.getsize(picture) > 10000
