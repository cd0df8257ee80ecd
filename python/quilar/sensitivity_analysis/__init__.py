"""Which parameters matter? One at a time, Morris screening and Sobol indices
of QUILAR's outputs, over time, with the grid's own error beside every index.

    import quilar
    indices = quilar.sensitivity("Quifile.dat",
                                 vary={"IMAX": "-50%:+100%", "KM": (0.005, 0.05)},
                                 method="sobol", samples=1024, outputs=["TOTRT"])
    indices.plot()                 # the Sobol bars at the last time
    indices.plot(kind="time")      # the indices over time

The study is in study.py; its designs, estimators and charts in the modules
beside it. (The package is not called quilar.sensitivity: that is the
function.)
"""

from quilar.sensitivity_analysis.study import Indices, sensitivity

__all__ = ["Indices", "sensitivity"]
