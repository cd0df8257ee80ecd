// Runs in a Web Worker, one at a time, with progress and cancel. The worker is
// built from a Blob of the engine's source and the worker's code, both inside
// the page, since a page opened from file:// may start no worker from a file.
// Requests wait their turn in a queue; Cancel ends the one under way (the
// worker at once, and a fresh one starts) and every one still waiting.

function cancelledError() {
  const cancelled = new Error("cancelled");
  cancelled.cancelled = true;
  return cancelled;
}

export class RunWorker {
  // engineSource: the text of the engine's factory function; workerSource:
  // the bundled worker.js.
  constructor(engineSource, workerSource) {
    const code = `var QuilarEngine = (${engineSource})();\n${workerSource}`;
    this.url = URL.createObjectURL(new Blob([code], { type: "text/javascript" }));
    this.nextId = 1;
    this.current = null; // the request the worker has
    this.waiting = []; // the requests after it, in order
    this.broken = null; // why the engine cannot start in this browser
    this.workersStarted = 0;
    this.start();
  }

  start() {
    this.worker = new Worker(this.url);
    this.ready = false;
    ++this.workersStarted;
    this.worker.onmessage = (event) => {
      const message = event.data;
      if (message.type === "ready") {
        this.ready = true;
        this.next();
      } else if (message.type === "failed") {
        this.cannotStart(new Error(message.message));
      } else {
        this.receive(message);
      }
    };
    this.worker.onerror = (event) => {
      event.preventDefault();
      const error = new Error(event.message || "the page's engine stopped");
      if (this.ready) this.fail(error);
      else this.cannotStart(error);
    };
  }

  // The engine does not start in this browser: every request fails with why.
  cannotStart(error) {
    this.broken = error;
    for (const job of this.waiting.splice(0)) job.reject(error);
  }

  // The next request to the worker, once it is ready and free.
  next() {
    if (!this.ready || this.current || !this.waiting.length) return;
    const job = this.waiting.shift();
    this.current = job;
    this.worker.postMessage({ type: job.type, id: job.id, request: job.request });
  }

  receive(message) {
    const job = this.current;
    if (!job || message.id !== job.id) return;
    if (message.type === "progress") {
      job.onProgress?.(message);
      return;
    }
    this.current = null;
    if (message.type === "done") job.resolve(message.answer);
    else job.reject(new Error(message.message));
    this.next();
  }

  // The worker stopped: its request fails, and a fresh worker takes the rest.
  fail(error) {
    const job = this.current;
    this.current = null;
    job?.reject(error);
    this.restart();
  }

  restart() {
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
    if (this.broken) return Promise.reject(this.broken);
    return new Promise((resolve, reject) => {
      this.waiting.push({ id: this.nextId++, type, request, onProgress, resolve, reject });
      this.next();
    });
  }

  // Ends the request under way and every one waiting: their promises reject
  // at once. Returns whether there was any.
  cancel() {
    const jobs = [...(this.current ? [this.current] : []), ...this.waiting.splice(0)];
    if (this.current) {
      this.current = null;
      this.restart();
    }
    for (const job of jobs) job.reject(cancelledError());
    return jobs.length > 0;
  }

  get busy() {
    return this.current !== null || this.waiting.length > 0;
  }
}
