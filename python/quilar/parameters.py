"""A parameter file of QUILAR, read and written by the program's own rules.

A value is what the run's lookup reads: the first record that begins with the
key (so B is found in a BD record above it), in the key's fixed columns. A value
is set into exactly that record's columns by the library's writer, in a text
that the program reads back as exactly that value; every other byte stays as it
was. A value that the columns cannot hold exactly is refused, with the nearest
values that fit.
"""

import numbers
import os

import pandas as pd

from quilar import _quilar

# key -> the parameter's description (kind, columns, meaning, unit, when read).
PARAMETERS = {p["key"]: p for p in _quilar.parameter_table()}


class SettingError(ValueError):
    """A value that cannot be set: its field cannot hold it exactly (`below` and
    `above` are then the nearest values that fit, with their texts), or the record
    the program reads for the key belongs to another key."""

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


def known_key(key):
    if key not in PARAMETERS:
        like = [k for k in PARAMETERS if k.lower() == str(key).lower()]
        hint = f" (keys are compared character by character: {like[0]})" if like else ""
        raise KeyError(f"{key!r} is not a parameter key of quilar{hint}")
    return PARAMETERS[key]


def _setting_value(key, value):
    """The value as the writer takes it: a float for a real, an int for an integer,
    bytes for a text; a str of a number is the value it stands for ("3e-7" the
    double nearest to 3e-7), as the library reads a user's text."""
    kind = known_key(key)["kind"]
    if kind == "text":
        if isinstance(value, (bytes, bytearray)):
            return bytes(value)
        if isinstance(value, (str, os.PathLike)):
            return os.fsencode(value)
    elif isinstance(value, str):
        read = _quilar.read_setting(key, value)
        if not read["ok"]:
            raise SettingError(key, value, read["message"])
        return read["value"]
    elif isinstance(value, bool):
        pass
    elif kind == "integer" and isinstance(value, numbers.Integral):
        return int(value)
    elif kind == "integer" and isinstance(value, numbers.Real) and float(value).is_integer():
        return int(value)
    elif kind == "real" and isinstance(value, numbers.Real):
        return float(value)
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
            with open(path, "rb") as f:
                data = f.read()
            name = name or os.fspath(path)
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

    def set(self, values=None, /, **more):
        """Sets several values at once (a dict, or keywords): all of them, or, when one
        cannot be set, none (SettingError). Returns the Parameters."""
        settings = dict(values or {}, **more)
        pairs = [(key, _setting_value(key, value)) for key, value in settings.items()]
        edit = _quilar.set_parameters(self.bytes, pairs)
        if not edit["ok"]:
            refused = next(s for s in edit["settings"] if not s["ok"])
            raise SettingError(refused["key"], settings[refused["key"]], refused["message"],
                               refused["field"])
        object.__setattr__(self, "bytes", edit["bytes"])
        return self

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
        """Writes the file's bytes; returns the path."""
        with open(path, "wb") as f:
            f.write(self.bytes)
        return path

    @property
    def text(self):
        """The file as text (bytes that are no UTF-8 kept as surrogates)."""
        return os.fsdecode(self.bytes)

    def __repr__(self):
        return f"<quilar.Parameters {self.name!r}: {len(self.bytes)} bytes>"
