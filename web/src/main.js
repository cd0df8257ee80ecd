// QUILAR's page: the parameter file in a form and as it is, a run in a worker,
// and the results in panels. The engine is the program's own core, compiled to
// WebAssembly (engine.js); the page starts one copy here (the checker and the
// writer, at every edit) and one in the worker (the runs).

import { engineApi, Source, bytesOf } from "./engine_api.js";
import { PageState } from "./page_state.js";
import { ParameterForm } from "./parameter_form.js";
import { RawEditor } from "./raw_editor.js";
import { RunWorker } from "./run_worker.js";
import { RunControls } from "./run_controls.js";
import { showOutcome, showRunning, showRunProgress } from "./outcome_view.js";
import { notParameterFile } from "./file_kind.js";
import { Downloads } from "./downloads.js";
import { watchFileOpen } from "./file_open.js";
import { RunTable } from "./results/run_table.js";
import { resultPanels } from "./results/panels.js";
import "./results/uptake_panel.js";
import "./results/profile_panel.js";
import "./results/balance_panel.js";
import "./results/summary_panel.js";
import "./results/accuracy_panel.js";

const $ = (id) => document.getElementById(id);

// A failure before the page stands is shown where the page would be.
function showStartupFailure(error) {
  const box = $("startup");
  box.hidden = false;
  box.classList.add("failed");
  box.textContent = `QUILAR could not start in this browser: ${error && error.message || error}`;
  $("page").hidden = true;
}

function buildResultPanels(state, runner) {
  const container = $("result-panels");
  const shown = [];
  for (const panel of resultPanels()) {
    const box = document.createElement("section");
    box.className = "result-panel";
    box.id = `panel-${panel.id}`;
    const title = document.createElement("h3");
    title.textContent = panel.title;
    const about = document.createElement("p");
    about.className = "about";
    about.textContent = panel.about;
    const body = document.createElement("div");
    body.className = "panel-body";
    box.append(title, about, body);
    container.append(box);
    shown.push({ panel, instance: panel.create(body, state, runner) });
  }
  return shown;
}

async function start() {
  const engine = engineApi(await quilarEngineFactory()());
  const state = new PageState(engine);
  const runner = new RunWorker(quilarEngineFactory.toString(), QUILAR_WORKER_SOURCE);
  const timings = [];

  const raw = new RawEditor(state, {
    textarea: $("raw-file"),
    lineNumbers: $("line-numbers"),
    ruler: document.querySelector(".ruler"),
    body: document.querySelector(".raw-body"),
    readOnlyNote: $("raw-note"),
    warnings: $("warnings"),
    conventions: $("conventions"),
  });
  let form = null;
  const showLine = (line, key) => {
    if (key) form?.reveal(key);
    raw.selectLine(line);
  };
  const panels = buildResultPanels(state, runner);
  new Downloads(state, $("downloads"));

  // The results shown are of the run before while a run is under way, and of
  // the file as it was once it has changed: greyed (page.css), and said.
  let tableShown = false;
  const showResultsState = () => {
    let note = "";
    if (tableShown && controls.running) note = "A run is under way: these are the results of the run before it.";
    else if (tableShown && state.stale) note = "The file has changed since this run: Run shows its own results.";
    $("results-note").textContent = note;
    document.querySelector(".panel.results").classList.toggle("stale", note !== "");
  };
  // The box tells of a run under way once it has taken a moment, so that the
  // runs of an edit, a few milliseconds each, do not make it flicker.
  let runningTimer = 0;
  const outcome = $("outcome");

  const controls = new RunControls(
    state,
    runner,
    {
      run: $("run"),
      cancel: $("cancel"),
      progress: document.querySelector(".progress"),
      progressBar: $("progress-bar"),
      status: $("run-status"),
      console: $("console"),
      autoRun: $("auto-run"),
      strict: $("strict"),
      resultName: $("result-name"),
      resultNameRow: $("result-name-row"),
    },
    {
      onStart(run) {
        showResultsState();
        clearTimeout(runningTimer);
        runningTimer = setTimeout(() => {
          if (controls.running === run) showRunning(outcome, run);
        }, 150);
      },
      onProgress: (run) => showRunProgress(outcome, run),
      onAnswer({ answer, error, started, run }) {
        clearTimeout(runningTimer);
        // Charts only of what the run produced: a result table, after a normal end.
        const table = answer?.outcome === "normal end" && answer.rows > 0 ? new RunTable(answer) : null;
        if (answer) {
          for (const { instance } of panels) instance.update(table, answer);
          tableShown = table !== null;
        }
        showOutcome(outcome, { answer, table, error, run, state, onShowLine: showLine });
        showResultsState();
        requestAnimationFrame(() => {
          const ms = performance.now() - started;
          timings.push({ outcome: answer?.outcome ?? "error", ms, seconds: answer?.seconds });
        });
      },
    },
  );
  state.addEventListener("file", showResultsState);

  // Says when the file opened is no parameter file at all.
  const showFileNotice = () => {
    const notice = notParameterFile(state.bytes, state.check, state.fileName);
    $("file-notice").hidden = notice === null;
    $("file-notice").textContent = notice ?? "";
  };
  state.addEventListener("file", showFileNotice);

  form = new ParameterForm(state, $("parameter-form"), {
    onEdited: (key, started) => controls.edited(started, `your change to ${key}`),
    onShowLine: showLine,
  });
  $("strict").addEventListener("change", () => controls.edited(performance.now(), "the strict switch"));
  let rawTimer = 0;
  $("raw-file").addEventListener("input", () => {
    clearTimeout(rawTimer);
    rawTimer = setTimeout(() => controls.edited(performance.now(), "your change to the file"), 600);
  });

  const open = (bytes, name) => {
    state.setBytes(bytes, "open", name);
    $("file-name").textContent = name;
    controls.edited(performance.now(), `opening ${name}`);
  };
  watchFileOpen({ input: $("file-input"), cover: $("drop-cover"), onOpen: open });
  $("load-example").addEventListener("click", () => open(QUILAR_EXAMPLE, "the example (potassium)"));

  $("version").textContent = state.tables.version;
  $("startup").hidden = true;
  $("page").hidden = false;
  $("file-name").textContent = "the example (potassium)";
  state.setBytes(QUILAR_EXAMPLE, "open", "the example (potassium)");
  const first = controls.run(performance.now(), "opening the page");

  // What the tests of the page use: the page's own worker for any request
  // (texts as latin-1), and the times from an edit to the finished charts.
  window.quilarPage = {
    state,
    timings,
    ready: first,
    version: state.tables.version,
    async runRequest(request) {
      const answer = await runner.run({
        source: Source[request.source],
        bytes: bytesOf(request.bytes),
        argument: request.argument === null ? null : bytesOf(request.argument),
        answers: request.answers === null ? null : bytesOf(request.answers),
        strict: request.strict ?? false,
      });
      delete answer.values;
      return answer;
    },
    workersStarted: () => runner.workersStarted,
  };
}

window.addEventListener("error", (event) => {
  if ($("page").hidden) showStartupFailure(event.error || event.message);
});
start().catch(showStartupFailure);
