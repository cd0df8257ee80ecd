"""The parameters an analysis varies or estimates, checked against the file.

A key is one of the program's real parameters (keys are compared as the
program compares them: Kd, not KD), read under the file's switches (B only
when SWE is 2, DE only when SWF is 0), in a record of its own; a range is
LOW:HIGH in the key's unit, or relative to the file's value (-50%:+100%), and
its ends are values the seven columns of a real field hold (rounded to the
nearest that do, which the analysis reports).
"""

import math
import re
from typing import NamedTuple, Optional

from quilar import _quilar
from quilar.field_values import nearest_value
from quilar.input_error import InputError
from quilar.parameters import PARAMETERS, Parameters

_PERCENT = re.compile(r"^\s*([+-]?(?:\d+(?:\.\d*)?|\.\d+))\s*%\s*$")


class Range(NamedTuple):
    key: str
    low: float           # the range's ends as the field holds them
    high: float
    value: float         # the file's value
    given: str           # the range as given ("IMAX=-50%:+100%")
    rounded: Optional[str] = None  # how the ends were rounded, where they were

    def scale(self, unit):
        """A point of the unit interval (0 LOW, 1 HIGH) in the parameter's unit."""
        return self.low + unit * (self.high - self.low)

    def unit_of(self, value):
        """Where a value lies in the range, 0 at LOW and 1 at HIGH."""
        return (value - self.low) / (self.high - self.low)


def check_key(parameters, key, lookups=None):
    """Refuses (InputError) a key that is no real parameter of the program, or
    that the run does not read under the file's switches, or whose record the
    writer cannot set (a record that belongs to another key). Returns the
    file's value of the key."""
    if key not in PARAMETERS:
        like = [k for k in PARAMETERS if k.lower() == str(key).lower()]
        hint = (f" (keys are compared character by character: {like[0]})" if like else "")
        raise InputError(f"{key!r} is not a parameter key of quilar{hint}")
    kind = PARAMETERS[key]["kind"]
    if kind != "real":
        raise InputError(f"{key} is not a real parameter (it is {'an' if kind == 'integer' else 'a'}"
                         f" {kind}): only real parameters are varied or estimated")
    lookups = lookups or parameters._lookups()
    found = lookups[key]
    if not found["read"]:
        raise InputError(f"{key} is not read under the file's switches "
                         f"({PARAMETERS[key]['read_when']}): its value would change nothing")
    if found["malformed"]:
        raise InputError(f"{parameters.name} line {found['line']}: the value of {key} cannot "
                         "be read")
    value = found["value"]
    edit = _quilar.set_parameters(parameters.bytes, [(key, float(value))])
    if not edit["ok"]:
        raise InputError(f"{key}: {edit['settings'][0]['message']}")
    return value


def _number(text, what):
    try:
        value = float(text)
    except ValueError:
        raise InputError(f"{what}: {text!r} is not a number") from None
    if not math.isfinite(value):
        raise InputError(f"{what}: {text!r} is not a finite number")
    return value


def _end(text, value, what):
    """An end of a range: a number in the key's unit, or a percentage of the
    file's value."""
    percent = _PERCENT.match(text)
    if percent:
        return value * (1.0 + float(percent.group(1)) / 100.0)
    return _number(text, what)


def parse_range(parameters, key, low, high=None, lookups=None):
    """A Range for `key`: low and high are numbers, or texts of a number or a
    percentage ("-50%"); high None means `low` is the text "LOW:HIGH"."""
    value = check_key(parameters, key, lookups)
    if high is None:
        text = str(low)
        if text.count(":") != 1:
            raise InputError(f"{key}={text}: a range is LOW:HIGH (3e-7:6e-7, or -50%:+100% of "
                             "the file's value)")
        low, high = text.split(":")
    given = f"{key}={low}:{high}"
    low_value = _end(str(low), value, given) if isinstance(low, str) else float(low)
    high_value = _end(str(high), value, given) if isinstance(high, str) else float(high)
    if not (math.isfinite(low_value) and math.isfinite(high_value)):
        raise InputError(f"{given}: the ends of a range are finite numbers")
    if not low_value < high_value:
        raise InputError(f"{given}: LOW ({low_value:.7g}) is not below HIGH ({high_value:.7g})")
    low_written = nearest_value(low_value)
    high_written = nearest_value(high_value)
    for end, written in ((low_value, low_written), (high_value, high_written)):
        if written is None:
            raise InputError(f"{given}: {end:.7g} is beyond what the seven columns of a real "
                             "field can write")
    if not low_written < high_written:
        raise InputError(f"{given}: the field holds one value only in this range "
                         f"({low_written:.7g}): widen it")
    rounded = None
    if (low_written, high_written) != (low_value, high_value):
        rounded = (f"{given}: the ends are written as {low_written:.7g} and {high_written:.7g}, "
                   "the nearest values the field holds")
    return Range(key, low_written, high_written, float(value), given, rounded)


def base_parameters(base):
    """The base file as Parameters (a path is read as the run reads it)."""
    return base if isinstance(base, Parameters) else Parameters(base)
