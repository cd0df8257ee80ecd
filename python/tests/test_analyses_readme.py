"""The README's example of quilar.sensitivity and quilar.fit runs as printed."""

import os
import re
import warnings

import matplotlib

from conftest import SOURCE

matplotlib.use("Agg")


def test_the_readme_example_runs_as_printed(monkeypatch, tmp_path):
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    section = readme.split("### Sensitivity and fits from Python")[1]
    code = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    # From a top folder of its own, whose examples are the repository's.
    os.symlink(os.path.join(SOURCE, "examples"), tmp_path / "examples")
    monkeypatch.chdir(tmp_path)
    scope = {}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        exec("import quilar\n" + code, scope)
    assert (tmp_path / "fitted.dat").is_file()
    assert scope["fit"].converged
    assert set(scope["indices"]["statistic"]) == {"S1", "ST"}
