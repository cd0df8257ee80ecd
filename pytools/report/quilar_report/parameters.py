"""What the parameter and grid columns of a result file (columns 12 to 40) mean,
from the program's own tables.

Units follow the example file (lengths in cm, amounts in umol, time in s unless
the key says otherwise); the program itself has no units, it uses the numbers
as given.
"""

import quilar_tables

_DESCRIPTIONS = {}
for _column in quilar_tables.load()["scalar_columns"]:
    # A label that occurs twice (LI) has the same meaning both times.
    _DESCRIPTIONS.setdefault(_column["label"], (quilar_tables.pretty_unit(_column["unit"]),
                                                _column["meaning"].replace("pi", "π")))


def describe(label):
    """(unit, meaning) of a parameter column's label."""
    return _DESCRIPTIONS.get(label, ("", ""))
