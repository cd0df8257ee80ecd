#!/usr/bin/env python3
"""Runs recorded QUILAR cases and compares every byte they must produce.

A case is a folder with the inputs of one run (Quifile.dat, optionally args,
stdin and NOTE; a NOTE of "directory" stands for a folder named Quifile.dat)
and under expected/ the exit status, standard output, whether standard error
is empty (and optionally a text it must contain, stderr_contains), and every
file the run leaves in its working directory. Lines of standard error that
begin with "quilar: warning: " may come on any run: a standard error of such
lines alone counts as empty.

Usage: run_cases.py QUILAR CASES_DIR [CASE ...]
"""
import os
import shutil
import subprocess
import sys
import tempfile

INPUTS = ("Quifile.dat", "args", "stdin", "NOTE")
DASHES = b"-" * 39
WARNING = b"quilar: warning: "


def mask_credits(stdout):
    """Replaces the banner's nine credit lines, whose wording is free."""
    lines = stdout.split(b"\n")
    if len(lines) > 21 and all(lines[i].rstrip(b"\r") == DASHES for i in (3, 10, 20)):
        for i in range(11, 20):
            lines[i] = b"<credits>\r"
    return b"\n".join(lines)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run_case(quilar, case):
    problems = []
    expected = os.path.join(case, "expected")
    note = read(os.path.join(case, "NOTE")).decode().strip() if os.path.exists(
        os.path.join(case, "NOTE")) else ""
    with tempfile.TemporaryDirectory(prefix="quilar-case-") as work:
        for name in INPUTS:
            source = os.path.join(case, name)
            if os.path.isfile(source):
                shutil.copyfile(source, os.path.join(work, name))
        if note == "directory":
            os.mkdir(os.path.join(work, "Quifile.dat"))
        args = []
        if os.path.exists(os.path.join(case, "args")):
            args = read(os.path.join(case, "args")).split(b"\n")
            if args and args[-1] == b"":
                args.pop()
        stdin = read(os.path.join(case, "stdin")) if os.path.exists(
            os.path.join(case, "stdin")) else b""
        before = set(os.listdir(work))
        try:
            proc = subprocess.run([os.fsencode(quilar)] + args, cwd=work, input=stdin,
                                  capture_output=True, timeout=120)
        except subprocess.TimeoutExpired:
            return ["timed out"]
        want_exit = int(read(os.path.join(expected, "exit")))
        if proc.returncode != want_exit:
            problems.append("exit %d, expected %d" % (proc.returncode, want_exit))
        want_stdout = read(os.path.join(expected, "stdout"))
        if mask_credits(proc.stdout) != want_stdout:
            got = mask_credits(proc.stdout).split(b"\n")
            want = want_stdout.split(b"\n")
            for i, (g, w) in enumerate(zip(got, want)):
                if g != w:
                    problems.append("stdout line %d: %r, expected %r" % (i + 1, g, w))
                    break
            else:
                problems.append("stdout has %d lines, expected %d" % (len(got), len(want)))
        want_stderr = read(os.path.join(expected, "stderr_nonempty")).strip() == b"yes"
        # Warning lines may come on any run; a standard error of them alone is empty.
        reported = b"".join(line for line in proc.stderr.splitlines(keepends=True)
                            if not line.startswith(WARNING))
        if bool(reported) != want_stderr:
            problems.append("stderr %r, expected %s" % (proc.stderr[:200],
                                                        "a report" if want_stderr else "nothing"))
        contains = os.path.join(expected, "stderr_contains")
        if os.path.exists(contains) and read(contains).strip() not in proc.stderr:
            problems.append("stderr %r lacks %r" % (proc.stderr[:300], read(contains).strip()))
        files_dir = os.path.join(expected, "files")
        want_files = set(os.listdir(files_dir)) if os.path.isdir(files_dir) else set()
        for name in sorted(set(os.listdir(work)) - before):
            if name not in want_files:
                problems.append("unexpected file %r" % name)
        for name in sorted(want_files):
            path = os.path.join(work, name)
            if not os.path.isfile(path):
                problems.append("missing file %r" % name)
            elif read(path) != read(os.path.join(files_dir, name)):
                problems.append("file %r differs" % name)
    return problems


def main():
    quilar = os.path.abspath(sys.argv[1])
    root = sys.argv[2]
    names = sys.argv[3:] or sorted(d for d in os.listdir(root)
                                   if os.path.isdir(os.path.join(root, d, "expected")))
    failed = 0
    for name in names:
        problems = run_case(quilar, os.path.join(root, name))
        if problems:
            failed += 1
            print("FAIL %s: %s" % (name, "; ".join(problems)))
    print("%d passed, %d failed" % (len(names) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
