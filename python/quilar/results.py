"""The result of a run: how it ended, its console, its table as data frames, its
result file.

The table's values are the result file's numbers: each the double that the
shortest text of the file's single-precision value reads as, exactly what pandas
reads from quilar-table's CSV. The column names, variables and layers come from
the program's column list for the run's INC and SWC.
"""

import functools
import os

import numpy as np
import pandas as pd

from quilar import _quilar

_COLUMN_FIELDS = ("name", "label", "variable", "index", "kind", "unit", "meaning")


def _column_frame(descriptions):
    """The columns' descriptions as a frame indexed by name, from the library's dicts."""
    columns = pd.DataFrame({field: [d[field] for d in descriptions] for field in _COLUMN_FIELDS},
                           columns=list(_COLUMN_FIELDS))
    columns = columns.rename(columns={"index": "layer"}).set_index("name")
    columns["layer"] = columns["layer"].astype("int64")
    return columns


@functools.lru_cache(maxsize=32)
def _columns_of(inc, swc):
    """The column frame of a run with INC layers and switch SWC, and its names as the
    index of a table: made once for each, shared by the runs (and copied before a
    frame is given out)."""
    columns = _column_frame(_quilar.column_list(inc, swc))
    return columns, columns.index.rename(None)


class RunWarning(UserWarning):
    """What a run did without a word that was most likely not meant, as quilar says it
    on standard error after "quilar: warning: ": a key that finds no record while a
    record looks like it, a record no key reads, characters in columns that are never
    read, a real whose implied decimals make it another number, a value no root or
    soil can have, and the reports of pools below zero. `line` is the parameter
    file's line (0 for none), `key` the parameter concerned ("" for none), `text`
    the warning without its line. quilar.run issues each with warnings.warn; silence
    them with warnings.simplefilter("ignore", quilar.RunWarning)."""

    def __init__(self, line, key, text, file_name="Quifile.dat"):
        self.line = line
        self.key = key
        self.text = text
        super().__init__(f"{file_name} line {line}: {text}" if line > 0 else text)


class Run:
    """One run of QUILAR.

    outcome      "normal end", "error stop", "arithmetic fault", "run failure", "cancelled"
    exit_status  the command-line program's: 0, 2, 1, 1, 130
    message      the program's message of an early end ("" after a normal end)
    detail       the same in the user's terms: file, line and key; pass and part of the run
    fault        "division by zero", "invalid operation", "overflow" (None but after a fault)
    console      the console text, CR LF line ends included (console_bytes: the bytes)
    warnings     the run's warnings, each a RunWarning (line, key, text), by line, then
                 that of the pools below zero; more_warnings counts those beyond a
                 thousand
    result_name  the result file's name (after a normal end)
    parameters   what was run: the Parameters, or the path of the parameter file
    table        one row per print time, one column per variable (a DataFrame)
    columns      every column's name, label, variable, layer, kind, unit and meaning
    """

    def __init__(self, result, parameters, name=None):
        self._result = result
        self.parameters = parameters
        self.name = name
        self.outcome = result.outcome
        self.exit_status = result.exit_status
        self.message = result.message.decode("utf-8", "replace")
        self.detail = result.detail.decode("utf-8", "replace")
        self.fault = result.fault
        self.console_bytes = result.console
        self.console = self.console_bytes.decode("utf-8", "replace")
        self.result_name = os.fsdecode(result.result_name) or None
        file_name = getattr(parameters, "name", None) or os.fsdecode(
            parameters if isinstance(parameters, (str, bytes, os.PathLike)) else "Quifile.dat")
        self.warnings = [RunWarning(line, key, text.decode("utf-8", "replace"), file_name)
                         for line, key, text in result.warnings]
        self.more_warnings = result.more_warnings
        self._values = None
        self._columns = None

    def __repr__(self):
        shape = f"{self._result.rows} print times"
        if self.outcome == "normal end":
            return f"<quilar.Run normal end, {shape}, result file {self.result_name!r}>"
        return f"<quilar.Run {self.outcome}: {self.message}>"

    # ---- The table -------------------------------------------------------------

    def _wide_values(self):
        """The values, shape (print times, columns), each column contiguous."""
        if self._values is None:
            values = self._result.file_values().T
            values.flags.writeable = False  # shared by every frame made from it
            self._values = values
        return self._values

    def _column_frame_and_names(self):
        if self._columns is None:
            if self._result.width:
                self._columns = _columns_of(self._result.inc, self._result.swc)
            else:
                columns = _column_frame([])
                self._columns = (columns, columns.index.rename(None))
        return self._columns

    @property
    def columns(self):
        """The columns of the table: name (the index), label, variable, layer (-1 for a
        scalar; a layer, a face or INC + 1 for the root), kind, unit, meaning."""
        return self._column_frame_and_names()[0].copy()

    @property
    def table(self):
        """One row per print time, one column per variable, named as quilar-table names
        them ("TIME", "V-pot", "XL(3)", "LI_2", "XL(10)_2")."""
        return pd.DataFrame(self._wide_values(), columns=self._column_frame_and_names()[1],
                            copy=True)

    def long(self):
        """The tidy form, as quilar-table --long writes it: one row per print time and
        column, time_s, variable (the name without its index), layer (-1 for a
        scalar), value."""
        wide = self._wide_values()
        rows, width = wide.shape
        columns = self.columns
        return pd.DataFrame({
            "time_s": np.repeat(wide[:, 0], width) if width else np.zeros(0),
            "variable": np.tile(columns["variable"].to_numpy(dtype=object), rows),
            "layer": np.tile(columns["layer"].to_numpy(dtype=np.int64), rows),
            "value": wide.reshape(-1),
        })

    def profile(self, variable):
        """A per-layer quantity ("XLC", "XL", "DXR", ...) at every print time: one row
        per print time (index time_s), one column per layer 1 to INC from the outside
        in, the columns indexed by the layer's distance from the root surface DISLAY (cm)."""
        columns = self.columns
        layers = columns[columns["kind"] == "layer"]
        bases = layers.index.str.split("(").str[0]
        chosen = layers[bases == variable]
        distances = layers[bases == "DISLAY"]
        if chosen.empty:
            known = ", ".join(dict.fromkeys(bases))
            raise KeyError(f"{variable!r} is no per-layer column of this run (it has {known})")
        if list(chosen["layer"]) != list(range(1, len(chosen) + 1)):
            raise KeyError(f"{variable!r} is not recorded once per layer")
        table = self.table
        if table.empty:
            raise ValueError("the run recorded no print time")
        frame = table[list(chosen.index)]
        frame.index = pd.Index(table["TIME"], name="time_s")
        frame.columns = pd.Index(table[list(distances.index)].iloc[0].to_numpy(),
                                 name="DISLAY")
        return frame

    # ---- The result file ---------------------------------------------------------

    def _require_normal_end(self):
        if self.outcome != "normal end":
            raise ValueError(f"a run that ended with {self.outcome} has no result file")

    def result_file_bytes(self):
        """The bytes of the result file, as the program writes them."""
        self._require_normal_end()
        return self._result.result_file_bytes()

    def write_result_file(self, path=None):
        """Writes the result file (by default under result_name, in the working
        directory) as the program does: an existing file of that name is replaced only
        once the new one is complete. Returns the path; raises OSError (and
        ValueError for a path with an embedded NUL, as open() does)."""
        self._require_normal_end()
        path = self.result_name if path is None else path
        message = self._result.write_result_file(path)
        if message is not None:
            raise OSError(message)
        return path
