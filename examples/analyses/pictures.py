#!/usr/bin/python3
"""The pictures of the worked example in the README, drawn by the module's
.plot(): the tornado of the one-at-a-time study and the Sobol bars.

    python3 examples/analyses/pictures.py examples/potassium/Quifile.dat examples/analyses
"""

import os
import sys
import warnings

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import quilar  # noqa: E402

base, folder = sys.argv[1:3]
vary = {key: "-50%:+100%" for key in ("IMAX", "KM", "CLI", "DL", "UP")}
warnings.simplefilter("ignore", quilar.RoundedValueWarning)
for method, samples, name in (("oat", None, "tornado.png"), ("sobol", 1024, "sobol-bars.png")):
    indices = quilar.sensitivity(base, vary, method=method, samples=samples)
    figure, ax = plt.subplots(figsize=(7, 3.6), layout="constrained")
    indices.plot(ax=ax)
    figure.savefig(os.path.join(folder, name), dpi=80, metadata={"Software": None})
    plt.close(figure)
