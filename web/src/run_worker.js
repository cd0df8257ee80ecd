// Runs in a Web Worker, one at a time, with progress and cancel. The worker is
// built from a Blob of the engine's source and the worker's code, both inside
// the page, since a page opened from file:// may start no worker from a file.
// Cancel ends the worker at once and starts a fresh one.

export class RunWorker {
  // engineSource: the text of the engine's factory function; workerSource:
  // the bundled worker.js.
  constructor(engineSource, workerSource) {
    const code = `var QuilarEngine = (${engineSource})();\n${workerSource}`;
    this.url = URL.createObjectURL(new Blob([code], { type: "text/javascript" }));
    this.nextId = 1;
    this.current = null;
    this.workersStarted = 0;
    this.queue = Promise.resolve();
    this.start();
  }

  start() {
    this.worker = new Worker(this.url);
    ++this.workersStarted;
    this.ready = new Promise((resolve, reject) => {
      this.worker.onmessage = (event) => {
        const message = event.data;
        if (message.type === "ready") return resolve();
        if (message.type === "failed") return reject(new Error(message.message));
        this.receive(message);
      };
      this.worker.onerror = (event) => {
        event.preventDefault();
        const error = new Error(event.message || "the page's engine stopped");
        reject(error);
        this.fail(error);
      };
    });
  }

  receive(message) {
    const run = this.current;
    if (!run || message.id !== run.id) return;
    if (message.type === "progress") {
      run.onProgress?.(message);
    } else if (message.type === "done") {
      this.current = null;
      run.resolve(message.answer);
    } else if (message.type === "error") {
      this.current = null;
      run.reject(new Error(message.message));
    }
  }

  fail(error) {
    const run = this.current;
    this.current = null;
    if (run) run.reject(error);
    // A worker that failed is replaced, so that the next run has one.
    this.worker.terminate();
    this.start();
  }

  // A run of `request` (engine_api.js's run); resolves with the engine's
  // answer, rejects with { cancelled: true } when cancelled.
  run(request, onProgress) {
    return this.ask("run", request, onProgress);
  }

  // The accuracy study of the parameter file `bytes` (Uint8Array) for a
  // relative tolerance (engine_api.js's accuracy); cancelled like a run.
  accuracy(bytes, tolerance) {
    return this.ask("accuracy", { bytes, tolerance }, null);
  }

  ask(type, request, onProgress) {
    const next = this.queue.then(() => this.ready).then(
      () =>
        new Promise((resolve, reject) => {
          const id = this.nextId++;
          this.current = { id, resolve, reject, onProgress };
          this.worker.postMessage({ type, id, request });
        }),
    );
    this.queue = next.catch(() => {});
    return next;
  }

  // Ends the run under way, if any: its promise rejects at once.
  cancel() {
    const run = this.current;
    if (!run) return false;
    this.current = null;
    this.worker.terminate();
    this.start();
    const cancelled = new Error("cancelled");
    cancelled.cancelled = true;
    run.reject(cancelled);
    return true;
  }

  get busy() {
    return this.current !== null;
  }
}
