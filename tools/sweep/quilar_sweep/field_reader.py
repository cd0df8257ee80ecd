"""Asks quilar-field, the program's own parameter reader and writer, what
quilar reads and how to write what it should read.

Nothing here interprets or writes a field itself: which text a value gets,
which record it goes into, whether a cell stands for a value at all, and what
every lookup of a parameter file yields, is always the answer of the C++ code
that quilar runs.
"""

import collections
import subprocess

# One parameter as a lookup of a whole file leaves it.
Lookup = collections.namedtuple("Lookup", "key kind read status line value")

# What quilar-field set-rows made of one row: the values quilar must read back
# (key -> value as lookup prints it) and the refusals, (key, message) pairs.
RowAnswer = collections.namedtuple("RowAnswer", "values refusals")


class FieldReaderError(Exception):
    """quilar-field could not be run or gave an answer it should not give."""


class FieldReader:
    def __init__(self, helper):
        self.helper = helper

    def _run(self, arguments, data=b"", cwd=None):
        try:
            done = subprocess.run([self.helper] + arguments, input=data, capture_output=True,
                                  cwd=cwd)
        except OSError as error:
            raise FieldReaderError("cannot run %s: %s" % (self.helper, error.strerror or error))
        if done.returncode != 0:
            raise FieldReaderError("%s %s failed: %s" % (
                self.helper, arguments[0], done.stderr.decode("utf-8", "backslashreplace").strip()))
        return done.stdout.decode("utf-8", "backslashreplace").splitlines()

    def lookup(self, path):
        """The lookups of the parameter file at path: an ordered dict key ->
        Lookup, or None when the file cannot be opened."""
        return self._parse_lookups(self._run(["lookup", path]), 1)[0]

    def lookup_in(self, folder, names):
        """The same for each of the files of folder that names gives (names
        without line ends), in order; their names go through standard input,
        so that any number of them can be asked about at once."""
        if not names:
            return []
        data = "".join(name + "\n" for name in names).encode()
        return self._parse_lookups(self._run(["lookup", "-"], data, cwd=folder), len(names))

    def _parse_lookups(self, lines, count):
        files, current = [], collections.OrderedDict()
        opened = True
        for line in lines:
            if line == "end":
                files.append(current if opened else None)
                current, opened = collections.OrderedDict(), True
            elif line == "cannot-open":
                opened = False
            else:
                key, kind, read, status, number, value = line.split(" ")
                current[key] = Lookup(key, kind, read == "read", status, int(number), value)
        if len(files) != count:
            raise FieldReaderError("quilar-field lookup answered for %d of %d files"
                                   % (len(files), count))
        return files

    def set_rows(self, base, folder, keys, rows):
        """Writes folder/n.dat for row n of rows (lists of cell texts, one for
        each key) when all its values can be set into base; gives a RowAnswer
        for each row."""
        data = b"".join(cell.encode("utf-8") + b"\0" for cells in rows for cell in cells)
        answers, values, refusals = [], {}, []
        for line in self._run(["set-rows", base, folder] + list(keys), data):
            if line == "end":
                answers.append(RowAnswer(values, refusals))
                values, refusals = {}, []
                continue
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
