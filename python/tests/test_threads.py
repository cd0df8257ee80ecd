"""Runs in threads: the same bytes as one after the other, and runs that go on
side by side (the run lets go of the interpreter's lock)."""

import concurrent.futures
import os
import sys
import threading

import quilar
from conftest import STEPS_WORKLOAD, example_text, recorded_cases


def outcome_and_bytes(parameters):
    try:
        run = quilar.run(parameters)
    except quilar.Error as error:
        return error.outcome, error.run.console_bytes, b""
    return run.outcome, run.console_bytes, run.result_file_bytes()


def test_runs_in_threads_give_the_bytes_of_runs_one_after_the_other():
    runs = [quilar.Parameters(os.path.join(case, "Quifile.dat")) for case in recorded_cases()
            if os.path.isfile(os.path.join(case, "Quifile.dat"))]
    runs += [quilar.Parameters(text=example_text(IMAX=f"{i}.0E-7", INC="30")) for i in range(1, 9)]
    serial = [outcome_and_bytes(p) for p in runs]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        threaded = list(pool.map(outcome_and_bytes, runs))
    assert threaded == serial
    assert sum(outcome == "normal end" for outcome, _, _ in serial) > 70


def test_python_goes_on_in_another_thread_while_a_run_goes_on():
    # The interpreter hands its lock on only when its holder lets go of it (the
    # switch interval is made longer than any test). A run that kept the lock
    # would keep the main thread waiting until its end; a run that lets go of it
    # is stopped by the main thread while it is under way.
    parameters = quilar.Parameters(text=example_text(STEPS_WORKLOAD, FINTIM="100.0"))
    started, cancel = threading.Event(), threading.Event()
    seen = []

    def follow(passes, time, final_time):
        seen.append((time, final_time))
        started.set()

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000.0)
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=1) as pool:
            running = pool.submit(quilar.run, parameters, progress=follow, cancel=cancel)
            started.wait()
            total = sum(range(100_000))  # Python in the main thread, the lock held
            cancel.set()
            assert isinstance(running.exception(), quilar.Cancelled)
    finally:
        sys.setswitchinterval(interval)
    assert total == 4999950000
    time, final_time = seen[-1]
    assert time < final_time / 10
