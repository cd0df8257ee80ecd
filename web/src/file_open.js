// Opening a parameter file: the file picker, or a file dropped anywhere on
// the page. The bytes are taken as they are, one character per byte.

import { textOf } from "./engine_api.js";

export function readFileBytes(file) {
  return file.arrayBuffer().then((buffer) => textOf(new Uint8Array(buffer)));
}

export function watchFileOpen({ input, cover, onOpen }) {
  input.addEventListener("change", () => {
    const file = input.files[0];
    if (file) readFileBytes(file).then((bytes) => onOpen(bytes, file.name));
    input.value = "";
  });
  let depth = 0;
  window.addEventListener("dragenter", (event) => {
    if (!event.dataTransfer?.types.includes("Files")) return;
    event.preventDefault();
    ++depth;
    cover.hidden = false;
  });
  window.addEventListener("dragover", (event) => event.preventDefault());
  window.addEventListener("dragleave", () => {
    depth = Math.max(0, depth - 1);
    if (depth === 0) cover.hidden = true;
  });
  window.addEventListener("drop", (event) => {
    event.preventDefault();
    depth = 0;
    cover.hidden = true;
    const file = event.dataTransfer?.files[0];
    if (file) readFileBytes(file).then((bytes) => onOpen(bytes, file.name));
  });
}
