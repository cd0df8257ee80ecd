#!/usr/bin/python3
"""Synthetic observations for the worked example of quilar-fit: the uptake
TOTRT of the example with IMAX 4.2e-7 umol/(cm2 s) (the file has 3.0E-7), every
two hours, with 2 % noise and that as its standard deviation.

    python3 examples/analyses/make_observations.py examples/potassium/Quifile.dat \
        examples/analyses/observations.csv
"""

import sys

import numpy as np
import pandas as pd

import quilar

base, out = sys.argv[1:3]
p = quilar.Parameters(base)
p["IMAX"] = 4.2e-7
table = quilar.run(p).table
rows = table[(table["TIME"] > 0) & (table["TIME"] % 7200 == 0)]
noise = np.random.default_rng(2024).standard_normal(len(rows))
observed = rows["TOTRT"].to_numpy() * (1 + 0.02 * noise)
frame = pd.DataFrame({"time_h": rows["TIMEH"].to_numpy(), "TOTRT": observed,
                      "sd_TOTRT": 0.02 * np.abs(observed)})
frame.to_csv(out, index=False, float_format="%.5g", lineterminator="\n")
