// Uptake: how much the root has taken up (TOTRT) and how fast (the uptake rate
// across the root surface, UXR(INC)), over the print times.

import { addResultPanel } from "./panels.js";
import { axisValues, Chart, colors, numberText } from "./chart.js";

addResultPanel({
  id: "uptake",
  title: "Uptake by the root",
  about: "Cumulative uptake TOTRT and the uptake rate at the root surface UXR(INC), at every print time.",
  create(body) {
    const chart = new Chart(body, {});
    return {
      update(table) {
        if (!table) return chart.clear();
        const time = table.timeAxis();
        const rateName = `UXR(${table.inc})`;
        const total = table.describe("TOTRT");
        const rate = table.describe(rateName);
        chart.draw(
          [Array.from(time.values), Array.from(table.column("TOTRT")), Array.from(table.column(rateName))],
          {
            scales: { x: { time: false }, total: {}, rate: {} },
            series: [
              { label: time.label, value: (u, v) => numberText(v) },
              { label: `TOTRT (${total.unit})`, scale: "total", stroke: colors.uptake, width: 2,
                value: (u, v) => numberText(v) },
              { label: `${rateName} (${rate.unit})`, scale: "rate", stroke: colors.rate, width: 1.5,
                dash: [6, 4], value: (u, v) => numberText(v) },
            ],
            axes: [
              { label: time.label, values: axisValues },
              { scale: "total", label: `taken up, TOTRT (${total.unit})`, values: axisValues, size: 64 },
              { scale: "rate", side: 1, label: `uptake rate (${rate.unit})`, values: axisValues, size: 64,
                grid: { show: false } },
            ],
          },
        );
      },
    };
  },
});
