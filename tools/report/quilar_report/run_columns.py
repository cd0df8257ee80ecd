"""Gives the columns of a result file their meaning, by the names quilar-table
gives them (column_layout.h): a column without an index keeps its label
("TOTRT", "V-pot"), a repeated one gets "_2" ("LI_2"), a per-layer column is
its prefix and real index ("XLC(3)", "DISLAY(10)"). quilar-table has checked
the labels against the list the program records, so here they are only
looked up.
"""

import re

# The parameters and grid quantities among the scalar columns (columns 12 to 40).
FIRST_PARAMETER_COLUMN = 12
LAST_PARAMETER_COLUMN = 40

# What the report draws over time, beside the per-layer blocks.
SERIES = ("TIMEH", "TIMED", "TOTALL", "TOTRT", "RATIOA", "RATIOB")

# The blocks of per-layer columns by their first prefix, and the SWC values
# that record each (the program's output variable set).
BLOCKS = (("rates", "DXR"), ("concentrations", "XLC"), ("amounts", "XS"),
          ("geometry", "VOLLAY"))
SWC_BY_BLOCKS = {
    ("rates", "geometry"): "0",
    ("concentrations", "geometry"): "1",
    ("amounts", "geometry"): "2",
    ("rates", "concentrations", "amounts", "geometry"): "7",
    ("geometry",): "other than 0, 1, 2 and 7",
}
SWC_RECORDING_CONCENTRATIONS = "1 or 7"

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
        self.swc = SWC_BY_BLOCKS.get(self.blocks, "?")

    @property
    def print_times(self):
        return self.columns.rows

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
