"""summary.csv: one row per run with its values, how it ended, its warnings,
its final uptake and where its result file is.

The warnings are the lines the run wrote on standard error (its stderr.txt)
after "quilar: warning: ", one a line within the cell: what quilar did without
a word that was most likely not meant.

The final uptake is the last value of the TOTRT line of the run's result file
(a label, then one field per print time, of the widths the program's tables
give), written as
the shortest decimal that gives the same number back. A run under way in its
folder, or one whose folder holds another parameter file, has not finished.

A spreadsheet takes a cell that begins with =, +, - or @ (or a tab or carriage
return) for a formula; such a cell that is not a number gets a ' in front, so
that it is shown as the text it is and never evaluated. Numbers such as -3e-7
stay as they are.
"""

import collections
import csv
import os
import re

import quilar_tables

from .run_folders import folder_state, result_path, standard_error_path

SUMMARY = "summary.csv"

# The runs that have not finished (of them, those under way in their folders),
# those that ended with another exit status than 0, and those that warned.
Counts = collections.namedtuple("Counts", "unfinished busy failed warned")

_FORMULA_START = ("=", "+", "-", "@", "\t", "\r")
_NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")


def final_totrt(path):
    """The last TOTRT value of the result file at path, or None."""
    layout = quilar_tables.load()["result_file"]
    label_width, field_width = layout["label_width"], layout["field_width"]
    try:
        with open(path, "rb") as f:
            for line in f:
                line = line.rstrip(b"\r\n")
                if line[:label_width].rstrip(b" ") == b"TOTRT":
                    body = line[label_width:]
                    if len(body) < field_width or len(body) % field_width:
                        return None
                    return float(body[-field_width:])
    except (OSError, ValueError):
        return None
    return None


WARNING = b"quilar: warning: "


def run_warnings(path):
    """The warnings of the run whose standard error is at path, one a line."""
    try:
        with open(path, "rb") as f:
            lines = [line.rstrip(b"\r\n")[len(WARNING):] for line in f
                     if line.startswith(WARNING)]
    except OSError:
        return ""
    return b"\n".join(lines).decode("utf-8", "replace")


def spreadsheet_cell(text):
    """text as a cell that no spreadsheet evaluates."""
    if text.startswith(_FORMULA_START) and not _NUMBER.fullmatch(text):
        return "'" + text
    return text


def write_summary(outdir, keys, plans):
    """Writes OUTDIR/summary.csv; gives its Counts."""
    unfinished = busy = failed = warned = 0
    rows = [["run"] + list(keys) + ["exit_status", "warnings", "TOTRT", "result"]]
    for plan in plans:
        state = folder_state(outdir, plan)
        finished = state.kind == "finished"
        unfinished += not finished
        busy += state.kind == "busy"
        failed += finished and state.status != 0
        path = result_path(outdir, plan)
        has_result = finished and os.path.isfile(path)
        totrt = final_totrt(path) if has_result else None
        said = run_warnings(standard_error_path(outdir, plan)) if finished else ""
        warned += said != ""
        rows.append([plan.folder] + list(plan.cells) + [
            str(state.status) if finished else "",
            said,
            "" if totrt is None else repr(totrt),
            os.path.join(plan.folder, plan.result_name) if has_result else ""])
    temporary = os.path.join(outdir, SUMMARY + ".tmp")
    with open(temporary, "w", newline="", encoding="utf-8", errors="surrogateescape") as f:
        csv.writer(f, lineterminator="\n").writerows(
            [[spreadsheet_cell(cell) for cell in row] for row in rows])
    os.replace(temporary, os.path.join(outdir, SUMMARY))
    return Counts(unfinished, busy, failed, warned)
