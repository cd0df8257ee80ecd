"""Asks quilar-field, the program's own parameter reader and writer, what
quilar reads and how to write what it should read.

Nothing here interprets or writes a field itself: which text a value gets,
which record it goes into, whether a cell stands for a value at all, and what
every lookup of a parameter file yields, is always the answer of the C++ code
that quilar runs.
"""

import collections
import subprocess

# One parameter as a lookup of a whole file leaves it; text is the line
# quilar-field printed for it, so that two lookups are equal when their texts are.
Lookup = collections.namedtuple("Lookup", "key kind read status line value text")

# What quilar-field set-rows made of one row: the values quilar must read back
# (key -> value as lookup prints it), the refusals, (key, message) pairs, and,
# when there are none, the bytes of the file made and its lookups (an ordered
# dict key -> the text of its Lookup, which parse_lookup reads; most are
# compared as texts alone); both None for a refused row.
RowAnswer = collections.namedtuple("RowAnswer", "values refusals data lookups")


class FieldReaderError(Exception):
    """quilar-field could not be run or gave an answer it should not give."""


class FieldReader:
    def __init__(self, helper):
        self.helper = helper

    def _run(self, arguments, data=b""):
        """The bytes quilar-field printed."""
        try:
            done = subprocess.run([self.helper] + arguments, input=data, capture_output=True)
        except OSError as error:
            raise FieldReaderError("cannot run %s: %s" % (self.helper, error.strerror or error))
        if done.returncode != 0:
            raise FieldReaderError("%s %s failed: %s" % (
                self.helper, arguments[0], done.stderr.decode("utf-8", "backslashreplace").strip()))
        return done.stdout

    def lookup(self, path):
        """The lookups of the parameter file at path: an ordered dict key ->
        Lookup, or None when the file cannot be opened."""
        lookups, opened = collections.OrderedDict(), True
        for line in _text(self._run(["lookup", path])).splitlines():
            if line == "cannot-open":
                opened = False
            elif line != "end":
                _add_lookup(lookups, line)
        return lookups if opened else None

    def set_rows(self, base, keys, rows):
        """What the program's writer makes of base with each row of rows
        (lists of cell texts, one for each key) set into it: a RowAnswer for
        each row, with the file's bytes and their lookups when every value
        could be set."""
        data = b"".join(cell.encode("utf-8") + b"\0" for cells in rows for cell in cells)
        out = self._run(["set-rows", base] + list(keys), data)
        answers, values, refusals, made, lookups = [], {}, [], None, None
        at = 0
        while at < len(out):
            end = out.find(b"\n", at)
            if end < 0:
                raise FieldReaderError("quilar-field set-rows ended in the middle of a line")
            line = _text(out[at:end])
            at = end + 1
            if line == "end":
                answers.append(RowAnswer(values, refusals, made, lookups))
                values, refusals, made, lookups = {}, [], None, None
            elif lookups is not None:
                lookups[line[:line.find(" ")]] = line
            elif line.startswith("file "):
                size = int(line[5:])
                made, at = out[at:at + size], at + size
                lookups = collections.OrderedDict()
            else:
                kind, key, rest = (line.split(" ", 2) + [""])[:3]
                if kind == "value":
                    values[key] = rest
                elif kind == "refused":
                    refusals.append((key, rest))
                else:
                    raise FieldReaderError("quilar-field set-rows gave %r" % line)
        if len(answers) != len(rows):
            raise FieldReaderError("quilar-field set-rows answered for %d of %d rows"
                                   % (len(answers), len(rows)))
        return answers


def _text(data):
    return data.decode("utf-8", "backslashreplace")


def parse_lookup(line):
    """The Lookup of a line of quilar-field lookup."""
    try:
        key, kind, read, status, number, value = line.split(" ")
        return Lookup(key, kind, read == "read", status, int(number), value, line)
    except ValueError:
        raise FieldReaderError("quilar-field gave the lookup %r" % line)


def _add_lookup(lookups, line):
    lookup = parse_lookup(line)
    lookups[lookup.key] = lookup
