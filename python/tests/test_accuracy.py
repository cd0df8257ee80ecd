"""The accuracy study from Python: the same study as quilar-accuracy's, its
table as a data frame, its estimate, and the run's errors as exceptions."""

import math
import os
import re
import signal
import subprocess
import threading

import pandas as pd
import pytest

import quilar
from conftest import EXAMPLE, QUILAR_ACCURACY, example_text


def native(path, *options):
    """quilar-accuracy's report and CSV of the file, and its exit status."""
    csv = os.path.join(os.path.dirname(path), "study.csv")
    done = subprocess.run([QUILAR_ACCURACY, path, "--csv", csv, *options], capture_output=True)
    with open(csv) as f:
        return done.stdout.decode(), pd.read_csv(f), done.returncode


def test_the_example_gives_quilar_accuracys_study(tmp_path):
    path = tmp_path / "Quifile.dat"
    path.write_bytes(open(EXAMPLE, "rb").read())
    report, csv, status = native(str(path))
    table, estimate = quilar.accuracy(quilar.Parameters(str(path)), tolerance=0.01)

    # The same runs give the same uptakes; only the wall times differ.
    columns = [c for c in csv.columns if c != "seconds"]
    pd.testing.assert_frame_equal(table[columns], csv[columns], check_exact=True)
    assert report.rstrip("\n").endswith(f"{estimate.summary}: exit status {status}")
    assert status == estimate.exit_status == 4
    assert not estimate.within_tolerance
    # The report, but for its wall times and what is measured from them.
    untimed = lambda text: [" ".join(re.sub(r"(< )?[0-9.e+-]+ s\b|the time as INC\^[0-9.]+", "",
                                            line).split()) for line in text.split("\n")]
    assert untimed(estimate.report) == untimed(report)

    # The example's 10 layers over-predict by about 16 %, converging to first order.
    assert estimate.convergence == "first order"
    assert 0.8 <= estimate.observed_order <= 1.25
    assert estimate.error == pytest.approx(0.16, abs=0.01)
    final = table[(table["role"] == "grid") & (table["INC"] == 10)]["TOTRT"].iloc[-1]
    assert final == pytest.approx(estimate.extrapolated * (1 + estimate.error), rel=1e-9)
    assert estimate.layers > 160
    assert math.isfinite(estimate.ftd_change)


def test_a_loose_tolerance_is_met_and_the_grids_are_the_callers():
    table, estimate = quilar.accuracy(EXAMPLE, tolerance=0.5, grids=2, jobs=1)
    assert estimate.within_tolerance and estimate.exit_status == 0
    assert sorted(set(table[table["role"] == "grid"]["INC"])) == [10, 20]
    assert estimate.convergence == "order unchecked"


@pytest.mark.parametrize("records, error, words", [
    ({"SWC": "1.5"}, quilar.ParameterError, "FORMAT OF INPUT FILE NOT OK"),
    ({"DELTA": "0.0"}, quilar.RunFailure, "clock does not advance"),
])
def test_a_run_as_given_that_does_not_end_raises_its_error(records, error, words):
    with pytest.raises(error, match=words) as raised:
        quilar.accuracy(quilar.Parameters(text=example_text(**records).encode()))
    assert raised.value.exit_status in (1, 2)


def test_a_cancel_event_stops_the_study_and_progress_sees_its_runs():
    seen = []
    table, _ = quilar.accuracy(EXAMPLE, grids=3, progress=lambda done, wanted: seen.append(
        (done, wanted)))
    assert len(table) > 0
    assert all(0 <= done <= wanted for done, wanted in seen)
    cancel = threading.Event()
    cancel.set()
    with pytest.raises(quilar.Cancelled):
        quilar.accuracy(EXAMPLE, cancel=cancel)


def test_ctrl_c_stops_the_study_with_keyboard_interrupt():
    # SIGINT as Ctrl-C gives it, once the study's runs are under way.
    seen = []

    def follow(done, wanted):
        seen.append((done, wanted))
        if len(seen) == 2:
            os.kill(os.getpid(), signal.SIGINT)

    with pytest.raises(KeyboardInterrupt):
        quilar.accuracy(quilar.Parameters(text=example_text(FINTIM="100.0").encode()), grids=4,
                        progress=follow)
    done, wanted = seen[-1]
    assert done < wanted  # the 100 days on the finest grid take seconds
    assert quilar.accuracy(EXAMPLE, tolerance=0.5, grids=2).estimate.within_tolerance


# A study whose run as given records a table of hundreds of megabytes (a print
# time at every pass for 1000 days) under a limit on the address space, in a
# process of its own: what runs out of memory, in a thread of the study or the
# caller's, raises MemoryError, and the interpreter goes on.
OUT_OF_MEMORY = """
import re, resource, sys
import quilar
text = open(sys.argv[1], "rb").read()
text = re.sub(rb"(?m)^PRDELH .*$", b"PRDELH   .02", text)
text = re.sub(rb"(?m)^FINTIM .*$", b"FINTIM   1000.0", text)
p = quilar.Parameters(text=text)
size = next(int(line.split()[1]) for line in open("/proc/self/status")
            if line.startswith("VmSize")) * 1024
resource.setrlimit(resource.RLIMIT_AS, (size + (int(sys.argv[2]) << 20),) * 2)
try:
    quilar.accuracy(p, grids=3, jobs=2)
    print("done")
except MemoryError:
    print("MemoryError")
except RuntimeError as e:  # a thread that cannot be started
    print("RuntimeError", e)
"""


def test_a_study_out_of_memory_raises_memory_error():
    import sys

    seen = []
    for megabytes in (60, 100, 150, 200):
        done = subprocess.run([sys.executable, "-c", OUT_OF_MEMORY, EXAMPLE, str(megabytes)],
                              capture_output=True, text=True, timeout=120)
        assert done.returncode == 0, (megabytes, done.returncode, done.stderr)
        seen.append(done.stdout.split()[0])
    assert "MemoryError" in seen, seen
