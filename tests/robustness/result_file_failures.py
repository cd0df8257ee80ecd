#!/usr/bin/env python3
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

Usage: result_file_failures.py QUILAR CASE [NO_UNNAMED_FILES] [--raise-signal RAISE_SIGNAL]
With NO_UNNAMED_FILES (the library no_unnamed_files.cpp builds) the run is made
as on a file system without unnamed files, where the writer names its
temporary file from the start. RAISE_SIGNAL (raise_signal.cpp) is needed by
the signal cases. Exit status 0 when the case holds, 1 when it does not, 77
when this machine cannot set the case up (no way to mount a small file
system, say).
"""
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import threading

sys.dont_write_bytecode = True  # nothing of the test is left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quilar_runner  # noqa: E402

SKIP = 77
OLD = b"an earlier result that must survive\r\n"
NOBODY = 65534

# Options of every run of the program (the environment that preloads the
# library without unnamed files).
RUN = {}
# The library that raises a signal at a chosen moment, for the signal cases.
RAISE_SIGNAL = []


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


def result_is_a_device(quilar):
    """FILE names a character device: the result goes into it, the node stays."""
    with quilar_runner.Folder() as folder:
        folder.write("Quifile.dat", quilar_runner.parameter_file(FILE="null.out"))
        try:
            os.mknod(folder.file("null.out"), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        except OSError as error:
            print("cannot make a device node: %s" % error)
            return SKIP
        outcome = quilar_runner.run(quilar, folder, **RUN)
        expect(outcome.status == 0, "exit status 0", outcome)
        expect(stat.S_ISCHR(os.lstat(folder.file("null.out")).st_mode),
               "the device is still a device")
        expect(folder.entries() == ["Quifile.dat", "null.out"], "no temporary file",
               folder.entries())


def chattr(path, change):
    """chattr +i, -a and the like; False where chattr is missing, or where the
    file system or the user cannot set the flag (it needs the superuser)."""
    try:
        return subprocess.run(["chattr", change, path], capture_output=True).returncode == 0
    except FileNotFoundError:
        return False


def flagged_result_file(quilar):
    """FILE names an immutable or append-only file, or a file in an
    append-only folder: the rename at the end would fail, so the run fails
    right after FILE is read, before the banner, and nothing is made."""
    cases = [("an immutable result file", "r.out", "i", "r.out"),
             ("an append-only result file", "r.out", "a", "r.out"),
             ("an append-only folder", ".", "a", "r.out"),
             ("a new file in an append-only folder", ".", "a", "new.out")]
    for what, flagged, flag, name in cases:
        with quilar_runner.Folder() as folder:
            os.mkdir(folder.file("out"))
            folder.write("Quifile.dat", quilar_runner.parameter_file(FILE="out/" + name,
                                                                     PRDELH="0.1",
                                                                     FINTIM="0.25"))
            folder.write("out/r.out", OLD)
            path = os.path.join(folder.file("out"), flagged)
            if not chattr(path, "+" + flag):
                print("cannot set the flag '%s' (chattr needs the superuser and a file "
                      "system that keeps it)" % flag)
                return SKIP
            try:
                outcome = quilar_runner.run(quilar, folder, **RUN)
                entries = folder.entries("out")
            finally:
                chattr(path, "-" + flag)
            expect_reported_failure(outcome, "rename", "out/" + name)
            expect(outcome.stdout == b"", "%s: nothing of the run" % what, outcome)
            expect(entries == ["r.out"], "%s: nothing made" % what, entries)
            expect(folder.read("out/r.out") == OLD, "%s: the earlier result intact" % what)


def reference_result(quilar, **changes):
    """The bytes of the result file of a plain run with these parameters."""
    with quilar_runner.Folder() as folder:
        folder.write("Quifile.dat", quilar_runner.parameter_file(**changes))
        outcome = quilar_runner.run(quilar, folder)
        expect(outcome.status == 0, "the reference run", outcome)
        return folder.read(changes.get("FILE", "result.out"))


def result_is_a_fifo(quilar):
    """FILE names a FIFO: a reader gets the whole result through it; without a
    reader the run fails at once instead of waiting for one."""
    changes = dict(FILE="fifo.out", PRDELH="0.1", FINTIM="0.25")
    expected = reference_result(quilar, **changes)
    with quilar_runner.Folder() as folder:
        folder.write("Quifile.dat", quilar_runner.parameter_file(**changes))
        fifo = folder.file("fifo.out")
        os.mkfifo(fifo)
        outcome = quilar_runner.run(quilar, folder, timeout=20, **RUN)
        expect_reported_failure(outcome, "open", "fifo.out")
        expect(stat.S_ISFIFO(os.lstat(fifo).st_mode), "the FIFO is still a FIFO")

        got = []
        reader = threading.Thread(target=lambda: got.append(open(fifo, "rb").read()))
        reader.start()
        # Once a writer of ours gets in, the reader is there; keeping it open
        # holds the reader's end of file back until the run is over.
        while True:
            try:
                held = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError:
                threading.Event().wait(0.001)
        try:
            outcome = quilar_runner.run(quilar, folder, timeout=60, **RUN)
        finally:
            os.close(held)
            reader.join()
        expect(outcome.status == 0, "exit status 0 with a reader", outcome)
        expect(got == [expected], "the reader got the whole result, %d bytes of %d" %
               (len(got[0]) if got else 0, len(expected)))
        expect(stat.S_ISFIFO(os.lstat(fifo).st_mode), "the FIFO is still a FIFO")
        expect(folder.entries() == ["Quifile.dat", "fifo.out"], "no temporary file",
               folder.entries())


def result_is_a_symlink(quilar):
    """FILE names a link to a result in another folder: the link stays, the
    file it leads to is replaced and keeps its mode."""
    expected = reference_result(quilar)
    with quilar_runner.Folder() as folder:
        folder.write("Quifile.dat", quilar_runner.parameter_file())
        os.mkdir(folder.file("data"))
        folder.write("data/target.out", OLD)
        os.chmod(folder.file("data/target.out"), 0o600)
        os.symlink("data/target.out", folder.file("result.out"))
        outcome = quilar_runner.run(quilar, folder, **RUN)
        expect(outcome.status == 0, "exit status 0", outcome)
        expect(os.path.islink(folder.file("result.out")) and
               os.readlink(folder.file("result.out")) == "data/target.out", "the link stays")
        expect(folder.read("data/target.out") == expected, "the target holds the result")
        expect(stat.S_IMODE(os.stat(folder.file("data/target.out")).st_mode) == 0o600,
               "the target keeps mode 600")
        expect(folder.entries() == ["Quifile.dat", "data", "result.out"] and
               folder.entries("data") == ["target.out"], "no temporary file",
               (folder.entries(), folder.entries("data")))


def private_result_file(quilar):
    """A result file only its owner may read stays so when it is replaced."""
    with quilar_runner.Folder() as folder:
        folder.write("Quifile.dat", quilar_runner.parameter_file())
        folder.write("result.out", OLD)
        os.chmod(folder.file("result.out"), 0o600)
        outcome = quilar_runner.run(quilar, folder, **RUN)
        expect(outcome.status == 0, "exit status 0", outcome)
        expect(folder.read("result.out") != OLD, "the result is replaced")
        expect(stat.S_IMODE(os.stat(folder.file("result.out")).st_mode) == 0o600,
               "the result keeps mode 600")


def long_result_name(quilar):
    """A result name as long as the file system takes (given on the command
    line, since FILE holds 12 characters) is written like any other."""
    with quilar_runner.Folder() as folder:
        folder.write("Quifile.dat", quilar_runner.parameter_file(FILE=""))
        longest = os.pathconf(folder.path, "PC_NAME_MAX")
        for length in (longest - 12, longest):
            name = "r" * length
            for _ in range(2):  # created, then replaced
                outcome = quilar_runner.run(quilar, folder, args=[name], **RUN)
                expect(outcome.status == 0, "a name of %d characters" % length, outcome)
            expect(folder.read(name).startswith(b" " * 12 + b"\r\n"), "the result is there")
            expect(folder.entries() == sorted(["Quifile.dat", name]), "no temporary file",
                   folder.entries())
            os.remove(folder.file(name))


def signalled(quilar, moment):
    """SIGTERM, SIGINT and SIGHUP at `moment` of the write: the run ends by the
    signal (or with 128 + its number), nothing of the new file is left, the
    earlier result is as it was."""
    if not RAISE_SIGNAL:
        print("FAIL: the signal cases need --raise-signal LIBRARY")
        return 1
    env = dict(RUN.get("env", os.environ))
    env["LD_PRELOAD"] = " ".join(filter(None, [env.get("LD_PRELOAD"), RAISE_SIGNAL[0]]))
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"),
                                                 "verify_asan_link_order=0"]))
    env["QUILAR_RAISE_AT"] = moment
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        env["QUILAR_RAISE_SIGNAL"] = str(int(number))
        with quilar_runner.Folder() as folder:
            folder.write("Quifile.dat", quilar_runner.parameter_file(PRDELH="0.1",
                                                                     FINTIM="0.25"))
            folder.write("result.out", OLD)
            outcome = quilar_runner.run(quilar, folder, env=env)
            expect(outcome.status in (-number, 128 + number),
                   "ended by %s" % signal.Signals(number).name, outcome)
            expect(folder.entries() == ["Quifile.dat", "result.out"],
                   "%s: no temporary file" % signal.Signals(number).name, folder.entries())
            expect(folder.read("result.out") == OLD, "the earlier result intact")


def signalled_while_writing(quilar):
    """A signal while the temporary file holds part of the result."""
    return signalled(quilar, "write:2")


def signalled_before_rename(quilar):
    """A signal once the temporary file is complete and named."""
    return signalled(quilar, "rename")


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
                                  killed_while_writing, result_is_a_device, result_is_a_fifo,
                                  result_is_a_symlink, private_result_file, long_result_name,
                                  flagged_result_file, signalled_while_writing,
                                  signalled_before_rename)}


def main():
    args = sys.argv[1:]
    if "--raise-signal" in args:
        at = args.index("--raise-signal")
        RAISE_SIGNAL.append(os.path.abspath(args[at + 1]))
        del args[at:at + 2]
    quilar = os.path.abspath(args[0])
    case = args[1]
    for library in args[2:] + RAISE_SIGNAL:
        if not os.path.isfile(library):
            print("FAIL %s: no library %s" % (case, library))
            return 1
    if len(args) > 2:
        env = dict(os.environ, LD_PRELOAD=os.path.abspath(args[2]))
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
