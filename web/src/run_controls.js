// Run and Cancel, the progress bar and the console pane. A run goes to the
// worker with the page's bytes; its answer becomes the page's run.

import { bytesOf, Source, textOf } from "./engine_api.js";
import { numberText } from "./results/chart.js";

// Runs that take longer than this are not started again by themselves after
// an edit; the Run button shows that the results are older than the file.
const AUTO_RUN_SECONDS = 3;

export class RunControls {
  constructor(state, runner, elements, { onAnswer }) {
    this.state = state;
    this.runner = runner;
    this.e = elements;
    this.onAnswer = onAnswer;
    this.lastSeconds = 0;
    this.pending = null;
    elements.run.addEventListener("click", () => this.run());
    elements.cancel.addEventListener("click", () => this.cancel());
    state.addEventListener("file", () => this.showFile());
  }

  showFile() {
    this.e.resultNameRow.hidden = !this.state.fileIsBlank;
    this.e.run.classList.toggle("stale", this.state.run !== null && this.state.stale);
  }

  // After an edit: run again at once when runs are short.
  edited(started) {
    if (!this.e.autoRun.checked || this.lastSeconds > AUTO_RUN_SECONDS) return null;
    return this.run(started);
  }

  request() {
    const blank = this.state.fileIsBlank;
    return {
      source: Source.bytes,
      bytes: bytesOf(this.state.bytes),
      argument: blank ? bytesOf(this.e.resultName.value) : null,
      answers: null,
    };
  }

  // Runs the page's bytes; resolves when the answer is shown.
  run(started = performance.now()) {
    if (this.runner.busy) this.runner.cancel();
    const bytes = this.state.bytes;
    const request = this.request();
    this.e.run.disabled = true;
    this.e.cancel.disabled = false;
    this.setProgress(0);
    this.e.status.textContent = "Running…";
    this.e.console.textContent = "";
    let consoleText = "";
    const shown = this.runner
      .run(request, (p) => {
        consoleText += textOf(p.console);
        this.e.console.textContent = consoleText.replace(/\r/g, "");
        this.e.console.scrollTop = this.e.console.scrollHeight;
        const fraction = p.finalTime > 0 ? Math.min(1, p.time / p.finalTime) : 0;
        this.setProgress(fraction);
        this.e.status.textContent =
          `Pass ${p.passes.toLocaleString("en")}, TIME = ${numberText(p.time / 3600)} of ` +
          `${numberText(p.finalTime / 3600)} h`;
      })
      .then(
        (answer) => {
          this.lastSeconds = answer.seconds;
          this.e.console.textContent = answer.console.replace(/\r/g, "");
          this.e.console.scrollTop = this.e.console.scrollHeight;
          this.state.setRun(answer, bytes);
          if (answer.outcome === "normal end") this.setProgress(1);
          this.onAnswer({ answer, started });
        },
        (error) => {
          this.onAnswer({ error, started });
        },
      )
      .finally(() => {
        this.e.run.disabled = false;
        this.e.cancel.disabled = true;
        this.showFile();
      });
    return shown;
  }

  cancel() {
    this.runner.cancel();
  }

  setProgress(fraction) {
    this.e.progressBar.style.width = `${(fraction * 100).toFixed(1)}%`;
    this.e.progress.setAttribute("aria-valuenow", String(Math.round(fraction * 100)));
  }
}
