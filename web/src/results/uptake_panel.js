// Uptake: how much the root has taken up (TOTRT) and how fast (the uptake rate
// across the root surface, UXR(INC)), over the print times: two charts, one
// quantity each, stacked over one time axis, their cursors moving together.

import uPlot from "uplot";
import { addResultPanel } from "./panels.js";
import { axisValues, Chart, colors, numberText, onePrintTime } from "./chart.js";

const AXIS_SIZE = 76; // the same for both charts, so that their plots line up
const value = (u, v) => numberText(v);

addResultPanel({
  id: "uptake",
  title: "Uptake by the root",
  about: "Cumulative uptake TOTRT, and below it the uptake rate at the root surface UXR(INC), at every print time.",
  create(body) {
    const sync = uPlot.sync("uptake");
    const cursor = { sync: { key: sync.key } };
    const totalBox = document.createElement("div");
    totalBox.className = "chart uptake-total";
    const rateBox = document.createElement("div");
    rateBox.className = "chart uptake-rate";
    body.append(totalBox, rateBox);
    const totalChart = new Chart(totalBox, { cursor }, { height: 220 });
    const rateChart = new Chart(rateBox, { cursor }, { height: 250 });
    const hide = (why) => {
      totalChart.clear(why);
      rateChart.plot?.destroy();
      rateChart.plot = null;
    };
    return {
      update(table) {
        if (!table) return hide();
        if (table.rows < 2) return hide(onePrintTime(table));
        const time = table.timeAxis();
        const x = Array.from(time.values);
        const rateName = `UXR(${table.inc})`;
        const total = table.describe("TOTRT");
        const rate = table.describe(rateName);
        const timeSeries = { label: time.label, value };
        totalChart.draw([x, Array.from(table.column("TOTRT"))], {
          scales: { x: { time: false }, y: {} },
          series: [
            timeSeries,
            { label: `TOTRT (${total.unit})`, stroke: colors.uptake, width: 2, value },
          ],
          axes: [
            // The time axis is the lower chart's; this one keeps its grid.
            { values: (u, ticks) => ticks.map(() => ""), size: 8 },
            { label: `TOTRT, taken up (${total.unit})`, values: axisValues, size: AXIS_SIZE },
          ],
        });
        rateChart.draw([x, Array.from(table.column(rateName))], {
          scales: { x: { time: false }, y: {} },
          series: [
            timeSeries,
            { label: `${rateName} (${rate.unit})`, stroke: colors.rate, width: 1.5, value },
          ],
          axes: [
            { label: time.label, values: axisValues },
            { label: `${rateName}, rate (${rate.unit})`, values: axisValues, size: AXIS_SIZE },
          ],
        });
      },
    };
  },
});
