"""Injected failures of the result file.

Each case makes the result file impossible to write in one way and checks what
people who keep result files rely on: a report on standard error that names the
failing operation and the file, exit status 1, no temporary file left behind,
and an existing result file of that name exactly as it was.

The result file names something other than a plain file in some cases: a
device or a FIFO, which must be written into and stay what they are; a
symbolic link, whose target is replaced and keeps its mode; a name as long as
the file system allows. The signal cases end the run by SIGTERM, SIGINT or
SIGHUP while the temporary file holds part of the result, or once it is
complete and named but not yet renamed: nothing of it may be left.

The cases marked [named] run as on a file system without unnamed files, where
the writer names its temporary file from the start (the library
no_unnamed_files.cpp preloaded, QUILAR_NO_UNNAMED_FILES); the signal cases
preload raise_signal.cpp (QUILAR_SIGNAL_LIBRARY). A case that this machine
cannot set up (no small file system to mount, no flags that chattr may set)
is skipped.
"""
import os
import resource
import shutil
import signal
import stat
import subprocess

import pytest

from harness.folders import Folder
from harness.machine import device_node, fifo_reader, flagged, mount_namespace, preloaded
from harness.parameter_files import short_run
from harness.programs import built, program
from harness.watched_runs import watched_run

OLD = b"an earlier result that must survive\r\n"
NOBODY = 65534
QUILAR = program("quilar")

# The cases that run both with unnamed temporary files and without them.
EITHER_TEMPORARY = pytest.mark.parametrize("temporary", ["unnamed", "named"])


@pytest.fixture
def temporary():
    return "unnamed"


@pytest.fixture
def env(temporary):
    """The environment of every run of the case: the library that takes
    unnamed files away preloaded for the named temporary file."""
    if temporary == "unnamed":
        return None
    library = built("QUILAR_NO_UNNAMED_FILES")
    assert library and os.path.isfile(library), "QUILAR_NO_UNNAMED_FILES names no library"
    return preloaded(library)


def run(folder, env, program=QUILAR, **options):
    return watched_run([program, *options.pop("args", ())], folder.path,
                       **({"env": env} if env else {}), **options)


def expect_reported_failure(outcome, operation, name):
    assert outcome.status == 1, outcome
    report = outcome.stderr.decode("latin-1")
    assert report.count("\n") == 1, "one line of report, nothing else: %r" % outcome
    assert operation in report, "the report names the operation %r: %r" % (operation, outcome)
    assert name in report, "the report names the file %r: %r" % (name, outcome)


@EITHER_TEMPORARY
def test_folder_missing(folder, env):
    """FILE names a file in a folder that does not exist."""
    folder.write("Quifile.dat", short_run(FILE="gone/r.out"))
    expect_reported_failure(run(folder, env), "create", "gone/r.out")
    assert folder.entries() == ["Quifile.dat"], "nothing created"


@EITHER_TEMPORARY
def test_no_write_permission(folder, env):
    """The result file's folder may not be written by the user of the run.

    The superuser ignores file modes, so the run is then made as the user
    nobody, from a copy of the program that this user can reach.
    """
    os.chmod(folder.path, 0o755)
    copy = folder.file("quilar")
    shutil.copy(QUILAR, copy)
    folder.write("Quifile.dat", short_run(FILE="ro/r.out"))
    os.mkdir(folder.file("ro"))
    folder.write("ro/r.out", OLD)
    os.chmod(folder.file("ro"), 0o555)
    user = {}
    if os.geteuid() == 0:
        user = dict(user=NOBODY, group=NOBODY, extra_groups=[])
    expect_reported_failure(run(folder, env, copy, **user), "create", "ro/r.out")
    assert folder.entries("ro") == ["r.out"], "no temporary file"
    assert folder.read("ro/r.out") == OLD, "the earlier result intact"


@EITHER_TEMPORARY
def test_file_size_limit(folder, env):
    """A file size limit (ulimit -f) stops the write part of the way through.

    The program must see the write fail and report it, not be killed by the
    signal that the limit raises by default.
    """
    limit = 64 * 1024

    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    folder.write("Quifile.dat", short_run(PRDELH="0.1", FINTIM="0.25"))
    folder.write("result.out", OLD)
    expect_reported_failure(run(folder, env, before_exec=limited), "write", "result.out")
    assert folder.entries() == ["Quifile.dat", "result.out"], "no temporary file"
    assert folder.read("result.out") == OLD, "the earlier result intact"


# Inside a mount namespace of its own: a tmpfs too small for the result on the
# folder, the files of the case on it, the run, and what it left.
FULL_DISK = """
mount -t tmpfs -o size=64k tmpfs "$1" || exit 77
cd "$1" && printf %s "$2" > Quifile.dat && printf %s "$3" > result.out || exit 1
LD_PRELOAD="$5" ASAN_OPTIONS="$6" "$4" < /dev/null > /dev/null
echo "status $?"
ls -A
cat result.out
"""


@EITHER_TEMPORARY
def test_disk_full(folder, env):
    """The result file's folder is a file system too small for the result: a
    small tmpfs mounted in a mount namespace of its own, so nothing is left
    mounted."""
    unshare = mount_namespace()
    os.mkdir(folder.file("disk"))
    env = env or {}
    done = subprocess.run(unshare + [
        "sh", "-c", FULL_DISK, "sh", folder.file("disk"),
        short_run(PRDELH="0.1", FINTIM="0.25"), OLD, QUILAR, env.get("LD_PRELOAD", ""),
        env.get("ASAN_OPTIONS", os.environ.get("ASAN_OPTIONS", ""))], capture_output=True,
        timeout=120)
    if done.returncode == 77:
        pytest.skip("a tmpfs cannot be mounted here")
    assert done.stdout == b"status 1\nQuifile.dat\nresult.out\n" + OLD, (
        "exit status 1, no temporary file, the earlier result intact: %r" % done.stdout)
    report = done.stderr.decode("latin-1")
    assert report.count("\n") == 1 and "write" in report and "result.out" in report, report
    assert "space" in report, "the report says the disk is full: %r" % report


@EITHER_TEMPORARY
def test_result_is_a_folder(folder, env):
    """FILE names an existing folder: the finished file cannot take its place."""
    folder.write("Quifile.dat", short_run())
    os.mkdir(folder.file("result.out"))
    expect_reported_failure(run(folder, env), "rename", "result.out")
    assert folder.entries() == ["Quifile.dat", "result.out"], "no temporary file"
    assert folder.entries("result.out") == [], "the folder untouched"


def test_result_is_a_device(folder, env):
    """FILE names a character device: the result goes into it, the node stays."""
    folder.write("Quifile.dat", short_run(FILE="null.out"))
    device_node(folder.file("null.out"), 3)
    outcome = run(folder, env)
    assert outcome.status == 0, outcome
    assert stat.S_ISCHR(os.lstat(folder.file("null.out")).st_mode), "the device is still a device"
    assert folder.entries() == ["Quifile.dat", "null.out"], "no temporary file"


@EITHER_TEMPORARY
def test_flagged_result_file(folder, env):
    """FILE names an immutable or append-only file, or a file in an
    append-only folder: the rename at the end would fail, so the run fails
    right after FILE is read, before the banner, and nothing is made."""
    cases = [("an immutable result file", "r.out", "i", "r.out"),
             ("an append-only result file", "r.out", "a", "r.out"),
             ("an append-only folder", ".", "a", "r.out"),
             ("a new file in an append-only folder", ".", "a", "new.out")]
    for what, flag_on, flag, name in cases:
        with Folder() as work:
            os.mkdir(work.file("out"))
            work.write("Quifile.dat", short_run(FILE="out/" + name, PRDELH="0.1",
                                                FINTIM="0.25"))
            work.write("out/r.out", OLD)
            with flagged(os.path.join(work.file("out"), flag_on), flag):
                outcome = run(work, env)
                entries = work.entries("out")
            expect_reported_failure(outcome, "rename", "out/" + name)
            assert outcome.stdout == b"", "%s: nothing of the run" % what
            assert entries == ["r.out"], "%s: nothing made" % what
            assert work.read("out/r.out") == OLD, "%s: the earlier result intact" % what


def reference_result(**changes):
    """The bytes of the result file of a plain run with these parameters."""
    with Folder() as folder:
        folder.write("Quifile.dat", short_run(**changes))
        outcome = run(folder, None)
        assert outcome.status == 0, "the reference run: %r" % outcome
        return folder.read(changes.get("FILE", "result.out"))


def test_result_is_a_fifo(folder, env):
    """FILE names a FIFO: a reader gets the whole result through it; without a
    reader the run fails at once instead of waiting for one."""
    changes = dict(FILE="fifo.out", PRDELH="0.1", FINTIM="0.25")
    expected = reference_result(**changes)
    folder.write("Quifile.dat", short_run(**changes))
    fifo = folder.file("fifo.out")
    os.mkfifo(fifo)
    expect_reported_failure(run(folder, env, timeout=20), "open", "fifo.out")
    assert stat.S_ISFIFO(os.lstat(fifo).st_mode), "the FIFO is still a FIFO"
    with fifo_reader(fifo) as got:
        outcome = run(folder, env, timeout=60)
    assert outcome.status == 0, "exit status 0 with a reader: %r" % outcome
    assert got == [expected], "the reader got the whole result, %d bytes of %d" % (
        len(got[0]) if got else 0, len(expected))
    assert stat.S_ISFIFO(os.lstat(fifo).st_mode), "the FIFO is still a FIFO"
    assert folder.entries() == ["Quifile.dat", "fifo.out"], "no temporary file"


@EITHER_TEMPORARY
def test_result_is_a_symlink(folder, env):
    """FILE names a link to a result in another folder: the link stays, the
    file it leads to is replaced and keeps its mode."""
    expected = reference_result()
    folder.write("Quifile.dat", short_run())
    os.mkdir(folder.file("data"))
    folder.write("data/target.out", OLD, mode=0o600)
    os.symlink("data/target.out", folder.file("result.out"))
    outcome = run(folder, env)
    assert outcome.status == 0, outcome
    assert os.readlink(folder.file("result.out")) == "data/target.out", "the link stays"
    assert folder.read("data/target.out") == expected, "the target holds the result"
    assert stat.S_IMODE(os.stat(folder.file("data/target.out")).st_mode) == 0o600
    assert (folder.entries(), folder.entries("data")) == (
        ["Quifile.dat", "data", "result.out"], ["target.out"]), "no temporary file"


@EITHER_TEMPORARY
def test_private_result_file(folder, env):
    """A result file only its owner may read stays so when it is replaced."""
    folder.write("Quifile.dat", short_run())
    folder.write("result.out", OLD, mode=0o600)
    outcome = run(folder, env)
    assert outcome.status == 0, outcome
    assert folder.read("result.out") != OLD, "the result is replaced"
    assert stat.S_IMODE(os.stat(folder.file("result.out")).st_mode) == 0o600


@EITHER_TEMPORARY
def test_long_result_name(folder, env):
    """A result name as long as the file system takes (given on the command
    line, since FILE holds 12 characters) is written like any other."""
    folder.write("Quifile.dat", short_run(FILE=""))
    longest = os.pathconf(folder.path, "PC_NAME_MAX")
    for length in (longest - 12, longest):
        name = "r" * length
        for _ in range(2):  # created, then replaced
            outcome = run(folder, env, args=[name])
            assert outcome.status == 0, "a name of %d characters: %r" % (length, outcome)
        assert folder.read(name).startswith(b" " * 12 + b"\r\n"), "the result is there"
        assert folder.entries() == sorted(["Quifile.dat", name]), "no temporary file"
        os.remove(folder.file(name))


@EITHER_TEMPORARY
@pytest.mark.parametrize("moment", ["write:2", "rename"], ids=["while_writing", "before_rename"])
def test_signalled(folder, env, moment):
    """SIGTERM, SIGINT and SIGHUP while the temporary file holds part of the
    result (write:2), or once it is complete and named (rename): the run ends
    by the signal (or with 128 + its number), nothing of the new file is left,
    the earlier result is as it was."""
    library = built("QUILAR_SIGNAL_LIBRARY")
    assert library and os.path.isfile(library), "QUILAR_SIGNAL_LIBRARY names no library"
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        name = signal.Signals(number).name
        signalled = preloaded(library, env=env, QUILAR_RAISE_AT=moment,
                              QUILAR_RAISE_SIGNAL=str(int(number)))
        folder.write("Quifile.dat", short_run(PRDELH="0.1", FINTIM="0.25"))
        folder.write("result.out", OLD)
        outcome = run(folder, signalled)
        assert outcome.status in (-number, 128 + number), "ended by %s: %r" % (name, outcome)
        assert folder.entries() == ["Quifile.dat", "result.out"], "%s: no temporary file" % name
        assert folder.read("result.out") == OLD, "%s: the earlier result intact" % name


# A long run that writes a result of about 126 MB: 102 layers, every variable,
# 7201 print times.
LONG_RUN = dict(FILE="w2.out", INC="102", PRDELH="0.1", FINTIM="30.0")


def unnamed_files_possible(path):
    try:
        os.close(os.open(path, os.O_TMPFILE | os.O_WRONLY, 0o600))
        return True
    except OSError:
        return False


def test_killed_while_writing(folder, env):
    """SIGKILL while the result file is being written.

    The run is watched through /proc until the file it writes in the result's
    folder holds a few megabytes, then killed; the kill cannot be handled, so
    whatever it leaves is what a power cut would leave.
    """
    if not unnamed_files_possible(folder.path):
        # The writer then names its file from the start; nothing can remove
        # that name after a SIGKILL.
        pytest.skip("the file system of %s has no unnamed files (O_TMPFILE)" % folder.path)
    folder.write("Quifile.dat", short_run(**LONG_RUN))
    folder.write("w2.out", OLD)
    quifile = os.path.realpath(folder.file("Quifile.dat"))
    seen = {}

    def watch(pid):
        fds = "/proc/%d/fd" % pid
        try:
            for fd in os.listdir(fds):
                target = os.readlink(os.path.join(fds, fd))
                if not target.startswith(os.path.realpath(folder.path) + "/"):
                    continue
                if target == quifile:
                    continue
                size = os.stat(os.path.join(fds, fd)).st_size
                if size > 8 * 1024 * 1024:
                    seen["size"] = size
                    os.kill(pid, signal.SIGKILL)
        except OSError:
            pass  # the run moved on between two looks

    outcome = run(folder, env, timeout=600, watch=watch)
    assert "size" in seen, "the run was caught while writing: %r" % outcome
    assert outcome.status == -signal.SIGKILL, outcome
    assert folder.entries() == ["Quifile.dat", "w2.out"], "no temporary file"
    assert folder.read("w2.out") == OLD, "the earlier result intact"
