#!/usr/bin/env python3
"""A closed standard output does not cost the result file.

quilar started with its standard output closed (or at a reader that has gone)
runs to its end, writes its result file, and ends with exit status 1 and one
line on standard error saying that the console could not be written.

Usage: closed_standard_output.py QUILAR
"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing of the test is left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quilar_runner  # noqa: E402


def main():
    quilar = os.path.abspath(sys.argv[1])
    problems = []
    with quilar_runner.Folder() as folder:
        folder.write("Quifile.dat", quilar_runner.parameter_file(FINTIM="0.1"))
        plain = subprocess.run([quilar], cwd=folder.path, capture_output=True,
                               stdin=subprocess.DEVNULL)
        expected = folder.read("result.out")
        os.remove(folder.file("result.out"))
        for how in ("closed", "read by nobody"):
            if how == "closed":
                done = subprocess.run(["sh", "-c", "exec \"$0\" >&-", quilar], cwd=folder.path,
                                      capture_output=True, stdin=subprocess.DEVNULL)
            else:
                # A pipe whose reading end is closed before the run starts.
                read_end, write_end = os.pipe()
                os.close(read_end)
                done = subprocess.run([quilar], cwd=folder.path, stdout=write_end,
                                      stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
                os.close(write_end)
            status = done.returncode
            if plain.returncode != 0:
                problems.append("the plain run failed")
            if status != 1:
                problems.append("%s: exit status %d, not 1" % (how, status))
            if b"cannot write standard output" not in done.stderr:
                problems.append("%s: standard error %r" % (how, done.stderr))
            if folder.entries() != ["Quifile.dat", "result.out"] or \
                    folder.read("result.out") != expected:
                problems.append("%s: the result file is missing or differs" % how)
            if os.path.exists(folder.file("result.out")):
                os.remove(folder.file("result.out"))
    if problems:
        print("FAIL: " + "; ".join(problems))
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
