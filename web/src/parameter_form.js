// A form of every parameter, from the program's own parameter table: its key,
// its value as the file holds it, its unit and meaning, the line the run reads
// it from, and beside each field what the checker says about that line. A
// change goes into the file through the program's exact writer; a value the
// field cannot hold is refused with the nearest values that fit.

import { bytesOf } from "./engine_api.js";
import { warningsByKey } from "./warning_keys.js";

const GROUPS = [
  { title: "Result file and layers", test: (p) => p.block === 1 },
  { title: "Switches", test: (p) => p.block === 2 && p.kind === "integer" },
  { title: "Soil, transport, root and uptake", test: (p) => p.block === 2 && p.kind !== "integer" },
  { title: "Time step and times", test: (p) => p.block === 3 },
];

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

export class ParameterForm {
  constructor(state, table, callbacks) {
    this.state = state;
    this.table = table;
    this.onEdited = callbacks.onEdited;
    this.onShowLine = callbacks.onShowLine;
    this.rows = new Map();
    this.build();
    state.addEventListener("file", (event) => {
      // A refusal is of the file as it was; an edit elsewhere ends it.
      if (event.detail.from !== "form") {
        for (const row of this.rows.values()) {
          row.refusal = null;
          row.input.classList.remove("refused");
        }
      }
      this.show();
    });
  }

  // Scrolls the form to the key's field.
  reveal(key) {
    const row = this.rows.get(key);
    if (!row) return;
    const pane = row.tr.closest(".form-pane");
    pane.scrollTop = Math.max(0, row.tr.offsetTop - pane.clientHeight / 3);
  }

  build() {
    const parameters = this.state.tables.parameters;
    for (const group of GROUPS) {
      const members = parameters.filter(group.test);
      if (!members.length) continue;
      const head = element("tr");
      const th = element("th", "group", group.title);
      th.colSpan = 5;
      head.append(th);
      this.table.append(head);
      for (const p of members) this.table.append(this.buildRow(p));
    }
  }

  buildRow(p) {
    const tr = element("tr", "parameter");
    tr.dataset.key = p.key;
    const input = element("input");
    input.type = "text";
    input.spellcheck = false;
    input.name = p.key;
    input.setAttribute("aria-label", `${p.key}: ${p.meaning}`);
    input.maxLength = p.last - p.first + 1 + 40; // room to type; the writer decides
    const meaning = element("td", "meaning");
    meaning.append(document.createTextNode(p.meaning));
    const note = element("span", "note");
    meaning.append(note);
    const notes = element("div");
    meaning.append(notes);
    const line = element("td", "line");
    const value = element("td", "value");
    value.append(input);
    tr.append(element("td", "key", p.key), value, element("td", "unit", p.unit), meaning, line);
    const row = { p, tr, input, note, notes, line, shown: "" };
    input.addEventListener("change", () => this.commit(row));
    input.addEventListener("keydown", (event) => {
      if (event.key === "Enter") {
        event.preventDefault();
        this.commit(row);
      } else if (event.key === "Escape") {
        input.value = row.shown;
        input.classList.remove("refused");
        this.show();
      }
    });
    this.rows.set(p.key, row);
    return tr;
  }

  // Sets the key to the text typed, by the exact writer.
  commit(row, text = row.input.value) {
    if (text === row.shown && !row.input.classList.contains("refused")) return;
    // The file takes 8-bit characters only.
    const typed = text.replace(/[^\u0000-\u00ff]/g, "?");
    const answer = this.state.engine.set(bytesOf(this.state.bytes), row.p.key, typed);
    if (answer.ok) {
      row.refusal = null;
      row.input.classList.remove("refused");
      // The field as written ("6.E-7" for 6.0E-7), so that leaving the field
      // afterwards changes nothing more.
      row.input.value = answer.field.replace(/ +$/, "");
      if (answer.bytes === this.state.bytes) return this.show();
      const started = performance.now();
      this.state.setBytes(answer.bytes, "form");
      this.onEdited?.(row.p.key, started);
    } else {
      row.refusal = answer;
      row.input.classList.add("refused");
      this.showNotes(row);
    }
  }

  show() {
    this.warnings = warningsByKey(this.state.check, this.state.bytes, [...this.rows.keys()]);
    for (const row of this.rows.values()) this.showRow(row);
  }

  showRow(row) {
    const r = this.state.parameter(row.p.key);
    if (!r) return;
    const text = r.status === "not found" ? "" : r.field.replace(/ +$/, "");
    const editing = document.activeElement === row.input && row.input.value !== row.shown;
    if (!editing && !row.refusal) row.input.value = text;
    row.shown = text;
    row.input.placeholder = r.status === "not found" ? "no record" : "";
    row.tr.classList.toggle("not-read", r.fate === "not looked up");
    row.tr.classList.toggle("stopped", r.status === "malformed" && r.fate === "read");
    row.line.replaceChildren();
    if (r.line > 0) {
      const link = element("a", "", `line ${r.line}`);
      link.href = "#";
      link.addEventListener("click", (event) => {
        event.preventDefault();
        this.onShowLine?.(r.line);
      });
      row.line.append(link);
    }
    const stop = this.state.check.parameters.find((p) => p.fate === "read" && p.status === "malformed");
    let note = "";
    if (r.fate === "not looked up") note = `Not read with these switches (read ${row.p.read_when}).`;
    else if (r.fate === "not reached") note = `Not reached: the run stops at ${stop ? stop.key : "an earlier key"}.`;
    else if (r.status === "not found") note = "No record: the run keeps the start value, 0.";
    else if (row.p.kind === "real" && r.status === "found" && r.value !== null &&
             Number(text) !== r.value && !this.warningsOf(row.p.key).length) {
      note = `The run reads ${r.value}.`;
    }
    row.note.textContent = note;
    this.showNotes(row);
  }

  // The checker's words on the field's line (and the writer's refusal).
  showNotes(row) {
    row.notes.replaceChildren();
    if (row.refusal) {
      const refused = element("span", "field-note bad", `Not written: ${row.refusal.message}.`);
      const nearest = [row.refusal.below, row.refusal.above].filter(Boolean);
      if (nearest.length) refused.append(document.createElement("br"), document.createTextNode("Use "));
      for (const near of nearest) {
        const use = element("button", "", String(near.value));
        use.type = "button";
        use.title = `Write ${near.text}`;
        use.addEventListener("click", () => {
          row.input.value = String(near.value);
          this.commit(row);
        });
        refused.append(use);
      }
      row.notes.append(refused);
    }
    for (const w of this.warningsOf(row.p.key)) {
      const stops = /stop/.test(w.text) && this.state.parameter(row.p.key)?.status === "malformed";
      row.notes.append(element("span", `field-note ${stops ? "bad" : "warn"}`, `Line ${w.line}: ${w.text}`));
    }
  }

  // The checker's warnings that concern the key (warning_keys.js).
  warningsOf(key) {
    return this.warnings?.get(key) ?? [];
  }
}
