"""The programs under test and how a test runs one.

ctest gives the build under test as QUILAR_BUILD (its bin/ holds every
program); by hand it is the repository's build/. A program's own variable
(QUILAR for quilar, QUILAR_CHECK for quilar-check, ...) names another file
for it, as the Python module's tests and the page's take them. What else a
test needs of the build (a preloaded library, a sample writer) ctest gives by
a variable of its own.
"""
import os
import re
import subprocess

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(os.environ.get("QUILAR_BUILD", os.path.join(SOURCE, "build")))


def program(name):
    """The path of the build's program `name` (quilar, quilar-check, ...)."""
    variable = name.upper().replace("-", "_")
    return os.path.abspath(os.environ.get(variable, os.path.join(BUILD, "bin", name)))


def cmake():
    """The cmake of the build under test (QUILAR_CMAKE), for a test that
    installs it; cmake on the PATH by hand."""
    return os.environ.get("QUILAR_CMAKE", "cmake")


def built(variable):
    """The file of the build that ctest names by `variable` (a preloaded
    library, a test's own program); None where it names none."""
    path = os.environ.get(variable)
    return os.path.abspath(path) if path else None


def cache_value(name):
    """A setting of the build's CMakeCache.txt (QUILAR_SANITIZE, ...), or None."""
    try:
        with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
            found = re.search(r"^%s:[A-Z]+=(.*)$" % re.escape(name), f.read(), re.M)
    except OSError:
        return None
    return found.group(1) if found else None


def sanitized():
    """Whether the build's programs run under the sanitizers: every memory
    access checked, several times the time and the memory of a release build."""
    return any(cache_value(option) in ("ON", "TRUE", "1")
               for option in ("QUILAR_SANITIZE", "QUILAR_THREAD_SANITIZE"))


def run(command, cwd=None, *, text=False, timeout=300, **options):
    """The command (a program and its arguments) in `cwd` with no standard
    input unless given: its exit status, standard output and standard error."""
    if "input" not in options:
        options.setdefault("stdin", subprocess.DEVNULL)
    if "stdout" not in options and "stderr" not in options:
        options["capture_output"] = True
    return subprocess.run(words(command), cwd=cwd, text=text, timeout=timeout, **options)


def words(command):
    """A command's words for subprocess: texts, bytes and paths as they are,
    anything else (a number) as its str."""
    return [w if isinstance(w, (str, bytes, os.PathLike)) else str(w) for w in command]
