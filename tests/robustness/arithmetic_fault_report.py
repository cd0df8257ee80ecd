"""An arithmetic fault ends the run with the program's own report.

In every build, the sanitizer build included, a division by zero in the model
ends the run with the program's report: the console output so far is written,
standard error holds the program's report naming the kind of fault (after the
warning about the value that leads to it) and nothing from a sanitizer
runtime, the exit status is 1 and no result file is written.
"""
from harness.console import reported, warning_lines
from harness.parameter_files import short_run


def test_a_division_by_zero_ends_the_run_with_the_programs_report(folder):
    # A root length of zero: the root surface is zero, and the layer grid
    # divides by it.
    folder.write("Quifile.dat", short_run(LI="0.0"))
    done = folder.run("quilar", timeout=120)
    assert done.returncode == 1, done.stderr
    report = reported(done.stderr).decode("latin-1")
    assert report.startswith("quilar: ") and "division by zero" in report, done.stderr
    assert report.count("\n") == 1, "standard error is not the program's report alone"
    assert "Sanitizer" not in done.stderr.decode("latin-1")
    # Before the run, the program has warned of the root of no length.
    assert any(b"LI 0 is not above 0" in w for w in warning_lines(done.stderr)), done.stderr
    assert b"DE =" in done.stdout, "the console output before the fault is missing"
    assert folder.entries() == ["Quifile.dat"]
