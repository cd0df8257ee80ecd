"""Turns the base file and the sweep table into the parameter file of every
run, and proves each one with the program's own reader before anything runs:
every swept key reads back exactly its intended value, and every other
parameter the program reads is what it is in the base file.

The files are made by the program's own writer and read back whole by its
lookups (quilar-field set-rows gives both), a batch of rows at a time, so that
a table of any length is made with a few calls. The batches go through
quilar-field on every core at once, a few batches ahead of the rows being
checked, so that at most ROWS_AT_A_TIME rows per core wait in memory."""

import collections
import concurrent.futures
import contextlib
import os

from .field_reader import parse_lookup
from .run_folders import RUN_FILES

import quilar_tables

ROWS_AT_A_TIME = 2000
# A batch smaller than this costs more in starting quilar-field than it saves.
FEWEST_ROWS_A_BATCH = 100

# cells: the row's cells; data: the bytes of its parameter file.
RunPlan = collections.namedtuple("RunPlan", "folder cells data result_name")


class PlanError(Exception):
    """One or more rows cannot be written; messages name the row and key."""

    def __init__(self, messages):
        super().__init__("\n".join(messages))
        self.messages = messages


def _row_name(number, line):
    return "row %d (line %d)" % (number, line)


def _result_name(lookup):
    """The result file's name as the program forms it from FILE: up to the
    first character of code 0, without leading and trailing blanks."""
    raw = bytes.fromhex(lookup.value).split(b"\0")[0].strip(b" ")
    return os.fsdecode(raw)


def _check_result_name(name, row):
    if not name:
        return "%s: FILE is blank or missing, so quilar would ask for a file name" % row
    if "/" in name or name in (".", "..") or name in RUN_FILES:
        return ("%s: FILE is %r; each run must write its result as a plain file name of "
                "its own in its folder (not %s)" % (row, name, ", ".join(RUN_FILES)))
    return None


def _source(lookup):
    return "line %d" % lookup.line if lookup.status != "not-found" else "its start value"


_UNREADABLE = ("malformed", "device-failure")


def _readable_texts(base):
    """The lookup texts of the base file that a generated file may repeat
    unquestioned: a key's lookup that leaves all as in the base file, where
    the base file's value can be read or is not read at all."""
    return {key: lookup.text for key, lookup in base.items()
            if not (lookup.read and lookup.status in _UNREADABLE)}


def _compare(row, settings, base, readable, generated):
    """Messages for what the program would read differently than intended,
    and the swept keys it would not read at all; generated holds the texts of
    the lookups of the row's file, readable those of _readable_texts(base)."""
    errors, unread = [], []
    for key, text in generated.items():
        if key not in settings and readable.get(key) == text:
            continue
        lookup = parse_lookup(text)
        if key in settings:
            if lookup.status != "found" or lookup.value != settings[key]:
                errors.append("%s, key %s: quilar would read %s instead of the intended "
                              "value" % (row, key, lookup.value))
            elif not lookup.read:
                unread.append(key)
            continue
        if not lookup.read:
            continue
        if lookup.status in _UNREADABLE:
            errors.append("%s: quilar cannot read the value of %s at line %d"
                          % (row, key, lookup.line))
        elif (lookup.status, lookup.value) != (base[key].status, base[key].value):
            errors.append("%s: setting %s would also change what quilar reads for %s: "
                          "%s instead of %s" % (row, " ".join(sorted(settings)), key,
                                                _source(lookup), _source(base[key])))
    message = _check_result_name(_result_name(parse_lookup(generated["FILE"])), row)
    if message:
        errors.append(message)
    return errors, unread


def _batch_size(rows, workers):
    """Rows a batch: the table spread over the workers, within the bounds."""
    share = -(-rows // max(1, workers))
    return max(FEWEST_ROWS_A_BATCH, min(ROWS_AT_A_TIME, share))


def _batches(base_path, table, reader, workers):
    """(start, rows, answers) of every batch in order, made by `workers`
    threads at most `workers` batches ahead of the caller."""
    size = _batch_size(len(table.rows), workers)
    starts = list(range(0, len(table.rows), size))

    def make(start):
        rows = table.rows[start:start + size]
        return start, rows, reader.set_rows(base_path, table.keys, [cells for _, cells in rows])

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, workers)) as pool:
        pending = collections.deque(pool.submit(make, start) for start in starts[:workers])
        following = iter(starts[workers:])
        try:
            while pending:
                done = pending.popleft().result()
                start = next(following, None)
                if start is not None:
                    pending.append(pool.submit(make, start))
                yield done
        finally:
            for future in pending:
                future.cancel()


def plan_runs(base_path, base, table, reader, workers=None):
    """(plans, unread) for every row of table, base being the lookups of the
    base file: unread maps a swept key that quilar does not read with the
    row's switches (quilar_tables.read_condition) to the number of rows in which it is
    not read. The files are made on `workers` cores (default: every core this
    process may use)."""
    if workers is None:
        workers = len(os.sched_getaffinity(0))
    errors, plans = [], []
    unread = collections.Counter()
    width = max(4, len(str(len(table.rows))))
    readable = _readable_texts(base)
    with contextlib.closing(_batches(base_path, table, reader, workers)) as batches:
        for start, rows, answers in batches:
            for i, ((line, cells), answer) in enumerate(zip(rows, answers)):
                number = start + i + 1
                row = _row_name(number, line)
                errors += ["%s, key %s: %s" % (row, key, message)
                           for key, message in answer.refusals]
                if answer.refusals:
                    continue
                row_errors, row_unread = _compare(row, answer.values, base, readable,
                                                  answer.lookups)
                errors += row_errors
                unread.update(row_unread)
                plans.append(RunPlan("run-%0*d" % (width, number), cells, answer.data,
                                     _result_name(parse_lookup(answer.lookups["FILE"]))))
    if errors:
        raise PlanError(errors)
    return plans, unread
