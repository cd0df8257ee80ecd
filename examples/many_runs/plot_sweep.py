# The sweep's store in xarray: the uptake at the end of each run against IMAX,
# one line per KM, and the concentration profile of the first run at its end.
import sys

import matplotlib
matplotlib.use("Agg")  # no window: the picture goes to a file
import matplotlib.pyplot as plt
import xarray as xr

store = xr.open_dataset(sys.argv[1])
uptake = store.TOTRT.isel(time=-1)  # at the last print time, one value per run
figure, (left, right) = plt.subplots(1, 2, figsize=(10, 4))
for km in sorted(set(store.KM.values)):
    runs = store.KM == km
    left.plot(store.IMAX[runs], uptake[runs], "o-", label=f"KM {km:g} {store.KM.units}")
left.set(xlabel=f"IMAX ({store.IMAX.units})", ylabel=f"TOTRT at 1 d ({store.TOTRT.units})")
left.legend()
first = store.isel(run=0, time=-1)
right.plot(first.layer, first.XLC, "o-")
right.set(xlabel="layer (1 the outermost)", ylabel=f"XLC at 1 d ({store.XLC.units})")
figure.tight_layout()
figure.savefig(sys.argv[2])
print(f"{uptake.size} runs, TOTRT at 1 d from {float(uptake.min()):.4g} "
      f"to {float(uptake.max()):.4g} {store.TOTRT.units}")
