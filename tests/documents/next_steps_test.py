#!/usr/bin/env python3
"""The README's "What next" commands are the ones ./run-example.sh prints at
its end, and they work right after it: in a folder laid out as the repository
is after ./run-example.sh (out/example with the example's run), with build/
standing for this build, each command ends normally (quilar-accuracy with 0
or 4, its verdict) and leaves what it says.

Usage: next_steps_test.py SOURCE_DIR BUILD_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE, BUILD = (Path(p).resolve() for p in sys.argv[1:3])


def fail(message):
    print(f"next_steps_test: {message}", file=sys.stderr)
    sys.exit(1)


def commands(text):
    """The lines of the block after "What next" that begin with build/bin/."""
    at = text.find("What next")
    if at < 0:
        fail("no \"What next\"")
    lines = [line.strip() for line in text[at:].splitlines()]
    found = []
    for line in lines[1:]:
        if line.startswith("build/bin/"):
            found.append(line)
        elif found and line.startswith("```"):
            break
    return found


readme = commands((SOURCE / "README.md").read_text())
printed = commands((SOURCE / "run-example.sh").read_text())
if not readme or readme != printed:
    fail(f"README.md's commands {readme} are not those run-example.sh prints {printed}")

with tempfile.TemporaryDirectory(prefix="quilar-next-") as work:
    root = Path(work)
    (root / "build").symlink_to(BUILD)
    example = root / "out" / "example"
    example.mkdir(parents=True)
    shutil.copyfile(SOURCE / "examples" / "potassium" / "Quifile.dat", example / "Quifile.dat")
    done = subprocess.run([str(BUILD / "bin" / "quilar")], cwd=example, capture_output=True)
    if done.returncode != 0:
        fail("the example's run ended with %d" % done.returncode)
    for command in readme:
        line = re.sub(r"\s+#.*$", "", command)
        done = subprocess.run(line, shell=True, cwd=root, capture_output=True, text=True)
        allowed = (0, 4) if "quilar-accuracy" in line else (0,)
        if done.returncode not in allowed:
            fail(f"{line!r} ended with {done.returncode}: {done.stderr.strip()}")
    for made in ("out/example/potassium.csv", "out/example/report.html", "my-run.dat"):
        if not (root / made).is_file() or (root / made).stat().st_size == 0:
            fail(f"{made} was not written")
    if (root / "my-run.dat").read_bytes() != (SOURCE / "examples" / "potassium" /
                                             "Quifile.dat").read_bytes():
        fail("my-run.dat is not the example")
print("next_steps_test: %d commands work" % len(readme))
