"""A closed standard output does not cost the result file.

quilar started with its standard output closed (or at a reader that has gone)
runs to its end, writes its result file, and ends with exit status 1 and one
line on standard error saying that the console could not be written.
"""
import os
import subprocess

import pytest

from harness.parameter_files import short_run
from harness.programs import program


@pytest.mark.parametrize("how", ["closed", "read by nobody"])
def test_the_run_writes_its_result_file_and_says_what_it_could_not_write(folder, how):
    quilar = program("quilar")
    folder.write("Quifile.dat", short_run(FINTIM="0.1"))
    plain = folder.run(quilar)
    assert plain.returncode == 0, "the plain run failed"
    expected = folder.read("result.out")
    os.remove(folder.file("result.out"))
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
    assert done.returncode == 1
    assert b"cannot write standard output" in done.stderr
    assert folder.entries() == ["Quifile.dat", "result.out"]
    assert folder.read("result.out") == expected, "the result file differs"
