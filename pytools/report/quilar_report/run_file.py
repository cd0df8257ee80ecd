"""The run's parameter file, for what the result file does not record: the
switches, read by the program's own lookups (quilar-field lookup), and the
run's warnings, as quilar prints them on standard error (quilar-check
--warnings follows the run's start-up and step loop with the run's own code).

The parameter file is the one given, or else Quifile.dat beside the result
file when its FILE names that result file, as it does in the folder where the
run was made.
"""

import os
import subprocess

PARAMETER_FILE = "Quifile.dat"
WARNING = "quilar: warning: "
SWITCHES = ("SWA", "SWB", "SWC", "SWD", "SWE", "SWF")


class RunFile:
    """path: the parameter file; switches: {key: value} as the run reads them
    (None for a key no record gives, which keeps its start value 0);
    warnings: the run's warnings, each the line quilar prints after
    "quilar: warning: " (None when they could not be had, with `trouble`
    saying why)."""

    def __init__(self, path, switches, warnings, trouble=None):
        self.path = path
        self.switches = switches
        self.warnings = warnings
        self.trouble = trouble


def _lookups(quilar_field, path):
    """quilar-field lookup's lines of the file, by key, or None."""
    try:
        done = subprocess.run([quilar_field, "lookup", path], capture_output=True, text=True,
                              errors="replace")
    except OSError:
        return None
    if done.returncode != 0:
        return None
    return {line.split()[0]: line.split() for line in done.stdout.splitlines()
            if line != "end" and line.split()}


def _file_text(fields):
    """The 12 characters of FILE from a lookup line (hexadecimal bytes)."""
    try:
        return bytes.fromhex(fields[-1]).decode("latin-1")
    except (ValueError, IndexError):
        return ""


def beside(result_path, quilar_field):
    """Quifile.dat beside the result file when its FILE names it, else None."""
    candidate = os.path.join(os.path.dirname(result_path), PARAMETER_FILE)
    if not os.path.isfile(candidate):
        return None
    found = _lookups(quilar_field, candidate)
    if not found or "FILE" not in found:
        return None
    named = _file_text(found["FILE"]).strip(" ")
    return candidate if named == os.path.basename(result_path) else None


def read_run_file(path, quilar_field, quilar_check):
    found = _lookups(quilar_field, path)
    if found is None:
        return RunFile(path, {}, None, "quilar-field cannot read %s" % path)
    switches = {}
    for key in SWITCHES:
        fields = found.get(key)
        switches[key] = int(fields[-1]) if fields and fields[3] == "found" else None
    try:
        done = subprocess.run([quilar_check, "--warnings", path], capture_output=True,
                              text=True, errors="replace")
    except OSError as error:
        return RunFile(path, switches, None, "%s cannot be run (%s)" % (quilar_check,
                                                                     error.strerror))
    warnings = [line[len(WARNING):] for line in done.stdout.splitlines()
                if line.startswith(WARNING)]
    return RunFile(path, switches, warnings)
