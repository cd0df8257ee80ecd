"""Runs recorded QUILAR cases and compares every byte they must produce.

A case is a folder with the inputs of one run (Quifile.dat, optionally args,
stdin and NOTE; a NOTE of "directory" stands for a folder named Quifile.dat)
and under expected/ the exit status, standard output, whether standard error
is empty (and optionally a text it must contain, stderr_contains), and every
file the run leaves in its working directory. Lines of standard error that
begin with "quilar: warning: " may come on any run: a standard error of such
lines alone counts as empty.

The folder of cases is QUILAR_CASES (ctest runs the recorded runs,
tests/data/conformance, and the program's own, tests/data/cases, each as a
test of its own, and both again without FMA); by hand both. Each case is a
test that reports every way its run differs, with the first line of output
that does.
"""
import os
import shutil
import subprocess

import pytest

from harness.console import first_difference, mask_credits, reported
from harness.folders import Folder
from harness.programs import SOURCE, program

INPUTS = ("Quifile.dat", "args", "stdin", "NOTE")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def optional(path, default=b""):
    return read(path) if os.path.exists(path) else default


def run_case(quilar, case):
    problems = []
    expected = os.path.join(case, "expected")
    note = optional(os.path.join(case, "NOTE")).decode().strip()
    with Folder(prefix="quilar-case-") as work:
        for name in INPUTS:
            source = os.path.join(case, name)
            if os.path.isfile(source):
                shutil.copyfile(source, work.file(name))
        if note == "directory":
            os.mkdir(work.file("Quifile.dat"))
        args = optional(os.path.join(case, "args")).split(b"\n")
        if args and args[-1] == b"":
            args.pop()
        before = set(work.entries())
        try:
            proc = work.run(quilar, *args, input=optional(os.path.join(case, "stdin")),
                            timeout=120)
        except subprocess.TimeoutExpired:
            return ["timed out"]
        want_exit = int(read(os.path.join(expected, "exit")))
        if proc.returncode != want_exit:
            problems.append("exit %d, expected %d" % (proc.returncode, want_exit))
        want_stdout = read(os.path.join(expected, "stdout"))
        if mask_credits(proc.stdout) != want_stdout:
            problems.append(first_difference(mask_credits(proc.stdout), want_stdout, "stdout"))
        want_stderr = read(os.path.join(expected, "stderr_nonempty")).strip() == b"yes"
        # Warning lines may come on any run; a standard error of them alone is empty.
        if bool(reported(proc.stderr)) != want_stderr:
            problems.append("stderr %r, expected %s" % (proc.stderr[:200],
                                                        "a report" if want_stderr else "nothing"))
        contains = os.path.join(expected, "stderr_contains")
        if os.path.exists(contains) and read(contains).strip() not in proc.stderr:
            problems.append("stderr %r lacks %r" % (proc.stderr[:300], read(contains).strip()))
        files_dir = os.path.join(expected, "files")
        want_files = set(os.listdir(files_dir)) if os.path.isdir(files_dir) else set()
        for name in sorted(set(work.entries()) - before):
            if name not in want_files:
                problems.append("unexpected file %r" % name)
        for name in sorted(want_files):
            if not os.path.isfile(work.file(name)):
                problems.append("missing file %r" % name)
            elif work.read(name) != read(os.path.join(files_dir, name)):
                problems.append("file %r differs" % name)
    return problems


def cases():
    roots = os.environ.get("QUILAR_CASES")
    roots = [roots] if roots else [os.path.join(SOURCE, "tests", "data", d)
                                   for d in ("conformance", "cases")]
    return [os.path.join(root, d) for root in roots for d in sorted(os.listdir(root))
            if os.path.isdir(os.path.join(root, d, "expected"))]


@pytest.mark.parametrize("case", cases(), ids=os.path.basename)
def test_the_run_gives_the_recorded_bytes(case):
    problems = run_case(program("quilar"), case)
    assert not problems, "; ".join(problems)
