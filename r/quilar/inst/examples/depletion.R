# The example with twice the maximum uptake rate: the uptake at the last print
# times, and the concentration around the root after one day in a plot.
library(quilar)
p <- quilar_set(quilar_read(quilar_example()), "IMAX", 6e-7)  # umol/(cm2 s)
run <- quilar_run(p)
print(tail(run$table[, c("TIMEH", "TOTRT")], 3))
last <- run$long[run$long$time_s == max(run$long$time_s), ]
png("depletion.png")
plot(last$value[last$variable == "DISLAY"], last$value[last$variable == "XLC"], type = "b",
     xlab = "DISLAY, distance from the root surface (cm)", ylab = "XLC (umol/cm3)",
     main = "Solution concentration after one day")
invisible(dev.off())
