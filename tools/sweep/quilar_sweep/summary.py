"""summary.csv: one row per run with its values, how it ended, its final
uptake and where its result file is.

The final uptake is the last value of the TOTRT line of the run's result file
(a 12-character label, then one 15-character field per print time), written as
the shortest decimal that gives the same number back.
"""

import csv
import os

from .run_folders import exit_status, result_path

SUMMARY = "summary.csv"
LABEL_WIDTH = 12
FIELD_WIDTH = 15


def final_totrt(path):
    """The last TOTRT value of the result file at path, or None."""
    try:
        with open(path, "rb") as f:
            for line in f:
                line = line.rstrip(b"\r\n")
                if line[:LABEL_WIDTH].rstrip(b" ") == b"TOTRT":
                    body = line[LABEL_WIDTH:]
                    if len(body) < FIELD_WIDTH or len(body) % FIELD_WIDTH:
                        return None
                    return float(body[-FIELD_WIDTH:])
    except (OSError, ValueError):
        return None
    return None


def write_summary(outdir, keys, plans):
    """Writes OUTDIR/summary.csv; gives the number of runs that have not finished."""
    unfinished = 0
    rows = [["run"] + list(keys) + ["exit_status", "TOTRT", "result"]]
    for plan in plans:
        status = exit_status(outdir, plan)
        unfinished += status is None
        path = result_path(outdir, plan)
        has_result = status is not None and os.path.isfile(path)
        totrt = final_totrt(path) if has_result else None
        rows.append([plan.folder] + list(plan.cells) + [
            "" if status is None else str(status),
            "" if totrt is None else repr(totrt),
            os.path.join(plan.folder, plan.result_name) if has_result else ""])
    temporary = os.path.join(outdir, SUMMARY + ".tmp")
    with open(temporary, "w", newline="") as f:
        csv.writer(f, lineterminator="\n").writerows(rows)
    os.replace(temporary, os.path.join(outdir, SUMMARY))
    return unfinished
