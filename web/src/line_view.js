// A long file's lines, read-only, drawn only where they are in view: a file of
// any length costs the page one pass over its bytes (where its lines start)
// and the few dozen lines on the screen. Control characters are shown by
// their signs (␀ for code 0, ␍ for a carriage return within a line), and a
// line of more than LINE_CHARACTERS characters by its start and its length.

const LINE_HEIGHT = 18; // px: page.css's line-height of the file's lines
// The tallest scrolled content the view makes; beyond it the scroll bar's
// position stands for the line's share of the file.
const MOST_HEIGHT = 4000000;
const LINE_CHARACTERS = 400;

function shownText(line) {
  const text = line.length > LINE_CHARACTERS
    ? `${line.slice(0, LINE_CHARACTERS)} … (${(line.length - LINE_CHARACTERS).toLocaleString("en")} more characters)`
    : line;
  return text.replace(/[\u0000-\u0008\u000b-\u001f\u007f]/g, (c) => {
    const code = c.charCodeAt(0);
    return String.fromCharCode(code === 127 ? 0x2421 : 0x2400 + code);
  });
}

// Where each line of `bytes` starts; a line end at the very end ends the last
// line.
function lineStarts(bytes) {
  let count = 1;
  for (let i = bytes.indexOf("\n"); i >= 0 && i + 1 < bytes.length; i = bytes.indexOf("\n", i + 1)) ++count;
  const starts = new Float64Array(count);
  let line = 1;
  for (let i = bytes.indexOf("\n"); line < count; i = bytes.indexOf("\n", i + 1)) starts[line++] = i + 1;
  return starts;
}

export class LineView {
  constructor(container) {
    this.scroller = document.createElement("div");
    this.scroller.className = "line-view";
    this.scroller.tabIndex = 0;
    this.spacer = document.createElement("div");
    this.spacer.className = "line-spacer";
    this.window = document.createElement("div");
    this.window.className = "line-window";
    this.spacer.append(this.window);
    this.scroller.append(this.spacer);
    container.append(this.scroller);
    this.bytes = "";
    this.starts = new Float64Array(1);
    this.selected = 0;
    this.scroller.addEventListener("scroll", () => this.draw());
  }

  get lines() {
    return this.starts.length;
  }

  // The width of the line numbers, in px (the ruler above starts after it).
  get gutter() {
    return Math.max(52, String(this.lines).length * 8 + 16);
  }

  show(bytes) {
    this.bytes = bytes;
    this.starts = lineStarts(bytes);
    this.spacer.style.height = `${Math.min(this.lines * LINE_HEIGHT, MOST_HEIGHT)}px`;
    this.scroller.style.setProperty("--gutter", `${this.gutter}px`);
    this.draw();
  }

  get scaled() {
    return this.lines * LINE_HEIGHT > MOST_HEIGHT;
  }

  visibleLines() {
    return Math.max(1, Math.ceil(this.scroller.clientHeight / LINE_HEIGHT));
  }

  firstLine() {
    const top = this.scroller.scrollTop;
    if (!this.scaled) return Math.floor(top / LINE_HEIGHT);
    const room = Math.max(1, this.scroller.scrollHeight - this.scroller.clientHeight);
    return Math.round((top / room) * Math.max(0, this.lines - this.visibleLines()));
  }

  line(i) {
    const start = this.starts[i];
    const end = i + 1 < this.lines ? this.starts[i + 1] - 1 : this.bytes.length;
    const text = this.bytes.slice(start, end);
    return text.endsWith("\r") ? text.slice(0, -1) : text;
  }

  draw() {
    const first = Math.min(this.firstLine(), Math.max(0, this.lines - 1));
    const count = Math.min(this.visibleLines() + 2, this.lines - first);
    this.window.style.top = `${this.scaled ? this.scroller.scrollTop : first * LINE_HEIGHT}px`;
    const rows = [];
    for (let i = first; i < first + count; ++i) {
      const row = document.createElement("div");
      row.className = i + 1 === this.selected ? "line selected" : "line";
      const number = document.createElement("span");
      number.className = "number";
      number.textContent = String(i + 1);
      row.append(number, shownText(this.line(i)));
      rows.push(row);
    }
    this.window.replaceChildren(...rows);
  }

  // Scrolls line n (1-based) into view, a few lines from the top, and marks it.
  reveal(n) {
    this.selected = n;
    const target = Math.max(0, n - 4);
    const room = this.scroller.scrollHeight - this.scroller.clientHeight;
    this.scroller.scrollTop = this.scaled
      ? (target / Math.max(1, this.lines - this.visibleLines())) * room
      : target * LINE_HEIGHT;
    this.draw();
    this.scroller.focus({ preventScroll: true });
  }
}
