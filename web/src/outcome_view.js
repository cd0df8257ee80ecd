// What the run under way is, and how a run ended, said in the user's terms:
// which key and line stopped it, which fault ended it where, why it could not
// go on, what its warnings say; never nothing.

import { numberText } from "./results/chart.js";

function element(tag, text, className) {
  const e = document.createElement(tag);
  if (text !== undefined) e.textContent = text;
  if (className) e.className = className;
  return e;
}

// The program's own last words on the console (the stop message).
function lastConsoleLines(console, count) {
  return console.replace(/\r/g, "").split("\n").filter((l) => l.trim() !== "").slice(-count).join("\n");
}

// The run under way (run_controls.js's run): its file, what started it, how
// far it has come.
export function showRunning(box, run) {
  box.replaceChildren();
  box.hidden = false;
  box.className = "outcome running";
  box.append(element("h3", `Running ${run.fileName}…`));
  box.append(element("p", `Started by ${run.cause}` +
                          (run.replaced ? "; the run before it was stopped." : ".") +
                          " Cancel stops it."));
  // The progress bar tells assistive technology how far the run has come;
  // this line, renewed many times a second, is for the eye.
  const progress = element("p", run.progress ?? "Starting…", "run-progress");
  progress.setAttribute("aria-hidden", "true");
  box.append(progress);
}

// The progress line of the run under way, if the box shows it.
export function showRunProgress(box, run) {
  const line = box.querySelector(".run-progress");
  if (line && run.progress) line.textContent = run.progress;
}

// The run's warnings, as quilar prints them after "quilar: warning: " (the
// file's by line, then "864 reports of pools below zero from TIMED ..."), as a
// list, or nothing.
function warningList(warnings, more) {
  if (!warnings.length) return null;
  const list = element("ul", undefined, "run-warnings");
  for (const w of warnings) list.append(element("li", w.message));
  if (more > 0) list.append(element("li", `… and ${more.toLocaleString("en")} more warnings about the parameter file`));
  return list;
}

const count = (n, one) => `${n === 1 ? `a ${one}` : `${n} ${one}s`}`;

export function showOutcome(box, { answer, table, error, run, state, onShowLine }) {
  box.replaceChildren();
  box.hidden = false;
  const warnings = answer?.warnings ?? [];
  const say = (kind, title, ...paragraphs) => {
    box.className = `outcome ${kind}`;
    box.append(element("h3", title));
    for (const p of [warningList(warnings, answer?.more_warnings ?? 0), ...paragraphs]) {
      if (p) box.append(typeof p === "string" ? element("p", p) : p);
    }
  };
  const lineButton = (line, key) => {
    if (!(line > 0)) return null;
    const button = element("button", `Show ${key} and line ${line} of Quifile.dat`);
    button.type = "button";
    button.addEventListener("click", () => onShowLine(line, key));
    return button;
  };

  if (error) {
    if (error.cancelled) {
      const at = run?.progress ? ` at ${run.progress.replace(/^Pass/, "pass")}` : "";
      return say("cancelled", "Cancelled",
                 `The run of ${run?.fileName ?? "the file"} was stopped${at}, before its end; nothing of it was kept.`);
    }
    return say("failure", "The page's engine failed", String(error.message || error),
               "Nothing of this run was kept. Reload the page to start the engine afresh.");
  }
  const programSays = (text) => {
    const pre = element("pre", text.trimEnd());
    return pre;
  };
  if (answer.strict_end) {
    // Strict: the warnings above stopped the run, or kept its result file.
    return answer.outcome === "error stop"
      ? say("stop", `Not run: the file has ${count(warnings.length + (answer.more_warnings ?? 0), "warning")}, and the run is strict`,
            "Nothing was run. Mend what the warnings name, or clear “Strict” to run the file as the program does.",
            programSays(answer.stderr))
      : say("failure", "The run ended without a result file: pools went below zero, and the run is strict",
            "The console shows the run up to its end; no result file was written.",
            programSays(answer.stderr));
  }
  switch (answer.outcome) {
    case "normal end": {
      if (answer.write_failure) {
        return say("failure", "The result file could not be written", answer.write_failure,
                   programSays(answer.stderr));
      }
      const time = table ? table.timeAxis() : null;
      const passes = table ? table.value("ICOUNT", table.rows - 1) : NaN;
      const taken = table ? table.value("TOTRT", table.rows - 1) : NaN;
      const unit = table?.describe("TOTRT")?.unit ?? "";
      const warned = warnings.length + (answer.more_warnings ?? 0);
      return say(
        warned ? "warned" : "normal",
        warned ? `Finished, with ${count(warned, "warning")}` : "Finished",
        table
          ? `${table.rows} print times up to ${numberText(time.values[table.rows - 1])} ${time.unit}, ` +
              `${passes.toLocaleString("en")} passes. Taken up by the root: TOTRT = ${numberText(taken)} ${unit}.`
          : "",
        `Result file ${JSON.stringify(answer.result_name)} (${answer.result_file.length.toLocaleString("en")} bytes), ` +
          `computed in ${Math.round(answer.seconds * 1000)} ms.`,
      );
    }
    case "error stop": {
      const key = answer.key ? `${answer.key}, line ${answer.line}` : "";
      const warning = answer.line > 0
        ? state.check?.warnings.find((w) => w.line === answer.line)?.text
        : null;
      return say(
        "stop",
        key ? `The run stopped at ${key}: the value cannot be read` : "The run stopped: the parameter file cannot be used",
        warning ? `Line ${answer.line}: ${warning}.` : "",
        `The program says: ${lastConsoleLines(answer.console, 2).replace("\n", " – ")}`,
        programSays(answer.stderr),
        lineButton(answer.line, answer.key),
      );
    }
    case "arithmetic fault": {
      // "floating-point error: division by zero in the layer grid (RSOIL): LI is 0: ..."
      let where = answer.detail.replace(/^floating-point error: /, "");
      if (where.startsWith(`${answer.fault} `)) where = where.slice(answer.fault.length + 1);
      return say(
        "fault",
        `The run ended with an arithmetic fault: ${answer.fault}`,
        `${where.charAt(0).toUpperCase()}${where.slice(1)}.`,
        answer.pass > 0
          ? `It happened in pass ${answer.pass}; no result file is written.`
          : "It happened before the first pass; no result file is written.",
        programSays(answer.stderr),
      );
    }
    case "run failure":
      return say("failure", "The run could not go on", answer.message, programSays(answer.stderr));
    case "cancelled":
      return say("cancelled", "Cancelled", "The run was stopped before its end.");
    default:
      return say("failure", "The run ended in an unknown way", JSON.stringify(answer.outcome));
  }
}
