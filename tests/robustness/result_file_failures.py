#!/usr/bin/env python3
"""Injected failures of the result file.

Each case makes the result file impossible to write in one way and checks what
people who keep result files rely on: a report on standard error that names the
failing operation and the file, exit status 1, no temporary file left behind,
and an existing result file of that name exactly as it was.

Usage: result_file_failures.py QUILAR CASE [NO_UNNAMED_FILES]
With NO_UNNAMED_FILES (the library no_unnamed_files.cpp builds) the run is made
as on a file system without unnamed files, where the writer names its
temporary file from the start. Exit status 0 when the case holds, 1 when it
does not, 77 when this machine cannot set the case up (no way to mount a small
file system, say).
"""
import os
import resource
import shutil
import signal
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing of the test is left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quilar_runner  # noqa: E402

SKIP = 77
OLD = b"an earlier result that must survive\r\n"
NOBODY = 65534

# Options of every run of the program (the environment that preloads the
# library without unnamed files).
RUN = {}


class CaseFailed(Exception):
    pass


def expect(condition, what, outcome=None):
    if not condition:
        raise CaseFailed(what + ("" if outcome is None else ": %r" % outcome))


def expect_reported_failure(outcome, operation, name):
    expect(outcome.status == 1, "exit status 1", outcome)
    report = outcome.stderr.decode("latin-1")
    expect(report.count("\n") == 1, "one line of report, nothing else", outcome)
    expect(operation in report, "the report names the operation '%s'" % operation, outcome)
    expect(name in report, "the report names the file '%s'" % name, outcome)


def folder_missing(quilar):
    """FILE names a file in a folder that does not exist."""
    with quilar_runner.Folder() as folder:
        folder.write("Quifile.dat", quilar_runner.parameter_file(FILE="gone/r.out"))
        outcome = quilar_runner.run(quilar, folder, **RUN)
        expect_reported_failure(outcome, "create", "gone/r.out")
        expect(folder.entries() == ["Quifile.dat"], "nothing created", folder.entries())


def no_write_permission(quilar):
    """The result file's folder may not be written by the user of the run.

    The superuser ignores file modes, so the run is then made as the user
    nobody, from a copy of the program that this user can reach.
    """
    with quilar_runner.Folder() as folder:
        os.chmod(folder.path, 0o755)
        program = folder.file("quilar")
        shutil.copy(quilar, program)
        folder.write("Quifile.dat", quilar_runner.parameter_file(FILE="ro/r.out"))
        os.mkdir(folder.file("ro"))
        folder.write("ro/r.out", OLD)
        os.chmod(folder.file("ro"), 0o555)
        user = {}
        if os.geteuid() == 0:
            user = dict(user=NOBODY, group=NOBODY, extra_groups=[])
        outcome = quilar_runner.run(program, folder, **user, **RUN)
        expect_reported_failure(outcome, "create", "ro/r.out")
        expect(folder.entries("ro") == ["r.out"], "no temporary file", folder.entries("ro"))
        expect(folder.read("ro/r.out") == OLD, "the earlier result intact")


def file_size_limit(quilar):
    """A file size limit (ulimit -f) stops the write part of the way through.

    The program must see the write fail and report it, not be killed by the
    signal that the limit raises by default.
    """
    limit = 64 * 1024

    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    with quilar_runner.Folder() as folder:
        folder.write("Quifile.dat", quilar_runner.parameter_file(PRDELH="0.1", FINTIM="0.25"))
        folder.write("result.out", OLD)
        outcome = quilar_runner.run(quilar, folder, before_exec=limited, **RUN)
        expect_reported_failure(outcome, "write", "result.out")
        expect(folder.entries() == ["Quifile.dat", "result.out"], "no temporary file",
               folder.entries())
        expect(folder.read("result.out") == OLD, "the earlier result intact")


def disk_full(quilar):
    """The result file's folder is a file system too small for the result.

    A small tmpfs is mounted in a mount namespace of its own, so nothing is
    left mounted; the checks run inside it (see inside_full_disk).
    """
    for unshare in (["unshare", "--mount"], ["unshare", "--mount", "--map-root-user"]):
        try:
            probe = subprocess.run(unshare + ["true"], capture_output=True)
        except FileNotFoundError:
            return SKIP
        if probe.returncode == 0:
            break
    else:
        return SKIP
    inside = subprocess.run(unshare + [sys.executable, os.path.abspath(__file__), quilar,
                                       "inside_full_disk"] + sys.argv[3:], capture_output=True)
    sys.stdout.buffer.write(inside.stdout)
    sys.stderr.buffer.write(inside.stderr)
    return inside.returncode


def inside_full_disk(quilar):
    with quilar_runner.Folder() as folder:
        mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", folder.path],
                               capture_output=True)
        if mount.returncode != 0:
            return SKIP
        try:
            folder.write("Quifile.dat", quilar_runner.parameter_file(PRDELH="0.1",
                                                                     FINTIM="0.25"))
            folder.write("result.out", OLD)
            outcome = quilar_runner.run(quilar, folder, **RUN)
            expect_reported_failure(outcome, "write", "result.out")
            expect(b"space" in outcome.stderr, "the report says the disk is full", outcome)
            expect(folder.entries() == ["Quifile.dat", "result.out"], "no temporary file",
                   folder.entries())
            expect(folder.read("result.out") == OLD, "the earlier result intact")
        finally:
            subprocess.run(["umount", folder.path])


def result_is_a_folder(quilar):
    """FILE names an existing folder: the finished file cannot take its place."""
    with quilar_runner.Folder() as folder:
        folder.write("Quifile.dat", quilar_runner.parameter_file())
        os.mkdir(folder.file("result.out"))
        outcome = quilar_runner.run(quilar, folder, **RUN)
        expect_reported_failure(outcome, "rename", "result.out")
        expect(folder.entries() == ["Quifile.dat", "result.out"], "no temporary file",
               folder.entries())
        expect(folder.entries("result.out") == [], "the folder untouched")


# A long run that writes a result of about 126 MB: 102 layers, every variable,
# 7201 print times.
LONG_RUN = dict(FILE="w2.out", INC="102", PRDELH="0.1", FINTIM="30.0")


def unnamed_files_possible(path):
    try:
        os.close(os.open(path, os.O_TMPFILE | os.O_WRONLY, 0o600))
        return True
    except OSError:
        return False


def killed_while_writing(quilar):
    """SIGKILL while the result file is being written.

    The run is watched through /proc until the file it writes in the result's
    folder holds a few megabytes, then killed; the kill cannot be handled, so
    whatever it leaves is what a power cut would leave.
    """
    with quilar_runner.Folder() as folder:
        if not unnamed_files_possible(folder.path):
            # The writer then names its file from the start; nothing can remove
            # that name after a SIGKILL.
            print("the file system of %s has no unnamed files (O_TMPFILE)" % folder.path)
            return SKIP
        folder.write("Quifile.dat", quilar_runner.parameter_file(**LONG_RUN))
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

        outcome = quilar_runner.run(quilar, folder, timeout=600, watch=watch)
        expect("size" in seen, "the run was caught while writing", outcome)
        expect(outcome.status == -signal.SIGKILL, "the run ended by SIGKILL", outcome)
        expect(folder.entries() == ["Quifile.dat", "w2.out"], "no temporary file",
               folder.entries())
        expect(folder.read("w2.out") == OLD, "the earlier result intact")


CASES = {f.__name__: f for f in (folder_missing, no_write_permission, file_size_limit,
                                  disk_full, inside_full_disk, result_is_a_folder,
                                  killed_while_writing)}


def main():
    quilar = os.path.abspath(sys.argv[1])
    case = sys.argv[2]
    if len(sys.argv) > 3:
        if not os.path.isfile(sys.argv[3]):
            print("FAIL %s: no library %s" % (case, sys.argv[3]))
            return 1
        env = dict(os.environ, LD_PRELOAD=os.path.abspath(sys.argv[3]))
        # The sanitizer runtime wants to come first; the preloaded library
        # only stands in front of open.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"),
                                                     "verify_asan_link_order=0"]))
        RUN["env"] = env
    try:
        status = CASES[case](quilar)
    except CaseFailed as failure:
        print("FAIL %s: %s" % (case, failure))
        return 1
    if status == SKIP:
        print("SKIP %s: cannot be set up here" % case)
        return SKIP
    if status:
        return status
    print("PASS %s" % case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
