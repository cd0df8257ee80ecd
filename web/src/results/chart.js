// A chart of the results, drawn by uPlot into a panel, sized to it.
//
// uPlot: small (about 50 kB), no dependencies, fast on thousands of points
// and canvas-drawn, so a long run's print times cost nothing to show; its
// axes, legend and cursor readout are all a chart of results needs.

import uPlot from "uplot";

// A number on an axis or in the legend: plain where that stays short,
// otherwise with an exponent (rates of 1e-9 µmol/s).
export function numberText(value, digits = 4) {
  if (value === null || value === undefined || Number.isNaN(value)) return "–";
  if (value === 0) return "0";
  const magnitude = Math.abs(value);
  if (magnitude >= 1e-3 && magnitude < 1e5) return String(Number(value.toPrecision(digits)));
  return value.toExponential(Math.max(0, digits - 2)).replace("e+", "e");
}

// Decimals that `x` needs (up to 12), from its shortest text.
function decimalsOf(x) {
  const text = String(Number(x.toPrecision(12)));
  const [mantissa, exponent = "0"] = text.split("e");
  const decimals = (mantissa.split(".")[1] ?? "").length - Number(exponent);
  return Math.min(12, Math.max(0, decimals));
}

// The ticks of an axis, with as many digits as their spacing needs.
export function axisValues(self, ticks, axis, space, step) {
  const largest = Math.max(...ticks.map((t) => Math.abs(t)));
  if (!(largest > 0) || !(step > 0)) return ticks.map((t) => numberText(t, 3));
  if (largest >= 1e-3 && largest < 1e5) {
    const decimals = decimalsOf(step);
    return ticks.map((t) => t.toFixed(decimals));
  }
  const exponent = Math.floor(Math.log10(largest));
  const digits = decimalsOf(step / 10 ** exponent);
  return ticks.map((t) => (t === 0 ? "0" : t.toExponential(digits).replace("e+", "e")));
}

// The legend's values where no cursor is: those of the point `rest` ("last":
// the last print time; "first": the profile at the root surface), so that the
// legend never stands empty.
function restingValue(value, rest) {
  return (u, v, s, idx) => {
    if (idx !== null && idx !== undefined) return value(u, v, s, idx);
    const column = u.data[s];
    const at = rest === "first" ? 0 : column.length - 1;
    return value(u, column[at], s, at);
  };
}

export class Chart {
  // options: uPlot's; chart: { height, rest } (rest as restingValue's).
  constructor(container, options, { height = 300, rest = "last" } = {}) {
    this.container = container;
    this.options = options;
    this.height = height;
    this.rest = rest;
    this.plot = null;
    this.note = document.createElement("p");
    this.note.className = "empty";
    this.note.hidden = true;
    container.append(this.note);
    this.observer = new ResizeObserver(() => this.fit());
    this.observer.observe(container);
  }

  size() {
    return { width: Math.max(300, this.container.clientWidth), height: this.height };
  }

  // Draws `data` ([x, y1, y2, ...]); `series` and `axes` may change with it.
  // Data with no finite value to draw gives no chart, and says so.
  draw(data, changes = {}) {
    if (!data.slice(1).some((column) => Array.prototype.some.call(column, Number.isFinite))) {
      return this.clear("No value of this run is a finite number: nothing to draw.");
    }
    this.note.hidden = true;
    if (changes.series) {
      changes = {
        ...changes,
        series: changes.series.map((s) => (s.value ? { ...s, value: restingValue(s.value, this.rest) } : s)),
      };
    }
    const options = { ...this.options, ...changes, ...this.size() };
    const sameShape = this.plot && !changes.series && !changes.axes && !changes.scales;
    if (sameShape) {
      this.plot.setData(data);
    } else {
      this.plot?.destroy();
      this.plot = new uPlot(options, data, this.container);
      this.options = { ...this.options, ...changes };
    }
  }

  fit() {
    if (this.plot) this.plot.setSize(this.size());
  }

  // No chart, and why.
  clear(why = "No result table: the run did not reach its end.") {
    this.plot?.destroy();
    this.plot = null;
    this.note.textContent = why;
    this.note.hidden = false;
  }
}

// What a chart over the print times says when there is only one.
export function onePrintTime(table) {
  const time = table.timeAxis();
  return `One print time only (t = ${numberText(time.values[0])} ${time.unit}): no course over time to draw.`;
}

export const colors = {
  uptake: "#2f6d4f",
  rate: "#c0642b",
  initial: "#9aa59f",
  profile: "#2b6cb0",
  ratioA: "#6b46c1",
  ratioB: "#c0642b",
  band: "#9aa59f",
};
