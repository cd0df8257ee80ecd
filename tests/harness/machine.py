"""What this machine lets a test set up: flags that chattr sets (they need the
superuser and a file system that keeps them), device nodes, a mount namespace
for a small file system, a FIFO with a reader, a library preloaded into a
program. Where a test needs what the machine does not give, it is skipped;
ctest reads a run whose every test was skipped as skipped (conftest.py)."""
import contextlib
import os
import stat
import subprocess
import threading

import pytest


def chattr(path, change):
    """chattr +i, -a and the like; False where chattr is missing or cannot set
    the flag here."""
    try:
        return subprocess.run(["chattr", change, path], capture_output=True).returncode == 0
    except FileNotFoundError:
        return False


@contextlib.contextmanager
def flagged(path, flag):
    """The file or folder with the flag (i: immutable, a: append-only) set for
    the time of the block, or the test skipped where it cannot be set."""
    if not chattr(path, "+" + flag):
        pytest.skip("chattr cannot set +%s here (it needs the superuser and a file system "
                    "that keeps the flag)" % flag)
    try:
        yield path
    finally:
        chattr(path, "-" + flag)


def device_node(path, minor):
    """A character device of the memory driver (3 /dev/null, 7 /dev/full) at
    path, or the test skipped where no node can be made."""
    try:
        os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, minor))
    except OSError as error:
        pytest.skip("cannot make a device node here: %s" % error)
    return path


def mount_namespace():
    """The command that runs another in a mount namespace of its own (as the
    user, or as root of a user namespace), or the test skipped where none can
    be made."""
    for unshare in (["unshare", "--mount"], ["unshare", "--mount", "--map-root-user"]):
        try:
            if subprocess.run(unshare + ["true"], capture_output=True).returncode == 0:
                return unshare
        except FileNotFoundError:
            pytest.skip("no unshare")
    pytest.skip("no mount namespace can be made here")


@contextlib.contextmanager
def fifo_reader(fifo):
    """A reader of the FIFO for the time of the block, which gets a list that
    holds, after the block, everything written into the FIFO. Once a writer of
    the test's own gets in the reader is there; that writer is held open
    through the block, so that the reader's end of file waits for the writers
    the block starts."""
    got = []
    reader = threading.Thread(target=lambda: got.append(open(fifo, "rb").read()))
    reader.start()
    while True:
        try:
            held = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
            break
        except OSError:
            threading.Event().wait(0.001)
    try:
        yield got
    finally:
        os.close(held)
        reader.join()


def preloaded(*libraries, env=None, **variables):
    """The environment (this one, or `env`) with the libraries preloaded into
    the programs it starts, and more variables set. The sanitizers' runtime
    wants to come first; the libraries only stand in front of a few calls."""
    env = dict(os.environ if env is None else env, **variables)
    env["LD_PRELOAD"] = " ".join(filter(None, [env.get("LD_PRELOAD"), *libraries]))
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"),
                                                 "verify_asan_link_order=0"]))
    return env
