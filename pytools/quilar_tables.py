"""The program's own tables, as quilar-describe writes them (quilar_tables.json),
for the tools written in Python: the parameters with their fields and when the
run reads them, the result columns with their units and meanings, which SWC
records which per-layer block, the result file's layout. The tools keep no copy
of their own. This module lies in lib/quilar/python and the file in lib/quilar,
installed and in the build tree alike."""

import argparse
import json
import os
import sys

_HERE = os.path.dirname(os.path.abspath(__file__))
_PLACES = (os.path.join(_HERE, "..", "quilar_tables.json"),)


class TablesMissing(Exception):
    """quilar_tables.json is not where the installed or built tools keep it."""


_LOADED = []


def load():
    """The tables, read once."""
    if _LOADED:
        return _LOADED[0]
    for place in _PLACES:
        if os.path.isfile(place):
            with open(place, encoding="utf-8") as f:
                _LOADED.append(json.load(f))
            return _LOADED[0]
    raise TablesMissing("the program's tables (quilar_tables.json) are missing beside the "
                        "tools: build or install QUILAR again")


def pretty_unit(unit):
    """A unit as people read it ("umol/cm3" as "µmol/cm³"), by the program's own
    replacements (unit_signs)."""
    for plain, shown in load()["unit_signs"]:
        unit = unit.replace(plain, shown)
    return unit


def read_condition(key):
    """When the run reads a parameter: "always", "only when SWE is 2", ..."""
    for parameter in load()["parameters"]:
        if parameter["key"] == key:
            return parameter["read_when"]
    return "always"


def rounding_band(name, inc):
    """The largest share of TOTALL that rounding can give the balance difference
    `name` (RATIOA, RATIOB) in a run of `inc` layers."""
    rounding = load()["balance_rounding"]
    band = rounding[name]
    return (band["per_layer"] * inc + band["constant"]) * rounding["unit_roundoff"]


def version():
    """QUILAR's version, the library's."""
    return load()["version"]


class VersionAction(argparse.Action):
    """--version for a tool's argument parser: "PROG VERSION" on standard
    output, from the program's tables; exit status 1 where they are missing."""

    def __init__(self, option_strings, dest, **kwargs):
        kwargs.setdefault("help", "show the version and exit")
        super().__init__(option_strings, dest, nargs=0, **kwargs)

    def __call__(self, parser, namespace, values, option_string=None):
        try:
            print("%s %s" % (parser.prog, version()))
        except (TablesMissing, OSError, ValueError, KeyError) as missing:
            print("%s: %s" % (parser.prog, missing), file=sys.stderr)
            sys.exit(1)
        sys.exit(0)
