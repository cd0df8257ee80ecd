// Whether the bytes opened are a parameter file at all: not when they are
// binary (control characters other than the tab, line ends, form feed and the
// end-of-file mark, code 26, make up more than one byte in a hundred), nor
// when no record of them answers any key. The run still reads them as the
// program would; the page says what they are.

const CONTROL_SHARE = 0.01;

function controlCharacters(bytes) {
  let count = 0;
  for (let i = 0; i < bytes.length; ++i) {
    const c = bytes.charCodeAt(i);
    if ((c < 32 && c !== 9 && c !== 10 && c !== 12 && c !== 13 && c !== 26) || c === 127) ++count;
  }
  return count;
}

// What is wrong with the file as a parameter file (a sentence), or null.
export function notParameterFile(bytes, check, name) {
  const unread = !check.parameters.some((p) => p.line > 0);
  const control = controlCharacters(bytes);
  const binary = control > bytes.length * CONTROL_SHARE;
  if (!binary && !unread) return null;
  const why = bytes.length === 0
    ? "it is empty"
    : [
        binary ? `${control.toLocaleString("en")} of its ${bytes.length.toLocaleString("en")} bytes ` +
                 "are control characters: it is binary, not text" : "",
        unread ? "no record of it answers any key (a key such as INC begins in column 1)" : "",
      ].filter(Boolean).join("; ");
  return `${name} is not a parameter file: ${why}. The run reads it as the program would.`;
}
