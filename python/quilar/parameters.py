"""A parameter file of QUILAR, read and written by the program's own rules.

A value is what the run's lookup reads: the first record that begins with the
key (so B is found in a BD record above it), in the key's fixed columns. A value
is set into exactly that record's columns by the library's writer, in a text
that the program reads back as exactly that value; every other byte stays as it
was. A value that the columns cannot hold exactly is refused, with the nearest
values that fit, or, when asked for (nearest=True), the nearest value that fits
is written and a RoundedValueWarning says so.
"""

import math
import numbers
import os
import warnings

import numpy as np
import pandas as pd

from quilar import _quilar

# key -> the parameter's description (kind, columns, meaning, unit, when read).
PARAMETERS = {p["key"]: p for p in _quilar.parameter_table()}

# The integers the library's writer takes (its settings are of 64 bits; the
# fields hold 32).
_LOWEST_INTEGER = -2 ** 63
_HIGHEST_INTEGER = 2 ** 63 - 1


class SettingError(ValueError):
    """A value that cannot be set: its field cannot hold it exactly (`below` and
    `above` are then the nearest values that fit, with their texts), it is no
    value of the parameter's kind, or the record the program reads for the key
    belongs to another key."""

    def __init__(self, key, value, message, field=None):
        field = field or {}
        self.field = field
        self.key = key
        self.value = value
        self.message = message
        self.below = field.get("below")
        self.above = field.get("above")
        self.below_text = field.get("below_text")
        self.above_text = field.get("above_text")
        super().__init__(f"{key}: {message}")


class RoundedValueWarning(UserWarning):
    """Parameters.set(..., nearest=True) (or quilar.sweep(..., nearest=True)) wrote
    the nearest value a field can hold instead of the value given: `key`, `value`
    (as given), `written` (the value the run reads) and `text` (the field's
    characters). Silence it with
    warnings.simplefilter("ignore", quilar.RoundedValueWarning)."""

    def __init__(self, key, value, written, text, message):
        self.key = key
        self.value = value
        self.written = written
        self.text = text
        super().__init__(f"{key}: {message}")


def known_key(key):
    if not isinstance(key, str) or key not in PARAMETERS:
        like = [k for k in PARAMETERS if k.lower() == str(key).lower()]
        hint = f" (keys are compared character by character: {like[0]})" if like else ""
        raise KeyError(f"{key!r} is not a parameter key of quilar{hint}")
    return PARAMETERS[key]


def _read_text(key, value, text):
    """The value a user's text of it stands for, as the library reads it."""
    read = _quilar.read_setting(key, text)
    if not read["ok"]:
        raise SettingError(key, value, read["message"])
    return read["value"]


def _integer_value(key, value, whole):
    if _LOWEST_INTEGER <= whole <= _HIGHEST_INTEGER:
        return whole
    return _read_text(key, value, str(whole))


def _setting_value(key, value):
    """The one conversion of a user's value into what the library's writer takes:
    a float for a real, an int of at most 64 bits for an integer, bytes for a text.
    A str of a number is the value it stands for ("3e-7" the double nearest to
    3e-7), as the library reads a user's text; a number beyond a double or beyond
    64 bits is refused in the library's words, as its text would be. Anything
    that is no value of the kind raises SettingError."""
    kind = known_key(key)["kind"]
    if kind == "text":
        if isinstance(value, (bytes, bytearray)):
            return bytes(value)
        if isinstance(value, (str, os.PathLike)):
            return os.fsencode(value)
    elif isinstance(value, str):
        return _read_text(key, value, value)
    elif isinstance(value, (bool, np.bool_)):
        pass
    elif kind == "integer" and isinstance(value, numbers.Integral):
        return _integer_value(key, value, int(value))
    elif kind == "integer" and isinstance(value, numbers.Real):
        try:
            real = float(value)
        except OverflowError:
            real = math.nan
        if math.isfinite(real) and real.is_integer():
            return _integer_value(key, value, int(real))
    elif kind == "real" and isinstance(value, numbers.Integral):
        try:
            return float(value)
        except OverflowError:
            # An int beyond the doubles: the library's words for its digits.
            return _read_text(key, value, str(int(value)))
    elif kind == "real" and isinstance(value, numbers.Real):
        try:
            return float(value)
        except OverflowError:
            pass
    article = {"real": "a real", "integer": "an integer", "text": "a text"}[kind]
    raise SettingError(key, value, f"{value!r} is not {article} value")


class Parameters:
    """A parameter file (Quifile.dat): from a path, or from its text.

        p = quilar.Parameters("Quifile.dat")
        p["IMAX"]             # 3e-07, as the run reads it
        p["IMAX"] = 6e-7      # written as "6.E-7" into the IMAX record
        p.INC = 50            # the same, by attribute
        p.set(KM=0.03, CMIN="0.001")
        p.write("run-2/Quifile.dat")

    Keys are the program's (Kd, not KD). A real is a float, an integer an int, FILE
    a str; a str stands for a value as a user writes it ("3e-7", read as the decimal
    number it is).
    """

    def __init__(self, path=None, *, text=None, name=None):
        if (path is None) == (text is None):
            raise TypeError("give either the path of a parameter file or its text")
        if path is not None:
            # Opened as the run opens it: OSError for what the run would not
            # read (a FIFO at once, without waiting for a writer).
            data = _quilar.read_parameter_file(path)
            name = name or os.fsdecode(path)
        else:
            data = os.fsencode(text) if isinstance(text, str) else bytes(text)
        object.__setattr__(self, "bytes", data)
        object.__setattr__(self, "name", name or "Quifile.dat")

    # ---- Reading ------------------------------------------------------------------

    def _lookups(self):
        return {p["key"]: p for p in _quilar.read_parameters(self.bytes)}

    @staticmethod
    def _shown(lookup):
        """A lookup's value as Python shows it: FILE as a str without its blanks,
        a value that cannot be read as None."""
        if lookup["malformed"]:
            return None
        value = lookup["value"]
        return os.fsdecode(value.rstrip(b" ")) if isinstance(value, bytes) else value

    def __getitem__(self, key):
        known_key(key)
        found = self._lookups()[key]
        if found["malformed"]:
            raise ValueError(f"{self.name} line {found['line']}: the value of {key} cannot be "
                             "read (the run stops there)")
        return self._shown(found)

    def __getattr__(self, key):
        if key in PARAMETERS:
            return self[key]
        raise AttributeError(f"{type(self).__name__!s} has no attribute or parameter {key!r}")

    def keys(self):
        """The parameter keys, in the order of the program's lookups."""
        return list(PARAMETERS)

    def __iter__(self):
        return iter(PARAMETERS)

    def __contains__(self, key):
        return key in PARAMETERS

    def to_dict(self):
        """Every parameter's value as the run reads it (a malformed one as None)."""
        return {key: self._shown(p) for key, p in self._lookups().items()}

    def describe(self):
        """One row per parameter: value, kind, unit, meaning, the line of the record
        that supplied it (0 for none), whether a record was found, whether the run
        looks it up under the file's switches (B only when SWE is 2, DE only when SWF
        is 0), and whether its value cannot be read."""
        lookups = self._lookups()
        return pd.DataFrame([{
            "key": key, "value": self._shown(lookups[key]), "kind": PARAMETERS[key]["kind"],
            "unit": PARAMETERS[key]["unit"], "meaning": PARAMETERS[key]["meaning"],
            "line": lookups[key]["line"], "found": lookups[key]["found"],
            "read": lookups[key]["read"], "malformed": lookups[key]["malformed"],
        } for key in PARAMETERS]).set_index("key")

    # ---- Writing ------------------------------------------------------------------

    def set(self, values=None, /, *, nearest=False, **more):
        """Sets several values at once (a dict, or keywords): all of them, or, when one
        cannot be set, none (SettingError). With nearest=True a number that its
        field cannot hold exactly (np.linspace(1e-7, 3e-7, 7) gives several) is
        written as the nearest value that fits, and a RoundedValueWarning names
        each one; the default writes values exactly or not at all. Returns the
        Parameters."""
        for rounded in self._set(dict(values or {}, **more), nearest):
            warnings.warn(rounded, stacklevel=2)
        return self

    def _set(self, settings, nearest=False):
        """Sets the values; the RoundedValueWarning of every value rounded."""
        pairs = [(key, _setting_value(key, value)) for key, value in settings.items()]
        edit = _quilar.set_parameters(self.bytes, pairs, nearest=bool(nearest))
        if not edit["ok"]:
            refused = next(s for s in edit["settings"] if not s["ok"])
            raise SettingError(refused["key"], settings[refused["key"]], refused["message"],
                               refused["field"])
        object.__setattr__(self, "bytes", edit["bytes"])
        return [RoundedValueWarning(s["key"], settings[s["key"]], s["written"],
                                    s["field"]["text"].decode("latin-1"), s["message"])
                for s in edit["settings"] if s["rounded"]]

    def __setitem__(self, key, value):
        self.set({key: value})

    def __setattr__(self, key, value):
        if key in PARAMETERS:
            self[key] = value
        else:
            raise AttributeError(f"{key!r} is not a parameter key of quilar")

    def copy(self):
        """Another Parameters with the same bytes, to change apart."""
        return Parameters(text=self.bytes, name=self.name)

    def write(self, path):
        """Writes the file's bytes as every writer of QUILAR replaces a file: into a
        temporary file in the same folder, synced, then renamed over the old one,
        so that the old file stays whole on any failure (OSError, as a full disk
        gives it). Returns the path."""
        _quilar.write_file(path, self.bytes)
        return path

    @property
    def text(self):
        """The file as text (bytes that are no UTF-8 kept as surrogates)."""
        return os.fsdecode(self.bytes)

    def __repr__(self):
        return f"<quilar.Parameters {self.name!r}: {len(self.bytes)} bytes>"
