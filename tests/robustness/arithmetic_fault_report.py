#!/usr/bin/env python3
"""An arithmetic fault ends the run with the program's own report.

In every build, the sanitizer build included, a division by zero in the model
ends the run with the program's report: the console output so far is written,
standard error holds the program's report naming the kind of fault (after the
warning about the value that leads to it) and nothing from a sanitizer runtime, the exit status is 1 and no result file is written.

Usage: arithmetic_fault_report.py QUILAR
"""
import os
import sys

sys.dont_write_bytecode = True  # nothing of the test is left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quilar_runner  # noqa: E402


def main():
    quilar = os.path.abspath(sys.argv[1])
    with quilar_runner.Folder() as folder:
        # A root length of zero: the root surface is zero, and the layer grid
        # divides by it.
        folder.write("Quifile.dat", quilar_runner.parameter_file(LI="0.0"))
        outcome = quilar_runner.run(quilar, folder)
        problems = []
        if outcome.status != 1:
            problems.append("exit status %d, not 1" % outcome.status)
        report = outcome.report.decode("latin-1")
        if not (report.startswith("quilar: ") and "division by zero" in report
                and report.count("\n") == 1 and "Sanitizer" not in outcome.stderr.decode("latin-1")):
            problems.append("standard error is not the program's report alone")
        # Before the run, the program has warned of the root of no length.
        if not any(b"LI 0 is not above 0" in w for w in outcome.warnings):
            problems.append("no warning names LI")
        if b"DE =" not in outcome.stdout:
            problems.append("the console output before the fault is missing")
        if folder.entries() != ["Quifile.dat"]:
            problems.append("files left: %r" % folder.entries())
        if problems:
            print("FAIL: %s: %r" % ("; ".join(problems), outcome))
            return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
