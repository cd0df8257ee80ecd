"""The parameter file by the program's own rules: a value set is written into
the record the program reads, in a text it reads back as exactly that value,
every other byte kept; a value the columns cannot hold is refused with the
nearest values that fit."""

import os
import subprocess
import warnings

import pytest

import quilar
from conftest import EXAMPLE, QUILAR, read


def changed_lines(before, after):
    a, b = before.split(b"\n"), after.split(b"\n")
    return [(i + 1, x, y) for i, (x, y) in enumerate(zip(a, b)) if x != y] + \
        [(len(a) + 1 + i, b"", y) for i, y in enumerate(b[len(a):])]


@pytest.mark.parametrize("key, value, record", [
    ("IMAX", 6e-7, b"IMAX     6.E-7"),
    ("KM", 0.03, b"KM       .03"),
    ("DL", 1.2345e-5, b"DL       12345-5"),   # only the implied decimals fit
    ("CLI", 500, b"CLI      500."),
    ("INC", 50, b"INC      50"),
    ("SWC", 2.0, b"SWC      2"),
    ("Kd", "2.5", b"Kd       2.5"),
    ("FILE", "mine.r", b"FILE     mine.r"),
])
def test_a_value_set_is_read_back_by_the_program_and_nothing_else_changes(key, value, record,
                                                                          tmp_path):
    p = quilar.Parameters(EXAMPLE)
    p[key] = value
    written = read(p.write(tmp_path / "Quifile.dat"))
    ((line, old, new),) = changed_lines(read(EXAMPLE), written)
    assert new.rstrip(b"\r") == record and old.startswith(key.encode())
    again = quilar.Parameters(tmp_path / "Quifile.dat")
    want = value if key == "FILE" else type(again[key])(float(value))
    assert again[key] == want and type(again[key]) is type(want)
    assert {k: v for k, v in again.to_dict().items() if k != key} == \
        {k: v for k, v in quilar.Parameters(EXAMPLE).to_dict().items() if k != key}
    # The program itself reads the file the same: the same console, the same result.
    program = subprocess.run([QUILAR], cwd=tmp_path, capture_output=True)
    run = quilar.run(p)
    assert program.returncode == 0 and program.stdout == run.console_bytes
    assert read(tmp_path / run.result_name) == run.result_file_bytes()


def test_a_value_the_columns_cannot_hold_is_refused_with_the_nearest_that_fit():
    p = quilar.Parameters(EXAMPLE)
    with pytest.raises(quilar.SettingError) as raised:
        p["IMAX"] = 1.23456e-7
    e = raised.value
    assert (e.below, e.above, e.below_text, e.above_text) == (1.2345e-7, 1.2346e-7, "12345-7",
                                                              "12346-7")
    assert "IMAX" in str(e) and "1.2345e-7" in str(e)
    with pytest.raises(quilar.SettingError) as raised:
        p.INC = 2 ** 40
    assert raised.value.below == 2147483647
    assert p.bytes == read(EXAMPLE)


@pytest.mark.parametrize("key, value, says", [
    ("DE", 1e-6, "record of DELTA"),          # the program would read DE from DELTA's record
    ("INC", 2.5, "not an integer value"),
    ("IMAX", "abc", "not a decimal number"),
    ("IMAX", float("nan"), "NaN"),
    ("FILE", "a name too long", "12"),
])
def test_values_the_program_would_not_read_as_meant_are_refused(key, value, says):
    p = quilar.Parameters(EXAMPLE)
    with pytest.raises(quilar.SettingError, match=says):
        p[key] = value
    assert p.bytes == read(EXAMPLE)


def test_keys_are_the_programs():
    p = quilar.Parameters(EXAMPLE)
    with pytest.raises(KeyError, match="Kd"):
        p["KD"] = 1.0
    with pytest.raises(AttributeError):
        p.kd = 1.0
    assert p.Kd == p["Kd"] == 5.0 and "Kd" in p and len(p.keys()) == 29


def test_values_are_read_by_the_programs_lookups():
    p = quilar.Parameters(text=read(EXAMPLE).replace(b"CLI      0.05", b"CLI      500"))
    assert p.CLI == 0.05 and p.FILE == "potassium.r" and p.INC == 10
    # B has no record: its lookup finds the BD record above; SWE 0 leaves it unread.
    described = p.describe()
    assert p.B == 1.3 and not described.loc["B", "read"] and described.loc["B", "line"] == 10
    bad = quilar.Parameters(text=read(EXAMPLE).replace(b"V        10.0", b"V        1x.0"))
    with pytest.raises(ValueError, match="line 14"):
        bad["V"]


def test_several_values_at_once_all_or_none_and_a_key_without_a_record_appended(tmp_path):
    p = quilar.Parameters(text=read(EXAMPLE).replace(b"AGE      0\n", b""))
    with pytest.raises(quilar.SettingError):
        p.set(IMAX=6e-7, KM=1.23456e-7)
    assert p.IMAX == 3e-7
    p.set({"IMAX": 6e-7}, AGE=3)
    assert (p.IMAX, p.AGE) == (6e-7, 3)
    assert p.bytes.endswith(b"AGE      3\n")
    copy = p.copy()
    copy.INC = 20
    assert (p.INC, copy.INC) == (10, 20)
    assert quilar.run(copy).table.shape[1] == 47 + 11 * 20


def test_nearest_writes_the_nearest_value_that_fits_and_warns_of_it():
    # A linspace row holds values no real field holds exactly.
    p = quilar.Parameters(EXAMPLE)
    with pytest.raises(quilar.SettingError):
        p.set(IMAX=1.23456e-7)
    with pytest.warns(quilar.RoundedValueWarning) as warned:
        assert p.set(IMAX=1.23456e-7, KM=0.03, nearest=True) is p
    (note,) = warned
    w = note.message
    assert (w.key, w.value, w.written, w.text) == ("IMAX", 1.23456e-7, 1.2346e-7, "12346-7")
    assert str(w) == ('IMAX: 1.23456e-7 cannot be written exactly in its field; the nearest '
                      'value that fits, 1.2346e-7 ("12346-7"), was written')
    assert p["IMAX"] == 1.2346e-7 and p["KM"] == 0.03
    # An integer beyond 32 bits: the end of the field's range; a NaN has no nearest.
    with pytest.warns(quilar.RoundedValueWarning, match="2147483647"):
        p.set(INC=2 ** 40, nearest=True)
    assert p.INC == 2147483647
    with pytest.raises(quilar.SettingError, match="NaN"):
        p.set(IMAX=float("nan"), nearest=True)

    import numpy as np

    for value in np.linspace(1e-7, 3e-7, 7):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", quilar.RoundedValueWarning)
            p.set(IMAX=value, nearest=True)
        field = quilar.Parameters(text=p.bytes)["IMAX"]
        assert abs(field - value) <= 5e-12  # half a unit of the fifth digit
    # An exact value gives no warning.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        p.set(IMAX=6e-7, nearest=True)


# Writes the parameter file under a file size limit (as a full disk would stop
# it), in a process of its own: the old file must stay whole.
FULL_DISK_WRITE = """
import resource, signal, sys
import quilar
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
p = quilar.Parameters(text=open(sys.argv[1], "rb").read() + b"* " + b"x" * 100000 + b"\\n")
resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
try:
    p.write(sys.argv[2])
except OSError as e:
    print(e.errno, e)
"""


def test_write_replaces_the_file_whole_or_leaves_the_old_one(tmp_path):
    import errno
    import sys

    target = tmp_path / "Quifile.dat"
    target.write_bytes(read(EXAMPLE))
    done = subprocess.run([sys.executable, "-c", FULL_DISK_WRITE, EXAMPLE, str(target)],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert done.stdout == (f"{errno.EFBIG} [Errno {errno.EFBIG}] cannot write parameter file "
                           f"'{target}': File too large\n")
    assert target.read_bytes() == read(EXAMPLE)
    assert os.listdir(tmp_path) == ["Quifile.dat"]
    with pytest.raises(OSError) as raised:
        quilar.Parameters(EXAMPLE).write("/dev/full")
    assert raised.value.errno == errno.ENOSPC
    # A file replaced keeps its permissions; the new bytes are all there.
    os.chmod(target, 0o640)
    p = quilar.Parameters(EXAMPLE).set(INC=20)
    assert p.write(target) == target
    assert target.read_bytes() == p.bytes and os.stat(target).st_mode & 0o777 == 0o640


def test_a_fifo_is_refused_at_once_as_the_program_refuses_it(tmp_path):
    # In a process of its own, so that a wait for a writer fails the test
    # instead of hanging it.
    import sys

    fifo = tmp_path / "Quifile.dat"
    os.mkfifo(fifo)
    script = ("import quilar, sys\n"
              "for call in (lambda: quilar.Parameters(sys.argv[1]),\n"
              "             lambda: quilar.accuracy(sys.argv[1]),\n"
              "             lambda: quilar.sweep(sys.argv[1], __import__('pandas').DataFrame())):\n"
              "    try:\n"
              "        call()\n"
              "    except OSError as e:\n"
              "        print(e)\n")
    done = subprocess.run([sys.executable, "-c", script, str(fifo)], capture_output=True,
                          text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [
        f"[Errno 22] it is not a regular file (a FIFO or a device): '{fifo}'"] * 3
    # The program's own refusal names the same reason.
    program = subprocess.run([QUILAR], cwd=tmp_path, capture_output=True, timeout=60)
    assert program.returncode == 2
    assert b"it is not a regular file (a FIFO or a device)" in program.stderr
    with pytest.raises(IsADirectoryError):
        quilar.Parameters(tmp_path)
    with pytest.raises(FileNotFoundError):
        quilar.Parameters(tmp_path / "missing.dat")


def test_the_example_comes_with_the_module(tmp_path):
    p = quilar.example()
    assert p.bytes == read(EXAMPLE) and p.name == "Quifile.dat"
    assert p.write(tmp_path / "Quifile.dat") == tmp_path / "Quifile.dat"
    assert quilar.run(p).result_name == "potassium.r"
