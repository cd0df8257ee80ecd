"""Turns the base file and the sweep table into the parameter file of every
run, and proves each one with the program's own reader before anything runs:
every swept key reads back exactly its intended value, and every other
parameter the program reads is what it is in the base file."""

import collections
import os
import tempfile

from .field_text import WIDTH, choose_fields
from .intended import CellError, intended
from .parameter_records import ParameterRecords, RecordError

# What a run folder holds besides the result file, which must not be one of them.
PARAMETER_FILE = "Quifile.dat"
RUN_FILES = (PARAMETER_FILE, "stdout.txt", "stderr.txt", "exit-status", "exit-status.tmp")

# The keys quilar looks up only under a switch, and that switch.
UNREAD_WHEN_NOT = {"B": "SWE is 2", "DE": "SWF is 0"}

RunPlan = collections.namedtuple("RunPlan", "folder cells text result_name")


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


def _compare(row, settings, base, generated):
    """Messages for what the program would read differently than intended,
    and the swept keys it would not read at all."""
    errors, unread = [], []
    for key, lookup in generated.items():
        if key in settings:
            if lookup.status != "found" or lookup.value != settings[key]:
                errors.append("%s, key %s: quilar would read %s instead of the intended "
                              "value" % (row, key, lookup.value))
            elif not lookup.read:
                unread.append(key)
            continue
        if not lookup.read:
            continue
        if lookup.status in ("malformed", "device-failure"):
            errors.append("%s: quilar cannot read the value of %s at line %d"
                          % (row, key, lookup.line))
        elif (lookup.status, lookup.value) != (base[key].status, base[key].value):
            errors.append("%s: setting %s would also change what quilar reads for %s: "
                          "%s instead of %s" % (row, " ".join(sorted(settings)), key,
                                                _source(lookup), _source(base[key])))
    message = _check_result_name(_result_name(generated["FILE"]), row)
    if message:
        errors.append(message)
    return errors, unread


def _lookup_texts(reader, texts):
    with tempfile.TemporaryDirectory(prefix="quilar-sweep-") as folder:
        paths = []
        for number, text in enumerate(texts, start=1):
            path = os.path.join(folder, "%d.dat" % number)
            with open(path, "wb") as f:
                f.write(text.encode("latin-1"))
            paths.append(path)
        return reader.lookup(paths)


def plan_runs(base_path, base, table, reader):
    """(plans, unread) for every row of table, base being the lookups of the
    base file: unread maps a swept key that quilar does not read with the
    row's switches (see UNREAD_WHEN_NOT) to the number of rows in which it is
    not read."""
    with open(base_path, "rb") as f:
        base_text = f.read().decode("latin-1")
    errors, wanted = [], []
    for number, (line, cells) in enumerate(table.rows, start=1):
        values = {}
        for key, cell in zip(table.keys, cells):
            try:
                values[key] = (base[key].kind,) + intended(base[key].kind, cell)
            except CellError as error:
                errors.append((number, "%s, key %s: %s" % (_row_name(number, line), key, error)))
        wanted.append(values)
    fields = choose_fields(reader, {v for values in wanted for v in values.values()})
    texts = []
    for number, ((line, cells), values) in enumerate(zip(table.rows, wanted), start=1):
        cell_of = dict(zip(table.keys, cells))
        records = ParameterRecords(base_text)
        # Shorter keys first, so that a record appended for B comes before one
        # appended for BD, and each key finds its own.
        for key in sorted(values, key=len):
            kind, _, expected = values[key]
            field = fields[(kind, expected)]
            if field is None:
                errors.append((number, "%s, key %s: %s cannot be written in the %d columns "
                                       "of a %s field so that quilar reads exactly that value"
                               % (_row_name(number, line), key, cell_of[key], WIDTH[kind],
                                  kind)))
                continue
            try:
                records.set(key, kind, field)
            except RecordError as error:
                errors.append((number, "%s, key %s: %s" % (_row_name(number, line), key, error)))
        texts.append(records.text())
    if errors:
        raise PlanError([message for _, message in sorted(errors, key=lambda e: e[0])])
    unread = collections.Counter()
    width = max(4, len(str(len(texts))))
    plans = []
    for number, ((line, cells), values, text, generated) in enumerate(
            zip(table.rows, wanted, texts, _lookup_texts(reader, texts)), start=1):
        row = _row_name(number, line)
        row_errors, row_unread = _compare(row, {k: v[2] for k, v in values.items()}, base,
                                          generated)
        errors += row_errors
        unread.update(row_unread)
        plans.append(RunPlan("run-%0*d" % (width, number), cells, text,
                             _result_name(generated["FILE"])))
    if errors:
        raise PlanError(errors)
    return plans, unread
