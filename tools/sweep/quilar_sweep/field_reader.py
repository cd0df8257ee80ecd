"""Asks quilar-field, the program's own parameter reader, what quilar reads.

Nothing here interprets a field itself: whether a text gives the intended
number, and what every lookup of a parameter file yields, is always the
answer of the C++ code that quilar runs.
"""

import collections
import subprocess

# One parameter as a lookup of a whole file leaves it.
Lookup = collections.namedtuple("Lookup", "key kind read status line value")


class FieldReaderError(Exception):
    """quilar-field could not be run or gave an answer it should not give."""


class FieldReader:
    def __init__(self, helper):
        self.helper = helper

    def _run(self, arguments, text=None):
        try:
            done = subprocess.run([self.helper] + arguments, input=text, capture_output=True,
                                  text=True, encoding="latin-1")
        except OSError as error:
            raise FieldReaderError("cannot run %s: %s" % (self.helper, error))
        if done.returncode != 0:
            raise FieldReaderError("%s %s failed: %s" % (self.helper, arguments[0],
                                                         done.stderr.strip()))
        return done.stdout.splitlines()

    def read_fields(self, kind, fields):
        """For each field text (as it stands from column 10): the value text
        quilar-field prints for it, or None when the program cannot read it."""
        if not fields:
            return []
        answers = self._run(["read", kind], "".join(field + "\n" for field in fields))
        if len(answers) != len(fields):
            raise FieldReaderError("quilar-field read gave %d answers for %d fields"
                                   % (len(answers), len(fields)))
        return [answer[len("value "):] if answer.startswith("value ") else None
                for answer in answers]

    def lookup(self, paths):
        """For each parameter file: an ordered dict key -> Lookup, or None when
        the file cannot be opened."""
        lines = self._run(["lookup"] + list(paths))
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
        if len(files) != len(paths):
            raise FieldReaderError("quilar-field lookup answered for %d of %d files"
                                   % (len(files), len(paths)))
        return files
