// The parameter file's bytes as a text to edit, and back. A textarea keeps
// line ends as line feeds only, so the file's line-end style (CR LF or LF) is
// kept beside the text and put back; a carriage return that is not part of
// that style is shown as the sign ␍ so that it survives an edit. A character
// beyond the 8-bit codes, which the program cannot be given, becomes "?".

const CR_SIGN = "\u240d";

export function lineEndOf(bytes) {
  const lf = (bytes.match(/\n/g) || []).length;
  const crlf = (bytes.match(/\r\n/g) || []).length;
  return lf > 0 && crlf === lf ? "\r\n" : "\n";
}

export function editableText(bytes) {
  const lineEnd = lineEndOf(bytes);
  let text = lineEnd === "\r\n" ? bytes.replace(/\r\n/g, "\n") : bytes;
  text = text.replace(/\r/g, CR_SIGN);
  return { text, lineEnd };
}

export function bytesOfEdit(text, lineEnd) {
  let replaced = 0;
  let bytes = text.replace(new RegExp(CR_SIGN, "g"), "\r").replace(/[^\u0000-\u00ff]/g, () => {
    ++replaced;
    return "?";
  });
  if (lineEnd === "\r\n") bytes = bytes.replace(/\n/g, "\r\n");
  return { bytes, replaced };
}
