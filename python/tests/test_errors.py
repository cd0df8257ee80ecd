"""A run that does not end normally raises its outcome's exception, with the
program's message, its console and the run; Ctrl-C and a cancel event stop a
run under way."""

import os
import signal
import subprocess
import threading

import pytest

import quilar
from conftest import QUILAR, STEPS_WORKLOAD, example_text


@pytest.mark.parametrize("records, error, status, fault", [
    ({"V": "1x.0"}, quilar.ParameterError, 2, None),
    ({"INC": "0"}, quilar.ParameterError, 2, None),
    ({"LI": "0.0"}, quilar.ArithmeticFault, 1, "division by zero"),
    ({"DELTA": "0.0"}, quilar.RunFailure, 1, None),
], ids=["malformed", "layers", "fault", "failure"])
def test_an_early_end_raises_its_class_with_the_programs_message(records, error, status, fault,
                                                                  tmp_path):
    text = example_text(**records)
    (tmp_path / "Quifile.dat").write_text(text)
    program = subprocess.run([QUILAR], cwd=tmp_path, capture_output=True)
    with pytest.raises(error) as raised:
        quilar.run(quilar.Parameters(text=text))
    e = raised.value
    assert isinstance(e, quilar.Error)
    assert e.exit_status == status == program.returncode
    assert e.console == program.stdout.decode() == e.run.console
    # The error stop's message is on the console, a fault's or a failure's in the
    # program's report on standard error.
    assert e.message.encode() in program.stdout + program.stderr
    assert e.message in str(e) and e.detail in str(e)
    assert getattr(e, "fault", None) == fault
    assert e.run.outcome == e.outcome != "normal end"


def test_a_missing_parameter_file_is_an_error_stop(tmp_path):
    with pytest.raises(quilar.ParameterError, match="CAN NOT OPEN INPUT FILE") as raised:
        quilar.run(tmp_path / "Quifile.dat")
    assert "No such file or directory" in raised.value.detail


def test_the_module_names_the_line_and_key_of_an_error_stop():
    with pytest.raises(quilar.ParameterError) as raised:
        quilar.run(quilar.Parameters(text=example_text(V="1x.0"), name="mine.dat"))
    assert raised.value.detail.startswith("mine.dat line 14: V:")


def long_run():
    """A run of many seconds, in small steps."""
    return quilar.Parameters(text=example_text(STEPS_WORKLOAD, FINTIM="100.0"))


class Follower:
    """Follows a run; does something at its first look at the run."""

    def __init__(self, first):
        self.calls = 0
        self.times = []
        self.first = first

    def __call__(self, passes, time, final_time):
        self.times.append((time, final_time))
        self.calls += 1
        if self.calls == 1:
            self.first()


def test_ctrl_c_stops_a_run_under_way_with_keyboard_interrupt():
    # SIGINT as Ctrl-C gives it, sent from another thread once the run is under
    # way: the run notices it at its next look at the caller and stops.
    started = threading.Event()
    follower = Follower(started.set)

    def interrupt():
        started.wait()
        os.kill(os.getpid(), signal.SIGINT)

    threading.Thread(target=interrupt).start()
    with pytest.raises(KeyboardInterrupt):
        quilar.run(long_run(), progress=follower)
    time, final_time = follower.times[-1]
    assert time < final_time / 10
    # The module runs on afterwards.
    assert quilar.run(quilar.Parameters(text=example_text())).outcome == "normal end"


def test_a_cancel_event_stops_a_run_with_cancelled():
    cancel = threading.Event()
    follower = Follower(cancel.set)
    with pytest.raises(quilar.Cancelled) as raised:
        quilar.run(long_run(), progress=follower, cancel=cancel)
    assert follower.calls == 1
    assert (raised.value.exit_status, raised.value.outcome) == (130, "cancelled")


def test_a_following_function_that_raises_stops_the_run_with_its_exception():
    def fail():
        raise RuntimeError("stop here")

    with pytest.raises(RuntimeError, match="stop here"):
        quilar.run(long_run(), progress=Follower(fail))


def test_progress_goes_forward_to_the_final_time_and_the_bar_draws(capsys):
    # A few tenths of a second.
    parameters = quilar.Parameters(text=example_text(STEPS_WORKLOAD, FINTIM="3.0"))
    follower = Follower(lambda: None)
    run = quilar.run(parameters, progress=follower)
    assert run.outcome == "normal end" and follower.calls > 0
    times = [t for t, _ in follower.times]
    assert times == sorted(times) and all(f == 3 * 86400.0 for _, f in follower.times)
    quilar.run(parameters, progress=True)
    assert "3/3 days" in capsys.readouterr().err
