"""The example parameter file that comes with the module: the repository's
examples/potassium/Quifile.dat, installed as the package's data."""

import os

from quilar.parameters import Parameters

_EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "examples", "potassium",
                        "Quifile.dat")


def example():
    """The example parameter file (potassium uptake by a root over one day) as a
    Parameters, to run, change or save without the repository:

        p = quilar.example()
        p.write("Quifile.dat")      # a file to start from
        run = quilar.run(p)
    """
    return Parameters(_EXAMPLE, name="Quifile.dat")
