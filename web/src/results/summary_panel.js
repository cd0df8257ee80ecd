// The state at the last print time: what was taken up, what is left in the
// soil, the balance, the last step and the derived soil properties, each with
// its unit and meaning from the program's column list.

import { addResultPanel } from "./panels.js";
import { numberText } from "./chart.js";

addResultPanel({
  id: "summary",
  title: "At the last print time",
  about: "Values of the last row of the result table, as the result file holds them.",
  create(body) {
    const table = document.createElement("table");
    table.className = "summary";
    const empty = document.createElement("p");
    empty.className = "empty";
    empty.textContent = "No result table: the run did not reach its end.";
    body.append(table, empty);
    return {
      update(t) {
        table.replaceChildren();
        table.hidden = !t;
        empty.hidden = !!t;
        if (!t) return;
        const last = t.rows - 1;
        const names = ["TIMEH", "ICOUNT", "TOTRT", `UXR(${t.inc})`, `XLC(${t.inc})`, "TOTSL", "TOTALL",
                       "RATIOA", "DELT", "B", "DE"];
        for (const name of names.filter((n) => t.has(n))) {
          const column = t.describe(name);
          const row = document.createElement("tr");
          for (const [text, className] of [[name, "name"], [numberText(t.value(name, last), 6), "number"],
                                           [column.unit, "unit"], [column.meaning, "meaning"]]) {
            const cell = document.createElement("td");
            cell.className = className;
            cell.textContent = text;
            row.append(cell);
          }
          table.append(row);
        }
      },
    };
  },
});
