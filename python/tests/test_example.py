"""The README's example runs as printed, from the repository's top folder, and
draws its plot; the module installed by cmake --install imports and runs its
example."""

import os
import subprocess
import sys

import pytest

from conftest import SOURCE

EXAMPLE_SCRIPT = os.path.join(SOURCE, "python", "examples", "depletion.py")


def test_the_example_prints_the_uptake_and_draws_the_profile(tmp_path):
    pytest.importorskip("matplotlib")
    env = dict(os.environ, MPLBACKEND="Agg")
    script = open(EXAMPLE_SCRIPT).read().replace('"depletion.png"', repr(str(tmp_path / "d.png")))
    done = subprocess.run(["/usr/bin/python3", "-c", script], cwd=SOURCE, env=env,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert lines[0].split() == ["TIMEH", "TOTRT"] and lines[-1].split()[:2] == ["24", "24.0"]
    assert (tmp_path / "d.png").read_bytes().startswith(b"\x89PNG")


@pytest.mark.skipif("QUILAR_BUILD" not in os.environ, reason="needs the build folder")
def test_the_installed_module_imports_and_runs(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", os.environ["QUILAR_BUILD"], "--prefix", str(prefix)],
                   check=True, stdout=subprocess.DEVNULL)
    # Debian's python, for which the module is built, is the one running the tests.
    site = prefix / "lib" / f"python{sys.version_info[0]}.{sys.version_info[1]}" / "site-packages"
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(site)
    # The example parameter file is installed with it.
    done = subprocess.run(
        ["/usr/bin/python3", "-c", "import quilar, sys; r = quilar.run(quilar.example()); "
         "print(quilar.__file__, r.outcome)"],
        env=env, capture_output=True, text=True, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == [str(site / "quilar" / "__init__.py"), "normal", "end"]
