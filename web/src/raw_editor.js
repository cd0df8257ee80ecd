// The parameter file as it is, to read and to edit: a ruler of the columns
// (keys from column 1, values from column 10), line numbers, and below it the
// checker's warnings by line and its notes on the model's conventions. An edit
// here becomes the file's bytes at once; the form follows. A file too long to
// edit in a text field at the speed of typing (far longer than any parameter
// file) is shown read-only, by the lines in view (line_view.js); the form
// still edits it.

import { bytesOfEdit, editableText } from "./file_text.js";
import { LineView } from "./line_view.js";

const RULER_COLUMNS = 40;
const EDITABLE_LINES = 5000;
const EDITABLE_BYTES = 256 * 1024;

// Whether the bytes are short enough to edit as text.
function editable(bytes) {
  if (bytes.length > EDITABLE_BYTES) return false;
  let lines = 1;
  for (let i = bytes.indexOf("\n"); i >= 0; i = bytes.indexOf("\n", i + 1)) {
    if (++lines > EDITABLE_LINES) return false;
  }
  return true;
}

function ruler() {
  let tens = "";
  let ones = "";
  for (let c = 1; c <= RULER_COLUMNS; ++c) {
    tens += c % 10 === 0 ? String((c / 10) % 10) : " ";
    ones += String(c % 10);
  }
  return `${tens}\n${ones}`;
}

export class RawEditor {
  constructor(state, elements) {
    this.state = state;
    this.textarea = elements.textarea;
    this.lineNumbers = elements.lineNumbers;
    this.warnings = elements.warnings;
    this.conventions = elements.conventions;
    this.body = elements.body;
    this.ruler = elements.ruler;
    this.readOnlyNote = elements.readOnlyNote;
    this.lineEnd = "\n";
    this.readOnly = false;
    this.ruler.textContent = ruler();
    this.lineView = new LineView(elements.body.parentElement);
    this.lineView.scroller.hidden = true;
    this.textarea.addEventListener("input", () => this.edited());
    this.textarea.addEventListener("scroll", () => {
      this.lineNumbers.scrollTop = this.textarea.scrollTop;
      this.ruler.scrollLeft = this.textarea.scrollLeft;
    });
    this.lineView.scroller.addEventListener("scroll", () => {
      this.ruler.scrollLeft = this.lineView.scroller.scrollLeft;
    });
    state.addEventListener("file", (event) => this.show(event.detail.from));
  }

  // Read-only for a long file, a text to edit for any other.
  setReadOnly(readOnly) {
    this.readOnly = readOnly;
    this.body.hidden = readOnly;
    this.lineView.scroller.hidden = !readOnly;
    this.readOnlyNote.hidden = !readOnly;
    if (readOnly) this.textarea.value = "";
  }

  edited() {
    const { bytes, replaced } = bytesOfEdit(this.textarea.value, this.lineEnd);
    this.replaced = replaced;
    this.state.setBytes(bytes, "raw");
  }

  show(from) {
    const bytes = this.state.bytes;
    if (from !== "raw") this.replaced = 0;
    if (!editable(bytes)) {
      this.setReadOnly(true);
      this.lineView.show(bytes);
      this.ruler.style.paddingLeft = `${this.lineView.gutter}px`;
      this.readOnlyNote.textContent =
        `${this.lineView.lines.toLocaleString("en")} lines, ${bytes.length.toLocaleString("en")} bytes: ` +
        "too long to edit here, so shown as it is, read-only. The form edits its values; " +
        "⤓ Quifile.dat saves it whole.";
      this.showWarnings();
      this.showConventions();
      return;
    }
    if (this.readOnly) {
      this.setReadOnly(false);
      this.ruler.style.paddingLeft = "";
      from = "open"; // the text field is empty: fill it
    }
    if (from !== "raw") {
      const { text, lineEnd } = editableText(this.state.bytes);
      this.lineEnd = lineEnd;
      if (this.textarea.value !== text) {
        const { scrollTop, selectionStart, selectionEnd } = this.textarea;
        this.textarea.value = text;
        this.textarea.scrollTop = scrollTop;
        if (document.activeElement === this.textarea) {
          this.textarea.setSelectionRange(selectionStart, selectionEnd);
        }
      }
    }
    const lines = this.textarea.value.split("\n").length;
    this.lineNumbers.textContent = Array.from({ length: lines }, (_, i) => i + 1).join("\n");
    this.lineNumbers.scrollTop = this.textarea.scrollTop;
    this.showWarnings();
    this.showConventions();
  }

  // The checker's lines on the model's conventions, with this file's values.
  showConventions() {
    if (this.conventions) this.conventions.textContent = (this.state.check?.conventions ?? []).join("\n");
  }

  showWarnings() {
    const check = this.state.check;
    this.warnings.replaceChildren();
    const add = (line, text, kind) => {
      const item = document.createElement("li");
      if (kind) item.className = kind;
      if (line > 0) {
        const link = document.createElement("a");
        link.href = "#";
        link.textContent = `line ${line}`;
        link.addEventListener("click", (event) => {
          event.preventDefault();
          this.selectLine(line);
        });
        item.append(link);
      }
      item.append(document.createTextNode(text));
      this.warnings.append(item);
    };
    if (this.replaced) {
      add(0, `${this.replaced} character(s) beyond the 8-bit codes were written as "?"`, "");
    }
    if (check.outcome === "stops") add(0, `The run would stop: ${check.words} (${check.where})`, "stop");
    for (const w of check.warnings) add(w.line, w.text, "");
    if (check.more_warnings > 0) add(0, `and ${check.more_warnings} more`, "");
    if (!this.warnings.children.length) add(0, "The checker finds nothing to warn about.", "fine");
  }

  // Selects line n (1-based) of the file and shows it.
  selectLine(n) {
    if (this.readOnly) return this.lineView.reveal(n);
    const lines = this.textarea.value.split("\n");
    let start = 0;
    for (let i = 0; i < n - 1 && i < lines.length; ++i) start += lines[i].length + 1;
    const end = start + (lines[n - 1] ?? "").length;
    this.textarea.focus();
    this.textarea.setSelectionRange(start, end);
    const lineHeight = parseFloat(getComputedStyle(this.textarea).lineHeight) || 18;
    this.textarea.scrollTop = Math.max(0, (n - 4) * lineHeight);
  }
}
