// How accurate the grid is: on request, the program's accuracy study of the
// parameter file (the same runs on finer grids and with shorter steps, as
// quilar-accuracy makes them) gives the estimated error of the final uptake
// and the layers a tolerance of 1 % needs. The study is of the file whose run
// the panels show; it runs in the page's worker, and a new run stops it.

import { addResultPanel } from "./panels.js";
import { bytesOf } from "../engine_api.js";
import { numberText } from "./chart.js";

const kTolerance = 0.01;

function cell(row, text, className) {
  const td = document.createElement("td");
  if (className) td.className = className;
  td.textContent = text;
  row.append(td);
}

addResultPanel({
  id: "accuracy",
  title: "Accuracy of the grid",
  about: "The run on ever finer grids and with shorter steps: the estimated error of TOTRT at the final time, against a tolerance of 1 %.",
  create(body, state, runner) {
    const head = document.createElement("div");
    head.className = "accuracy-head";
    const start = document.createElement("button");
    start.type = "button";
    start.id = "accuracy-start";
    start.textContent = "Estimate the grid's error";
    const status = document.createElement("span");
    status.className = "accuracy-status";
    head.append(start, status);
    const verdict = document.createElement("p");
    verdict.className = "accuracy-verdict";
    verdict.id = "accuracy-verdict";
    const runs = document.createElement("table");
    runs.className = "summary accuracy-runs";
    const details = document.createElement("details");
    const detailsTitle = document.createElement("summary");
    detailsTitle.textContent = "The whole report";
    const report = document.createElement("pre");
    report.className = "accuracy-report";
    details.append(detailsTitle, report);
    body.append(head, verdict, runs, details);

    let study = 0;  // counts the studies asked for; an answer for an older one is dropped
    let unit = "";  // TOTRT's unit, from the column list

    function clear() {
      ++study;
      start.disabled = false;
      status.textContent = "";
      verdict.textContent = "";
      verdict.hidden = true;
      verdict.classList.remove("within", "beyond");
      runs.replaceChildren();
      runs.hidden = true;
      details.hidden = true;
      report.textContent = "";
    }

    function show(answer) {
      verdict.hidden = false;
      verdict.textContent = answer.summary.replace(/\n$/, "");
      verdict.classList.add(answer.within_tolerance ? "within" : "beyond");
      const header = document.createElement("tr");
      const names = ["run", "INC", "FTD", "DELTA", "passes", "seconds", unit ? `TOTRT (${unit})` : "TOTRT"];
      for (const name of names) cell(header, name, "name");
      runs.append(header);
      for (const run of answer.runs) {
        const row = document.createElement("tr");
        cell(row, run.role, "meaning");
        cell(row, String(run.layers), "number");
        cell(row, numberText(run.ftd, 3), "number");
        cell(row, numberText(run.delta, 3), "number");
        cell(row, String(run.passes), "number");
        cell(row, run.seconds.toFixed(3), "number");
        cell(row, numberText(run.totrt, 6), "number");
        runs.append(row);
      }
      runs.hidden = answer.runs.length === 0;
      report.textContent = answer.report;
      details.hidden = false;
    }

    start.addEventListener("click", async () => {
      clear();
      const mine = study;
      start.disabled = true;
      status.textContent = "Running the study…";
      const began = performance.now();
      try {
        const answer = await runner.accuracy(bytesOf(state.runBytes ?? state.bytes), kTolerance);
        if (mine !== study) return;
        status.textContent = `Done in ${Math.round(performance.now() - began)} ms`;
        show(answer);
      } catch (error) {
        if (mine !== study) return;
        status.textContent = error && error.cancelled ? "Stopped" : `Failed: ${error && error.message || error}`;
      }
      start.disabled = false;
    });

    clear();
    return {
      // A new run: the study of the file before it no longer applies.
      update(table) {
        if (table) unit = table.describe("TOTRT").unit;
        clear();
      },
    };
  },
});
