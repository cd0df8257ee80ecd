# The example with twice the maximum uptake rate: the uptake at the last print
# times, and the concentration around the root after one day in a plot.
import matplotlib.pyplot as plt
import quilar

p = quilar.Parameters("examples/potassium/Quifile.dat")
p["IMAX"] = 6e-7                      # umol/(cm2 s), written as the program reads it
run = quilar.run(p)
print(run.table[["TIMEH", "TOTRT"]].tail(3))
profile = run.profile("XLC")          # print time x layer, columns: DISLAY (cm)
profile.iloc[-1].plot(marker="o", xlabel="DISLAY, distance from the root surface (cm)",
                      ylabel="XLC (umol/cm3)", title="Solution concentration after one day")
plt.savefig("depletion.png")
