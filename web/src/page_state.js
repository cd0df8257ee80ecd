// The page's one state: the parameter file's bytes (a latin-1 text, one
// character per byte), what the checker makes of them, and the last run. The
// parts of the page listen for "file" and "run" events.

import { bytesOf } from "./engine_api.js";

export class PageState extends EventTarget {
  constructor(engine) {
    super();
    this.engine = engine;
    this.tables = engine.describe();
    this.bytes = "";
    this.fileName = "";
    this.check = null;
    this.run = null;
    this.runBytes = null; // the bytes the last run ran
  }

  // New bytes for the parameter file; `from` names the part that made them
  // ("form", "raw", "open"), which does not redraw itself.
  setBytes(bytes, from, fileName = this.fileName) {
    this.bytes = bytes;
    this.fileName = fileName;
    this.check = this.engine.check(bytesOf(bytes));
    this.dispatchEvent(new CustomEvent("file", { detail: { from } }));
  }

  // The parameter's line in the check: what the run reads for it.
  parameter(key) {
    return this.check?.parameters.find((p) => p.key === key) ?? null;
  }

  // FILE as read is blank: the program would ask for the result file's name.
  get fileIsBlank() {
    const file = this.parameter("FILE");
    return !file || file.value.replace(/[ \0]/g, "") === "";
  }

  setRun(answer, bytes) {
    this.run = answer;
    this.runBytes = bytes;
    this.dispatchEvent(new CustomEvent("run", { detail: { answer } }));
  }

  get stale() {
    return this.runBytes !== this.bytes;
  }
}
