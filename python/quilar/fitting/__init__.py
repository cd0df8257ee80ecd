"""Does the model fit my data? Parameters estimated from measurements by least
squares, with intervals, the parameters' correlation and the statistics the
field reports; or, without free parameters, the file as it is against them.

    import quilar
    fit = quilar.fit("Quifile.dat", observed="uptake.csv", free=["IMAX"])
    fit.estimates          # estimate, std_error, ci_low, ci_high
    fit.statistics         # rmse, nse, willmott_d, kge, ...
    fit.parameters.write("fitted/Quifile.dat")
    fit.plot("one_to_one")
"""

from quilar.fitting.estimation import fit
from quilar.fitting.result import Fit

__all__ = ["Fit", "fit"]
