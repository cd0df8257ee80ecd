"""What quilar-sensitivity and quilar-fit share as commands: finding the
Python module quilar (their library) beside them, the exit statuses, the
warnings on standard error, the output folder and its files, written as every
file of QUILAR is written (whole, or the old one left as it was)."""

import argparse
import importlib.util
import os
import signal
import sys
import warnings

EXIT_OK, EXIT_FAILED, EXIT_INPUT, EXIT_USAGE, EXIT_NOT_CONVERGED = 0, 1, 2, 3, 4
DEBIAN_PYTHON = "/usr/bin/python3"


class CommandError(Exception):
    """Ends the command with one line on standard error and an exit status."""

    def __init__(self, message, status):
        super().__init__(message)
        self.status = status


class Parser(argparse.ArgumentParser):
    """A wrong command line ends with the usage and exit status 3, as the
    other tools of QUILAR end."""

    def error(self, message):
        self.print_usage(sys.stderr)
        print("%s: %s" % (self.prog, message), file=sys.stderr)
        sys.exit(EXIT_USAGE)


def _module_places(here):
    """Where the module quilar may be, beside the command: the build tree's
    python/, and the folder the install wrote down in lib/quilar."""
    places = [os.path.join(here, "..", "python")]
    noted = os.path.join(here, "..", "lib", "quilar", "python-module-dir")
    try:
        with open(noted, encoding="utf-8") as f:
            places.append(os.path.join(here, "..", f.read().strip()))
    except OSError:
        pass
    return places


def import_quilar(command_path, program):
    """The module quilar: beside the command, else wherever python3 finds it.
    A missing module, numpy, pandas, scipy or matplotlib ends the command with
    one line that says what to install (exit status 1)."""
    here = os.path.dirname(os.path.realpath(command_path))
    for place in _module_places(here):
        if os.path.isfile(os.path.join(place, "quilar", "__init__.py")):
            sys.path.insert(0, os.path.abspath(place))
            break
    hint = "" if sys.executable == DEBIAN_PYTHON else (
        ", and run %s with %s (this is %s)" % (program, DEBIAN_PYTHON, sys.executable))
    try:
        import quilar
    except ImportError as missing:
        raise CommandError("the Python module quilar cannot be imported (%s): build it with "
                           "QUILAR (scripts/setup.sh python installs what it needs)%s"
                           % (missing, hint), EXIT_FAILED) from None
    for package, debian in (("scipy", "python3-scipy"), ("matplotlib", "python3-matplotlib")):
        if importlib.util.find_spec(package) is None:
            raise CommandError("%s is missing: install Debian's %s (scripts/setup.sh python "
                               "does)%s" % (package, debian, hint), EXIT_FAILED) from None
    return quilar


def add_common_options(parser, quilar_version):
    parser.add_argument("--version", action="version",
                        version="%s %s" % (parser.prog, quilar_version))
    parser.add_argument("--jobs", type=positive_int, default=None, metavar="N",
                        help="runs at a time (default: every core this process may use)")


def positive_int(text):
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%r is not a whole number" % text) from None
    if value < 1:
        raise argparse.ArgumentTypeError("%r is not 1 or more" % text)
    return value


def show_warnings(program, caught):
    """Every warning the library gave, one line each on standard error."""
    for w in caught:
        print("%s: warning: %s" % (program, str(w.message).replace("\n", " ")), file=sys.stderr)


def capture_warnings():
    recorder = warnings.catch_warnings(record=True)
    caught = recorder.__enter__()
    warnings.simplefilter("always")
    return recorder, caught


class OutputFolder:
    """The folder the command writes its files into, made when missing; each
    file written whole through a temporary file beside it (quilar-report's
    writer), removed again on SIGTERM, SIGINT and SIGHUP."""

    def __init__(self, path, program):
        from quilar_report.output_file import TemporaryWatch

        self.path = path
        self.program = program
        self.watch = TemporaryWatch()
        if os.path.exists(path) and not os.path.isdir(path):
            raise CommandError("cannot use '%s' as the output folder: it is no folder" % path,
                               EXIT_INPUT)
        try:
            os.makedirs(path, exist_ok=True)
        except OSError as error:
            raise CommandError("cannot create the output folder '%s': %s"
                               % (path, error.strerror), EXIT_INPUT) from None
        if not os.access(path, os.W_OK | os.X_OK):
            raise CommandError("cannot write into the output folder '%s': permission denied"
                               % path, EXIT_INPUT)
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            if signal.getsignal(number) is not signal.SIG_IGN:
                signal.signal(number, self._end_by_signal)

    def _end_by_signal(self, number, _frame):
        self.watch.remove_temporary()
        signal.signal(number, signal.SIG_DFL)
        os.kill(os.getpid(), number)

    def write(self, name, data):
        from quilar_report.output_file import ReplaceError, replace_file

        path = os.path.join(self.path, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        try:
            replace_file(path, data.encode("utf-8") if isinstance(data, str) else data,
                         self.watch)
        except ReplaceError as error:
            raise CommandError(str(error), EXIT_FAILED) from None
        return path


def csv_text(frame, index=False):
    """A frame as CSV with LF line ends, numbers in the shortest text that
    reads back as the same double."""
    return frame.to_csv(index=index, lineterminator="\n", float_format=None)
