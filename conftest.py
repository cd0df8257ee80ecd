"""The harness of the programs' and tools' end-to-end tests under pytest
(cli/*/tests, pytools/*/tests, tests/*): ctest runs each test file with
`python3 -m pytest FILE` and gives the build under test as QUILAR_BUILD
(cmake/EndToEndTests.cmake). What the tests share is the package
tests/harness; here it becomes fixtures:

- `folder`: a fresh working folder (harness.folders.Folder), removed after
  the test; `module_folder` one for the tests of a file together.

A run in which every test was skipped, because this machine cannot set its
case up, ends with status 77, which ctest reports as skipped."""
import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "tests"))
# The harness's own checks tell their values as the tests' do.
pytest.register_assert_rewrite("harness")

from harness.folders import Folder  # noqa: E402

SKIPPED = 77


@pytest.fixture
def folder():
    with Folder() as made:
        yield made


@pytest.fixture(scope="module")
def module_folder():
    with Folder() as made:
        yield made


class Outcomes:
    """How many tests passed, failed and were skipped."""

    def __init__(self):
        self.passed = self.failed = self.skipped = 0

    def pytest_runtest_logreport(self, report):
        if report.failed:
            self.failed += 1
        elif report.skipped:
            self.skipped += 1
        elif report.when == "call":
            self.passed += 1


def pytest_configure(config):
    config.pluginmanager.register(Outcomes(), "quilar-outcomes")


def pytest_sessionfinish(session, exitstatus):
    outcomes = session.config.pluginmanager.get_plugin("quilar-outcomes")
    if exitstatus == 0 and outcomes.skipped and not (outcomes.passed or outcomes.failed):
        session.exitstatus = SKIPPED
