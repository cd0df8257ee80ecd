"""Every recorded run through the module: the recorded outcome (its exit
status), console and result files, from the parameter file's path as the
program reads it, and from its bytes."""

import os
import shutil

import pytest

import quilar
from conftest import mask_credits, read, recorded_cases


def optional(path):
    return read(path) if os.path.exists(path) else None


def run_recorded(case, work, from_bytes):
    """The case run in `work` as the program runs it: the exit status, the console
    and the files the run leaves besides its parameter file."""
    note = (optional(os.path.join(case, "NOTE")) or b"").decode().strip()
    parameter_file = os.path.join(work, "Quifile.dat")
    if note == "directory":
        os.mkdir(parameter_file)
    elif os.path.exists(os.path.join(case, "Quifile.dat")):
        shutil.copyfile(os.path.join(case, "Quifile.dat"), parameter_file)
    args = optional(os.path.join(case, "args"))
    name = None if args is None else args.split(b"\n")[0]
    parameters = quilar.Parameters(parameter_file, name="Quifile.dat") if from_bytes \
        else parameter_file
    try:
        run = quilar.run(parameters, name=name, answers=optional(os.path.join(case, "stdin")))
        status = 0
        try:
            run.write_result_file(os.path.join(os.fsencode(work), os.fsencode(run.result_name)))
        except OSError:
            status = 1
    except quilar.Error as error:
        run, status = error.run, error.exit_status
    files = {n: read(os.path.join(os.fsencode(work), n)) for n in os.listdir(os.fsencode(work))
             if n != b"Quifile.dat"}
    return status, run.console_bytes, files


CASES = recorded_cases()
WITH_FILE = [c for c in CASES if os.path.isfile(os.path.join(c, "Quifile.dat"))]


@pytest.mark.parametrize("case, from_bytes", [(c, False) for c in CASES] +
                         [(c, True) for c in WITH_FILE],
                         ids=[os.path.basename(c) + "-path" for c in CASES] +
                         [os.path.basename(c) + "-bytes" for c in WITH_FILE])
def test_a_recorded_run_gives_its_outcome_console_and_files(case, from_bytes, tmp_path):
    status, console, files = run_recorded(case, str(tmp_path), from_bytes)
    expected = os.path.join(case, "expected")
    assert status == int(read(os.path.join(expected, "exit")))
    assert mask_credits(console) == read(os.path.join(expected, "stdout"))
    want_files = os.path.join(os.fsencode(expected), b"files")
    want = {n: read(os.path.join(want_files, n))
            for n in (os.listdir(want_files) if os.path.isdir(want_files) else [])}
    assert files == want


def test_every_recorded_run_is_here():
    assert len(CASES) > 85 and len(WITH_FILE) == len(CASES) - 2
