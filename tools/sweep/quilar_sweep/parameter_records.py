"""Edits the records of a parameter file the way the program will read them.

A lookup takes the first record whose first n characters equal the key (n the
key's length), so the key B is found in a BD record that comes first and DE in
a DELTA record. A value is therefore set in exactly the record the program
reads for its key, and only when that record is the key's own (the key is
followed by a blank or ends the record): writing into the BD record to set B
would silently change BD.

The file is held as text with one character per byte (latin-1), so that every
byte that is not edited stays as it was, line ends included.
"""

from .field_text import WIDTH

VALUE_COLUMN = 10  # columns 1 to 9 are never read for a value


class RecordError(Exception):
    """The key's value cannot be set without changing another parameter."""


class ParameterRecords:
    def __init__(self, text):
        lines = text.split("\n")
        self._final_line_end = lines[-1] == ""
        if self._final_line_end:
            lines.pop()
        # A record's data ends at its first carriage return; what follows up
        # to the line feed belongs to no field and is kept as it is.
        self._data, self._tails = [], []
        for line in lines:
            cut = line.find("\r")
            self._data.append(line if cut < 0 else line[:cut])
            self._tails.append("" if cut < 0 else line[cut:])
        self._line_end = "\r\n" if self._tails and self._tails[0] == "\r" else "\n"

    def text(self):
        lines = [data + tail for data, tail in zip(self._data, self._tails)]
        if self._final_line_end:
            return "".join(line + "\n" for line in lines)
        return "\n".join(lines)

    def record_read_for(self, key):
        """Index of the record the program reads for key, or None."""
        return next((i for i, data in enumerate(self._data) if data.startswith(key)), None)

    def set(self, key, kind, field):
        """Writes field as key's value: into the record the program reads for
        key, or into a new last record when no record matches."""
        index = self.record_read_for(key)
        if index is None:
            self._append(key + " " * (VALUE_COLUMN - 1 - len(key)) + field)
            return
        data = self._data[index]
        if len(data) > len(key) and data[len(key)] not in " \t":
            raise RecordError(
                "quilar reads %s from line %d, which is the record of %s; put a record "
                "of %s before that line in the base file"
                % (key, index + 1, data[:VALUE_COLUMN - 1].split()[0], key))
        start = VALUE_COLUMN - 1
        rest = data[start + WIDTH[kind]:]
        head = data[:start].ljust(start)
        self._data[index] = head + (field.ljust(WIDTH[kind]) + rest if rest else field)

    def _append(self, record):
        # A last line without its line end gets the file's own, like the new one.
        if self._data and not self._final_line_end and not self._tails[-1]:
            self._tails[-1] = self._line_end[:-1]
        self._data.append(record)
        self._tails.append(self._line_end[:-1])
        self._final_line_end = True
