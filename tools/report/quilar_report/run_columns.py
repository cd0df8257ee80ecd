"""Gives the columns of a result file their meaning.

Every print time records the same columns: 40 scalar columns, 7 columns that
each pick one element of a per-layer quantity, then blocks of INC columns per
prefix, chosen by the switch SWC. Labels of indices of 100 and more show "**",
so layer indices and INC come from positions within a block, never from labels.
"""

from .result_file import ResultFileError

SCALAR_LABELS = (
    "TIME", "TIMEH", "TIMED", "DELT", "ICOUNT", "TOTALL", "TOTSL", "TOTRT", "TOTTR",
    "RATIOA", "RATIOB", "THILAY", "V-pot", "VOLR", "LI", "PI", "OPPR", "ALPHA", "GAMMA",
    "BD", "T", "FL", "DE", "B", "CLI", "V", "FRAOPT", "DL", "KD", "UP", "R", "LI", "IMAX",
    "KM", "CMIN", "DELTA", "FTD", "FINTIM", "PRDELH", "RSOIL",
)
# The parameters and grid quantities among the scalar columns (columns 12 to 40).
FIRST_PARAMETER_COLUMN = 12

SINGLE_PREFIXES = ("XR(", "XL(", "UXA(", "DXA(", "MXA(", "UXR(", "EXR(")
UXR_COLUMN = 46

RATES = ("DXR(", "MXR(", "OXR(")
CONCENTRATIONS = ("XLC(", "XSC(")
AMOUNTS = ("XL (", "XS(", "XO(")
GEOMETRY = ("VOLLAY(", "OPPLAY(", "DISLAY(")

# The per-layer prefixes each SWC records, in recording order.
BLOCKS_BY_SWC = (
    ("0", RATES + GEOMETRY),
    ("1", CONCENTRATIONS + GEOMETRY),
    ("2", AMOUNTS + GEOMETRY),
    ("7", RATES + CONCENTRATIONS + AMOUNTS + GEOMETRY),
    ("other than 0, 1, 2 and 7", GEOMETRY),
)
SWC_RECORDING_CONCENTRATIONS = "1 or 7"


def _prefix(label):
    cut = label.find("(")
    return label[:cut + 1] if cut >= 0 else label


class RunColumns:
    """The columns of one result file by meaning.

    inc: number of soil layers; swc: the SWC setting the recorded blocks show;
    scalar(label): values of a scalar column over the print times;
    layers(prefix): for layer i = 1..INC (list index i - 1), its values over time.
    """

    def __init__(self, result):
        self.result = result
        labels = result.labels
        fixed = len(SCALAR_LABELS) + len(SINGLE_PREFIXES)
        if tuple(labels[:len(SCALAR_LABELS)]) != SCALAR_LABELS:
            raise ResultFileError("the first %d labels are not those of a QUILAR result file"
                                  % len(SCALAR_LABELS))
        singles = tuple(_prefix(label) for label in labels[len(SCALAR_LABELS):fixed])
        if singles != SINGLE_PREFIXES:
            raise ResultFileError("columns 41 to 47 are not XR, XL, UXA, DXA, MXA, UXR, EXR")
        prefixes = [_prefix(label) for label in labels[fixed:]]
        self.swc, self.inc = self._blocks(prefixes)
        self._first = {}
        for offset, prefix in enumerate(prefixes):
            self._first.setdefault(prefix, fixed + offset)

    @staticmethod
    def _blocks(prefixes):
        for swc, block in BLOCKS_BY_SWC:
            if not prefixes or len(prefixes) % len(block):
                continue
            inc = len(prefixes) // len(block)
            if prefixes == [p for p in block for _ in range(inc)]:
                return swc, inc
        raise ResultFileError("the per-layer columns after column 47 form no block set "
                              "that SWC records")

    def scalar(self, label):
        return self.result.values[SCALAR_LABELS.index(label)]

    def parameter_columns(self):
        """(column number, label, value at the first print time) of columns 12 to 40."""
        return [(c, SCALAR_LABELS[c - 1], self.result.values[c - 1][0])
                for c in range(FIRST_PARAMETER_COLUMN, len(SCALAR_LABELS) + 1)]

    def uxr(self):
        return self.result.values[UXR_COLUMN - 1]

    def has(self, prefix):
        return prefix in self._first

    def layers(self, prefix):
        first = self._first[prefix]
        return self.result.values[first:first + self.inc]

    @property
    def records_concentrations(self):
        return self.has("XLC(")
