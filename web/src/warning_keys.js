// Which parameter each of the checker's warnings concerns: the key read from
// its line (the key it names first, where two keys read the same record), or
// else the key the line was written for, in any case ("KD" for Kd). Made once
// for a check, in one pass over the file, however many lines and warnings it
// has.

// The leading word of each of `lines` (1-based, any order) of the file.
function leadingWords(bytes, lines) {
  const wanted = [...new Set(lines)].sort((a, b) => a - b);
  const words = new Map();
  let line = 1;
  let start = 0;
  for (const n of wanted) {
    while (line < n && start <= bytes.length) {
      const end = bytes.indexOf("\n", start);
      start = end < 0 ? bytes.length + 1 : end + 1;
      ++line;
    }
    if (start > bytes.length) break;
    const end = bytes.indexOf("\n", start);
    const text = bytes.slice(start, end < 0 ? bytes.length : end);
    words.set(n, text.split(/[ \t\r]/)[0]);
  }
  return words;
}

// A map from every key to the warnings that concern it (in the check's order).
export function warningsByKey(check, bytes, keys) {
  const byKey = new Map(keys.map((key) => [key, []]));
  const readers = new Map();
  for (const p of check.parameters) {
    if (p.line > 0) readers.set(p.line, [...(readers.get(p.line) ?? []), p.key]);
  }
  const byUpperCase = new Map();
  for (const key of keys) {
    byUpperCase.set(key.toUpperCase(), [...(byUpperCase.get(key.toUpperCase()) ?? []), key]);
  }
  const unread = check.warnings.filter((w) => !readers.has(w.line)).map((w) => w.line);
  const words = leadingWords(bytes, unread);
  for (const w of check.warnings) {
    const keysOfLine = readers.get(w.line);
    let concerned;
    if (keysOfLine) {
      const named = keysOfLine.find((k) => w.text.startsWith(`${k} `));
      concerned = named ? [named] : keysOfLine;
    } else {
      concerned = byUpperCase.get((words.get(w.line) ?? "").toUpperCase()) ?? [];
    }
    for (const key of concerned) byKey.get(key)?.push(w);
  }
  return byKey;
}
