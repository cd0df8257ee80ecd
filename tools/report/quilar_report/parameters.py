"""What the parameter and grid columns of a result file (columns 12 to 40) mean.

Units follow the example file (lengths in cm, amounts in umol, time in s unless
the key says otherwise); the program itself has no units, it uses the numbers
as given.
"""

# label: (unit, meaning). Labels that occur twice (V-pot and V, LI) say so.
DESCRIPTIONS = {
    "THILAY": ("cm", "thickness of every soil layer"),
    "V-pot": ("cm³", "soil volume that belongs to the root (parameter V)"),
    "VOLR": ("cm³", "volume of the root"),
    "LI": ("cm", "root length"),
    "PI": ("", "the value of π the program uses"),
    "OPPR": ("cm²", "area of the root surface"),
    "ALPHA": ("cm/s", "IMAX / (KM + CLI), coefficient of the steady-state profile"),
    "GAMMA": ("", "exponent of the steady-state profile"),
    "BD": ("g/cm³", "bulk density of the soil"),
    "T": ("cm³/cm³", "volumetric water content (liquid fraction)"),
    "FL": ("", "impedance factor"),
    "DE": ("cm²/s", "effective diffusion coefficient, read or derived (SWF)"),
    "B": ("", "buffer power, read or derived (SWE)"),
    "CLI": ("µmol/cm³", "concentration in solution at the start"),
    "V": ("cm³", "soil volume that belongs to the root"),
    "FRAOPT": ("", "read and recorded, not used"),
    "DL": ("cm²/s", "diffusion coefficient in free solution"),
    "KD": ("cm³/g", "sorption coefficient (key Kd)"),
    "UP": ("cm/s", "water flux at the root surface"),
    "R": ("cm", "root radius"),
    "IMAX": ("µmol/(cm² s)", "maximum uptake rate"),
    "KM": ("µmol/cm³", "half-saturation concentration of uptake"),
    "CMIN": ("µmol/cm³", "concentration below which there is no uptake"),
    "DELTA": ("s", "largest time step"),
    "FTD": ("", "largest fraction of a pool one step may move"),
    "FINTIM": ("days", "final time"),
    "PRDELH": ("h", "print interval"),
    "RSOIL": ("cm", "outer radius of the soil cylinder"),
}


def describe(label):
    """(unit, meaning) of a parameter column's label."""
    return DESCRIPTIONS.get(label, ("", ""))
