"""The values a real field of the parameter file can hold.

Every real parameter is read from the seven columns 10 to 16, so a number
such as 3.123456e-7 cannot be written: the file holds 3.1235e-7 ("31235-7")
or 3.1234e-7. The analyses set every value they sample or step to through the
program's writer, rounded to the nearest value the field holds, and work with
that value: it is what the run reads. The field's spacing near a value (about
one part in 10^4 to 10^5) is the finest change of a parameter that a run can
see.
"""

import math

import numpy as np

from quilar import _quilar

# A file of one real record: the field is the same for every real key.
_ONE_RECORD = b"IMAX     0.\n"


def _outcome(value):
    edit = _quilar.set_parameters(_ONE_RECORD, [("IMAX", float(value))], nearest=True)
    return edit["settings"][0]


def nearest_value(value):
    """The value nearest to `value` that a real field holds (the value itself
    when it fits), or None when none does (a NaN, an infinity, a number beyond
    what seven columns can write)."""
    value = float(value)
    if not math.isfinite(value):
        return None
    setting = _outcome(value)
    return setting["written"] if setting["ok"] else None


def field_text(value):
    """The seven columns' text of a value the field holds exactly ("31235-7")."""
    edit = _quilar.set_parameters(_ONE_RECORD, [("IMAX", float(value))])
    setting = edit["settings"][0]
    if not setting["ok"]:
        raise ValueError(setting["message"])
    return setting["field"]["text"].decode("latin-1")


def spacing(value):
    """The distance between the neighbouring values the field holds around
    `value` (value > 0 or < 0): the resolution of the parameter there."""
    value = float(value)
    if value == 0.0:
        return 0.0
    # A number just off the value itself is not exact, so the writer gives the
    # neighbours around it.
    probe = math.nextafter(value, math.inf)
    field = _outcome(probe)["field"]
    below, above = field.get("below"), field.get("above")
    if below is None or above is None:
        return abs(value) * 1e-4
    return above - below


def nearest_values(values):
    """nearest_value of every element of an array (NaN for none), in one call
    of the writer."""
    values = np.asarray(values, dtype=np.float64)
    distinct, where = np.unique(values.reshape(-1), return_inverse=True)
    nearest = np.asarray(_quilar.nearest_real_values(distinct.tolist()), dtype=np.float64)
    return nearest[where].reshape(values.shape)
