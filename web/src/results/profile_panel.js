// The depletion profile: the concentration in solution XLC of every layer
// against the layer's distance from the root surface DISLAY, at a print time
// chosen with the slider, beside the profile at the start.

import { addResultPanel } from "./panels.js";
import { axisValues, Chart, colors, numberText } from "./chart.js";

addResultPanel({
  id: "profile",
  title: "Concentration profile",
  about: "Concentration in solution XLC(i) against the distance DISLAY(i) from the root surface to the middle of layer i.",
  create(body, page) {
    const row = document.createElement("div");
    row.className = "slider-row";
    const label = document.createElement("label");
    label.textContent = "Print time";
    const slider = document.createElement("input");
    slider.type = "range";
    slider.min = "0";
    slider.step = "1";
    slider.setAttribute("aria-label", "Print time of the profile");
    const shown = document.createElement("output");
    row.append(label, slider, shown);
    const chartBox = document.createElement("div");
    chartBox.className = "chart";
    body.append(row, chartBox);
    // Where no cursor is, the legend gives the values at the root surface.
    const chart = new Chart(chartBox, {}, { rest: "first" });
    let table = null;
    let order = [];

    function draw() {
      const r = Number(slider.value);
      const time = table.timeAxis();
      shown.value = `t = ${numberText(time.values[r])} ${time.unit} (print time ${r + 1} of ${table.rows})`;
      const distance = order.map((i) => table.value(`DISLAY(${i})`, r));
      const at = (row) => order.map((i) => table.value(`XLC(${i})`, row));
      const unit = table.describe("XLC(1)").unit;
      const few = order.length <= 40;
      chart.draw([distance, at(0), at(r)], {
        scales: { x: { time: false }, y: {} },
        series: [
          { label: `DISLAY (${table.describe("DISLAY(1)").unit})`, value: (u, v) => numberText(v) },
          { label: "XLC at the start", stroke: colors.initial, width: 1.5, dash: [5, 4],
            points: { show: few, size: 4 }, value: (u, v) => numberText(v) },
          { label: `XLC at t = ${numberText(time.values[r])} ${time.unit} (${unit})`, stroke: colors.profile,
            width: 2, points: { show: few, size: 5 }, value: (u, v) => numberText(v) },
        ],
        axes: [
          { label: `DISLAY, distance from the root surface (${table.describe("DISLAY(1)").unit})`,
            values: axisValues },
          { label: `XLC, in solution (${unit})`, values: axisValues, size: 64 },
        ],
      });
    }
    slider.addEventListener("input", () => table && draw());

    return {
      update(t) {
        table = t;
        const recorded = t && t.has("XLC(1)") && t.has("DISLAY(1)");
        row.hidden = !recorded;
        if (!recorded) {
          const swc = page.tables.parameters.find((p) => p.key === "SWC");
          return t
            ? chart.clear(`This run records no concentrations XLC: SWC is ${t.swc} (${swc.meaning}).`)
            : chart.clear();
        }
        // From the root outwards: layer INC touches the root.
        order = Array.from({ length: t.inc }, (_, k) => k + 1)
          .sort((a, b) => t.value(`DISLAY(${a})`, 0) - t.value(`DISLAY(${b})`, 0));
        const last = t.rows - 1;
        const keep = Number(slider.value);
        slider.max = String(last);
        slider.value = String(slider.dataset.rows === String(t.rows) ? Math.min(keep, last) : last);
        slider.dataset.rows = String(t.rows);
        draw();
      }
    };
  },
});
