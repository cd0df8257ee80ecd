"""Gives the columns of a result file their meaning, by the names quilar-table
gives them (column_layout.h): a column without an index keeps its label
("TOTRT", "V-pot"), a repeated one gets "_2" ("LI_2"), a per-layer column is
its prefix and real index ("XLC(3)", "DISLAY(10)"). quilar-table has checked
the labels against the list the program records, so here they are only
looked up.
"""

import re

import quilar_tables

_TABLES = quilar_tables.load()
_SCALARS = [column["label"] for column in _TABLES["scalar_columns"]]

# The parameters and grid quantities among the scalar columns (columns 12 to
# 40): from the layer thickness to the end of the scalar columns.
FIRST_PARAMETER_COLUMN = _SCALARS.index("THILAY") + 1
LAST_PARAMETER_COLUMN = len(_SCALARS)

# What the report draws over time, beside the per-layer blocks.
SERIES = ("TIMEH", "TIMED", "TOTALL", "TOTRT", "RATIOA", "RATIOB")


def _quantity(prefix):
    return prefix.replace(" ", "").replace("(", "")


# The blocks of per-layer columns by their last quantity (which no column of a
# single element shares), and the SWC values that record each (the program's
# output variable set).
BLOCKS = tuple((block["name"], _quantity(block["quantities"][-1]["prefix"]))
               for block in _TABLES["layer_blocks"])
_SWITCHES = {block["name"]: block["recorded_by_swc"] for block in _TABLES["layer_blocks"]}


def _swc_of(blocks):
    """The SWC a set of recorded blocks shows, in words."""
    optional = [name for name, _ in BLOCKS if isinstance(_SWITCHES[name], list)]
    present = [name for name in blocks if name in optional]
    if not present:
        listed = sorted({v for name in optional for v in _SWITCHES[name]})
        return "other than " + ", ".join(map(str, listed[:-1])) + " and " + str(listed[-1])
    common = set(_SWITCHES[present[0]])
    for name in present[1:]:
        common &= set(_SWITCHES[name])
    alone = [v for v in sorted(common)
             if all(v not in _SWITCHES[name] for name in optional if name not in present)]
    return str(alone[0]) if alone else "?"


SWC_RECORDING_CONCENTRATIONS = " or ".join(map(str, _SWITCHES["concentrations"]))

_REPEAT = re.compile(r"_\d+$")


def label_of(name):
    """The file's label of a scalar column: its name without the "_2" of a repeat."""
    return _REPEAT.sub("", name)


def _layer_names(prefix, inc):
    return ["%s(%d)" % (prefix, i) for i in range(1, inc + 1)]


def wanted_columns(names):
    """The indices of the columns the report needs at every print time."""
    index = {name: c for c, name in enumerate(names)}
    inc = sum(1 for name in names if name.startswith("VOLLAY("))
    wanted = [index[name] for name in SERIES + ("UXR(%d)" % inc,) if name in index]
    wanted += [index[name] for name in _layer_names("XLC", inc) if name in index]
    return wanted


class RunColumns:
    """The columns of one result file by meaning.

    inc: number of soil layers; blocks: the per-layer blocks recorded; swc: the
    SWC setting they show; series(name): values of a column over the print
    times; layers(prefix): for layer i = 1..INC (list index i - 1), its values
    over time; first(name): a column's value at the first print time.
    """

    def __init__(self, columns):
        self.columns = columns
        self._index = {name: c for c, name in enumerate(columns.names)}
        self.inc = sum(1 for name in columns.names if name.startswith("VOLLAY("))
        self.blocks = tuple(block for block, prefix in BLOCKS
                            if "%s(1)" % prefix in self._index)
        self.swc = _swc_of(self.blocks)

    def series(self, name):
        return self.columns.kept[self._index[name]]

    def uxr(self):
        return self.series("UXR(%d)" % self.inc)

    def first(self, name):
        return self.columns.first[self._index[name]]

    def layers(self, prefix):
        return [self.series(name) for name in _layer_names(prefix, self.inc)]

    def first_of_layers(self, prefix):
        return [self.first(name) for name in _layer_names(prefix, self.inc)]

    def parameter_columns(self):
        """(column number, label, value at the first print time) of columns 12 to 40."""
        return [(c, label_of(self.columns.names[c - 1]), self.columns.first[c - 1])
                for c in range(FIRST_PARAMETER_COLUMN, LAST_PARAMETER_COLUMN + 1)]

    @property
    def records_concentrations(self):
        return "concentrations" in self.blocks
