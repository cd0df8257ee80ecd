// A run's result table for the panels: the columns by the names quilar-table
// gives them ("TOTRT", "XLC(3)", "UXR(10)"), each over the print times.

export class RunTable {
  constructor(answer) {
    this.rows = answer.rows;
    this.inc = answer.INC;
    this.swc = answer.SWC;
    this.roundingBands = answer.rounding_bands;
    this.columns = answer.columns;
    this.values = answer.values;
    this.index = new Map(answer.columns.map((c, i) => [c.name, i]));
  }

  has(name) {
    return this.index.has(name);
  }

  // The column's values, one per print time.
  column(name) {
    const i = this.index.get(name);
    if (i === undefined) return null;
    return this.values.subarray(i * this.rows, (i + 1) * this.rows);
  }

  value(name, row) {
    return this.column(name)?.[row] ?? NaN;
  }

  describe(name) {
    return this.columns[this.index.get(name)] ?? null;
  }

  // The time axis of the charts: hours, or days for runs of more than three.
  timeAxis() {
    const days = this.column("TIMED");
    const useDays = days && days[this.rows - 1] > 3;
    return useDays
      ? { values: days, label: "time (days)", unit: "days" }
      : { values: this.column("TIMEH"), label: "time (h)", unit: "h" };
  }
}
