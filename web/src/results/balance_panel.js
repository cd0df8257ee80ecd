// The mass balance: the two balance differences the program records, as a
// share of the total amount TOTALL, beside the band that the rounding of
// double precision can reach. Both are 0 in exact arithmetic: a curve inside
// its band loses nothing; a drift out of it shows a step too long for the soil.

import { addResultPanel } from "./panels.js";
import { axisValues, Chart, colors, numberText, onePrintTime } from "./chart.js";

const shareText = (v) => (v === 0 ? "0" : Number.isFinite(v) ? v.toExponential(1).replace("e+", "e") : "–");

// The largest share of TOTALL of a difference, and what it says against the band.
function verdict(name, shares, band) {
  let largest = 0;
  for (const v of shares) if (Number.isFinite(v)) largest = Math.max(largest, Math.abs(v));
  const inside = largest <= band;
  return {
    inside,
    text: `${name}: at most ${shareText(largest)} of TOTALL, ${inside ? "inside" : "outside"} ` +
          `its rounding band ±${shareText(band)}${inside ? ": nothing is lost" : ""}`,
  };
}

addResultPanel({
  id: "balance",
  title: "Mass balance",
  about: "RATIOA = (TOTRT + TOTSL) − TOTALL and RATIOB = TOTTR − growth of TOTRT, as shares of TOTALL: " +
         "0 in exact arithmetic, within the band that rounding can reach.",
  create(body) {
    const chart = new Chart(body, {});
    const facts = document.createElement("ul");
    facts.className = "balance-facts";
    body.append(facts);
    return {
      update(table) {
        facts.replaceChildren();
        if (!table) return chart.clear();
        if (table.rows < 2) return chart.clear(onePrintTime(table));
        const time = table.timeAxis();
        const totall = table.column("TOTALL");
        const share = (name) => Array.from(table.column(name), (v, i) => (totall[i] !== 0 ? v / totall[i] : NaN));
        const a = share("RATIOA");
        const b = share("RATIOB");
        const bands = table.roundingBands;
        const above = Array.from(time.values, () => bands.RATIOA);
        const below = Array.from(time.values, () => -bands.RATIOA);
        chart.draw(
          [Array.from(time.values), a, b, above, below],
          {
            scales: { x: { time: false }, y: {} },
            series: [
              { label: time.label, value: (u, v) => numberText(v) },
              { label: "RATIOA / TOTALL", stroke: colors.ratioA, width: 1.5, value: (u, v) => shareText(v) },
              { label: "RATIOB / TOTALL", stroke: colors.ratioB, width: 1.5, dash: [6, 4],
                value: (u, v) => shareText(v) },
              { label: "RATIOA's rounding band", stroke: colors.band, width: 1,
                dash: [2, 3], points: { show: false }, value: () => `±${shareText(bands.RATIOA)}` },
              // The band's lower edge, which the legend leaves out (page.css).
              { label: "", stroke: colors.band, width: 1, dash: [2, 3], points: { show: false },
                value: () => "" },
            ],
            bands: [{ series: [3, 4], fill: "rgba(154, 165, 159, 0.15)" }],
            axes: [
              { label: time.label, values: axisValues },
              { label: "share of TOTALL", values: axisValues, size: 64 },
            ],
          },
        );
        body.append(facts);  // below the chart
        for (const [name, shares, band] of [["RATIOA", a, bands.RATIOA], ["RATIOB", b, bands.RATIOB]]) {
          const item = document.createElement("li");
          const said = verdict(name, shares, band);
          item.textContent = said.text;
          item.className = said.inside ? "inside" : "outside";
          facts.append(item);
        }
      },
    };
  },
});
