#!/usr/bin/env python3
"""The README's "Many runs" example runs as printed: its commands, in a fresh
folder beside the repository's examples, end with 0, print what the README
says they print and draw the picture; the Python it shows is the file it runs.

Usage: many_runs_test.py SOURCE_DIR BIN_DIR
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE, BIN = (os.path.abspath(p) for p in sys.argv[1:3])
del sys.argv[1:3]


def section():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    start = text.index("\n## Many runs\n")
    return text[start:text.index("\n## ", start + 1)]


class ManyRuns(unittest.TestCase):
    def test_the_example_runs_as_printed(self):
        text = section()
        shell = re.search(r"```sh\n(.*?)```", text, re.S).group(1)
        python = re.search(r"```python\n(.*?)```", text, re.S).group(1)
        printed = re.search(r"prints `([^`]*)`", text).group(1)
        with open(os.path.join(SOURCE, "examples", "many_runs", "plot_sweep.py")) as f:
            self.assertEqual(python, f.read())
        with tempfile.TemporaryDirectory(prefix="quilar-many-runs-") as work:
            os.symlink(os.path.join(SOURCE, "examples"), os.path.join(work, "examples"))
            # Debian's python3, which has xarray and matplotlib, first.
            tools = os.path.join(work, "tools")
            os.mkdir(tools)
            os.symlink("/usr/bin/python3", os.path.join(tools, "python3"))
            env = dict(os.environ, PATH=os.pathsep.join((tools, BIN, os.environ["PATH"])))
            done = subprocess.run(["bash", "-euo", "pipefail", "-c", shell], cwd=work, env=env,
                                  capture_output=True, text=True, timeout=300)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(done.stdout, printed + "\n", done.stderr)
            picture = os.path.join(work, "out", "many", "uptake.png")
            with open(picture, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
            self.assertGreater(os.path.getsize(picture), 10000)


if __name__ == "__main__":
    unittest.main()
