// Run and Cancel, the progress bar and the console pane. A run goes to the
// worker with the page's bytes; its answer becomes the page's run. One run is
// under way at a time: a new one (Run, or an edit with "Run again after each
// change") ends the one before, whose answer is then never shown, and Cancel
// ends whichever is under way.

import { bytesOf, Source, textOf } from "./engine_api.js";
import { numberText } from "./results/chart.js";

// Runs that take longer than this are not started again by themselves after
// an edit; the Run button shows that the results are older than the file.
const AUTO_RUN_SECONDS = 3;

// "Pass 1,234, TIME = 3.5 of 24 h"
export function progressText(p) {
  return `Pass ${p.passes.toLocaleString("en")}, TIME = ${numberText(p.time / 3600)} of ` +
         `${numberText(p.finalTime / 3600)} h`;
}

export class RunControls {
  // callbacks: onStart(run) when a run starts, onProgress(run, progress)
  // while it goes on, onAnswer({ answer, error, started, run }) when it ends
  // (error: { cancelled: true } for a cancel). `run` is { started, fileName,
  // cause, replaced, progress }.
  constructor(state, runner, elements, callbacks) {
    this.state = state;
    this.runner = runner;
    this.e = elements;
    this.callbacks = callbacks;
    this.lastSeconds = 0;
    this.running = null;
    elements.run.addEventListener("click", () => this.run());
    elements.cancel.addEventListener("click", () => this.cancel());
    state.addEventListener("file", () => this.showFile());
  }

  showFile() {
    this.e.resultNameRow.hidden = !this.state.fileIsBlank;
    this.e.run.classList.toggle("stale", !this.running && this.state.run !== null && this.state.stale);
  }

  // After an edit or a file opened (`cause`: "your change to IMAX"): run
  // again at once when runs are short, and always in place of a run under way
  // (of the file as it was).
  edited(started, cause = "your change to the file") {
    if (!this.e.autoRun.checked) return null;
    if (!this.running && this.lastSeconds > AUTO_RUN_SECONDS) return null;
    return this.run(started, cause);
  }

  request() {
    const blank = this.state.fileIsBlank;
    return {
      source: Source.bytes,
      bytes: bytesOf(this.state.bytes),
      argument: blank ? bytesOf(this.e.resultName.value) : null,
      answers: null,
      strict: this.e.strict.checked,
    };
  }

  // Runs the page's bytes; resolves when the answer is shown (or the run was
  // replaced by another).
  run(started = performance.now(), cause = "Run") {
    const replaced = this.running !== null;
    if (replaced) this.noteLength(this.running);
    this.runner.cancel(); // the run before, or a study under way
    const run = { started, fileName: this.state.fileName, cause, replaced, progress: null };
    this.running = run;
    const bytes = this.state.bytes;
    this.e.run.disabled = true;
    this.e.cancel.disabled = false;
    this.setProgress(0);
    this.e.status.textContent = "Running…";
    this.e.console.textContent = "";
    this.showFile();
    this.callbacks.onStart?.(run);
    let consoleText = "";
    const current = () => this.running === run;
    return this.runner
      .run(this.request(), (p) => {
        if (!current()) return;
        consoleText += textOf(p.console);
        this.e.console.textContent = consoleText.replace(/\r/g, "");
        this.e.console.scrollTop = this.e.console.scrollHeight;
        this.setProgress(p.finalTime > 0 ? Math.min(1, p.time / p.finalTime) : 0);
        run.progress = progressText(p);
        this.e.status.textContent = run.progress;
        this.callbacks.onProgress?.(run);
      })
      .then(
        (answer) => {
          if (!current()) return;
          this.lastSeconds = answer.seconds;
          this.e.console.textContent = answer.console.replace(/\r/g, "");
          this.e.console.scrollTop = this.e.console.scrollHeight;
          this.state.setRun(answer, bytes);
          this.end();
          if (answer.outcome === "normal end") this.setProgress(1);
          this.e.status.textContent = `Done in ${Math.round(performance.now() - started)} ms`;
          this.callbacks.onAnswer({ answer, started, run });
        },
        (error) => {
          if (!current()) return;
          if (error?.cancelled) this.noteLength(run);
          this.end();
          this.e.status.textContent = error?.cancelled ? "Cancelled" : "Failed";
          this.callbacks.onAnswer({ error, started, run });
        },
      );
  }

  // A run ended before its end: it took at least as long as it ran.
  noteLength(run) {
    this.lastSeconds = Math.max(this.lastSeconds, (performance.now() - run.started) / 1000);
  }

  end() {
    this.running = null;
    this.e.run.disabled = false;
    this.e.cancel.disabled = true;
    this.showFile();
  }

  cancel() {
    if (this.running) this.runner.cancel();
  }

  setProgress(fraction) {
    this.e.progressBar.style.width = `${(fraction * 100).toFixed(1)}%`;
    this.e.progress.setAttribute("aria-valuenow", String(Math.round(fraction * 100)));
  }
}
