// Downloads: the result file (the program's bytes), its table as CSV
// (quilar-table's wide form) and the parameter file as edited.

import { bytesOf } from "./engine_api.js";

function save(name, text, type) {
  const url = URL.createObjectURL(new Blob([bytesOf(text)], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// A name the browser can save: the result file's name without folders.
function plainName(name, fallback) {
  const base = name.replace(/\0/g, "").split("/").pop().trim();
  return base || fallback;
}

export class Downloads {
  constructor(state, container) {
    this.state = state;
    this.result = this.button(container, "Result file", "download-result", () => {
      const run = this.state.run;
      save(plainName(run.result_name, "result.out"), run.result_file, "application/octet-stream");
    });
    this.csv = this.button(container, "CSV table", "download-csv", () => {
      const run = this.state.run;
      save(`${plainName(run.result_name, "result")}.csv`, run.csv, "text/csv");
    });
    this.quifile = this.button(container, "Quifile.dat", "download-quifile", () => {
      save("Quifile.dat", this.state.bytes, "application/octet-stream");
    });
    this.result.title = "The result file, byte for byte as the program writes it";
    this.csv.title = "The result table as CSV, one row per print time (as quilar-table writes it)";
    this.quifile.title = "The parameter file as it stands in the page";
    state.addEventListener("run", () => this.show());
    state.addEventListener("file", () => this.show());
    this.show();
  }

  button(container, text, id, action) {
    const b = document.createElement("button");
    b.type = "button";
    b.id = id;
    b.textContent = `⤓ ${text}`;
    b.addEventListener("click", action);
    container.append(b);
    return b;
  }

  show() {
    const run = this.state.run;
    const has = run && run.result_file !== null && run.result_file !== undefined;
    this.result.disabled = !has;
    this.csv.disabled = !has || !run.csv;
    this.result.textContent = has ? `⤓ ${plainName(run.result_name, "result.out")}` : "⤓ Result file";
  }
}
