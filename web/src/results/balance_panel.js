// The mass balance: the two balance differences the program records, which
// are zero but for rounding; a drift shows a step too long for the soil.

import { addResultPanel } from "./panels.js";
import { axisValues, Chart, colors, numberText } from "./chart.js";

addResultPanel({
  id: "balance",
  title: "Mass balance",
  about: "RATIOA = (TOTRT + TOTSL) − TOTALL and RATIOB = TOTTR − growth of TOTRT over the last step: zero but for rounding.",
  create(body) {
    const chart = new Chart(body, {});
    return {
      update(table) {
        if (!table) return chart.clear();
        const time = table.timeAxis();
        const unit = table.describe("RATIOA").unit;
        chart.draw(
          [Array.from(time.values), Array.from(table.column("RATIOA")), Array.from(table.column("RATIOB"))],
          {
            scales: { x: { time: false }, y: {} },
            series: [
              { label: time.label, value: (u, v) => numberText(v) },
              { label: `RATIOA (${unit})`, stroke: colors.ratioA, width: 1.5, value: (u, v) => numberText(v) },
              { label: `RATIOB (${unit})`, stroke: colors.ratioB, width: 1.5, dash: [6, 4],
                value: (u, v) => numberText(v) },
            ],
            axes: [
              { label: time.label, values: axisValues },
              { label: `balance difference (${unit})`, values: axisValues, size: 64 },
            ],
          },
        );
      },
    };
  },
});
