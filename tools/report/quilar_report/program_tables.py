"""The program's own tables, as quilar-describe writes them (quilar_tables.json):
the result columns with their units and meanings, and which SWC records which
per-layer block. The report keeps no copy of its own. Installed, the file lies
in lib/quilar beside the report's package folder; in the build tree, in
tools/describe."""

import json
import os

_HERE = os.path.dirname(os.path.abspath(__file__))
_PLACES = (os.path.join(_HERE, "..", "..", "quilar_tables.json"),
           os.path.join(_HERE, "..", "..", "describe", "quilar_tables.json"))


class TablesMissing(Exception):
    """quilar_tables.json is not where the installed or built tools keep it."""


def load():
    for place in _PLACES:
        if os.path.isfile(place):
            with open(place, encoding="utf-8") as f:
                return json.load(f)
    raise TablesMissing("the program's tables (quilar_tables.json) are missing beside "
                        "quilar-report: build or install QUILAR again")


# The units as the report shows them: the tables spell them in plain ASCII.
_PRETTY = (("umol", "µmol"), ("cm2", "cm²"), ("cm3", "cm³"))


def pretty_unit(unit):
    for plain, shown in _PRETTY:
        unit = unit.replace(plain, shown)
    return unit
